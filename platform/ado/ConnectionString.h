#pragma once
// OLE DB connection strings: "key=value" pairs separated by ';'. Keys are
// trimmed and compare without case; a value is either bare (trimmed, up to the
// next ';') or wrapped in single or double quotes, inside which the quote
// character is written twice and ';' has no meaning. A later pair of the same
// key replaces an earlier one, so whoever builds a string from outside text
// must quote that text (quoteValue) or it could add keys of its own.

#include <optional>
#include <utility>
#include <vector>

#include <QString>

namespace ado {

class ConnectionString {
public:
    // Throws EOleException naming the position of the fault for a malformed string.
    static ConnectionString parse(const QString& text);

    std::optional<QString> value(const QString& key) const;
    bool contains(const QString& key) const { return value(key).has_value(); }

    // The pairs in the order they first appeared, keys as written.
    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }

    // A value written so that parse() gives it back unchanged: bare when that is
    // already safe, otherwise in double quotes (single quotes when the value holds
    // a double quote but no single one), with the chosen quote doubled inside.
    static QString quoteValue(const QString& value);

    // The value between apostrophes, an apostrophe inside written twice.
    static QString singleQuoted(const QString& value);

private:
    std::vector<std::pair<QString, QString>> pairs_;
};

}  // namespace ado
