/*
 * Reads a connection string in one pass from left to right, and writes values in a form which that
 * pass accepts. Each turn of the loop in parse() takes one pair: skip separators, read the key up
 * to '=', read a quoted or bare value, then store it. A fault throws at once, so no partly filled
 * result comes back. The quoting helpers double the quote character, which parse() undoes.
 */
#include "ConnectionString.h"

#include <algorithm>

#include "AdoErrors.h"

namespace ado {
namespace {

[[noreturn]] void malformed(const QString& what, qsizetype position)
{
    // Positions count from 0 in the code and from 1 in the message.
    raiseProvider(QStringLiteral("The connection string is malformed: %1 at position %2.").arg(what).arg(position + 1));
}

bool isSpace(QChar c) { return c.isSpace(); }

QString quotedWith(const QString& value, QChar quote)
{
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Empty pairs (";;", a trailing ';', blanks) carry nothing.
        while (i < n && (isSpace(text[i]) || text[i] == u';'))
            ++i;
        if (i == n)
            break;

        // Only '=' and ';' end a key, so blanks inside it stay, as in "Jet OLEDB:Database
        // Password".
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        if (i == n || text[i] == u';')
            malformed(QStringLiteral("a key without '='"), keyStart);
        const QString key = text.mid(keyStart, i - keyStart).trimmed();
        if (key.isEmpty())
            malformed(QStringLiteral("a value without a key"), keyStart);
        ++i;  // '='

        while (i < n && isSpace(text[i]))
            ++i;
        QString value;
        if (i < n && (text[i] == u'\'' || text[i] == u'"')) {
            const QChar quote = text[i];
            const qsizetype open = i++;
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote adds one character and the value goes on, so 'a''b' gives
                    // a'b; a lone one ends the value.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                malformed(QStringLiteral("a quoted value without its closing quote"), open);
            while (i < n && isSpace(text[i]))
                ++i;
            if (i < n && text[i] != u';')
                malformed(QStringLiteral("text after a quoted value"), i);
        } else {
            const qsizetype valueStart = i;
            while (i < n && text[i] != u';')
                ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
        }

        auto same = [&key](const auto& pair) { return pair.first.compare(key, Qt::CaseInsensitive) == 0; };
        auto it = std::find_if(result.pairs_.begin(), result.pairs_.end(), same);
        // The later value takes the earlier pair's place and keeps its key spelling: "A=1;B=2;a=3"
        // gives A=3, B=2.
        if (it != result.pairs_.end())
            it->second = value;
        else
            result.pairs_.emplace_back(key, value);
    }
    return result;
}

std::optional<QString> ConnectionString::value(const QString& key) const
{
    const QString wanted = key.trimmed();
    for (const auto& [k, v] : pairs_)
        if (k.compare(wanted, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

QString ConnectionString::quoteValue(const QString& value)
{
    // '=' needs no quotes, because a bare value ends only at ';'. An empty value is written bare
    // too, and parse() reads "Key=" back as empty.
    const bool bareIsSafe = !value.contains(u';') && !value.contains(u'\'') && !value.contains(u'"') &&
                            value == value.trimmed();
    if (bareIsSafe)
        return value;
    if (value.contains(u'"') && !value.contains(u'\''))
        return quotedWith(value, u'\'');
    return quotedWith(value, u'"');
}

QString ConnectionString::singleQuoted(const QString& value) { return quotedWith(value, u'\''); }

}  // namespace ado
