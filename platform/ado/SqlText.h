#pragma once
// A query's statement as lines of text. Its dataset is asked before every
// change, so that the statement of an open query cannot change under it.

#include <functional>

#include <QString>
#include <QStringList>

namespace ado {

class SqlText {
public:
    explicit SqlText(std::function<void()> beforeChange) : beforeChange_(std::move(beforeChange)) {}

    void Clear();
    void Add(const QString& line);
    void setText(const QString& text);

    int Count() const { return int(lines_.size()); }
    QString Strings(int index) const { return lines_.value(index); }
    // The lines joined by line breaks, as the statement is run.
    QString Text() const { return lines_.join(u'\n'); }

private:
    std::function<void()> beforeChange_;
    QStringList lines_;
};

}  // namespace ado
