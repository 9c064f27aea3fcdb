/*
 * Checks a statement piece by piece against one fixed shape and keeps just the table name. parse()
 * drives a Scanner that only moves forward: select, '*', from, the table, then the end of the
 * text. A step that does not find what it expects throws through syntaxError(), so a result comes
 * back only when the whole text fitted.
 */
#include "SelectStatement.h"

#include "AdoErrors.h"

namespace ado {
namespace {

[[noreturn]] void syntaxError(const QString& what)
{
    raiseProvider(QStringLiteral("Syntax error in the statement: %1. Only \"select * from <table>\" is "
                                 "understood.")
                      .arg(what));
}

class Scanner {
public:
    explicit Scanner(const QString& text) : text_(text) {}

    void skipSpace()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }
    bool atEnd()
    {
        skipSpace();
        return pos_ == text_.size();
    }

    // A bare word: letters, digits, '_' and any character beyond ASCII (names
    // in the program's tables are Chinese).
    QString word()
    {
        skipSpace();
        const qsizetype start = pos_;
        while (pos_ < text_.size() && isWordChar(text_[pos_]))
            ++pos_;
        // Empty when the next character is no word character; callers treat that as a missing
        // word.
        return text_.mid(start, pos_ - start);
    }

    bool take(QChar c)
    {
        // On a mismatch only white space has been passed, so parse() can look for '[' and then
        // read a bare name from the same place.
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // The name up to the closing bracket; the opening one is already taken.
    QString bracketed()
    {
        const qsizetype start = pos_;
        // A '[' inside the name stops the scan as well, so "[a[b]" is refused.
        while (pos_ < text_.size() && text_[pos_] != u']' && text_[pos_] != u'[')
            ++pos_;
        if (pos_ == text_.size() || text_[pos_] != u']')
            syntaxError(QStringLiteral("a table name in brackets without its closing bracket"));
        const QString name = text_.mid(start, pos_ - start);
        ++pos_;
        return name;
    }

private:
    static bool isWordChar(QChar c) { return c.unicode() > 0x7F || c.isLetterOrNumber() || c == u'_'; }

    const QString& text_;
    qsizetype pos_ = 0;
};

bool isKeyword(const QString& word, const char* keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

}  // namespace

SelectStatement SelectStatement::parse(const QString& text)
{
    Scanner scan(text);
    if (!isKeyword(scan.word(), "select"))
        syntaxError(QStringLiteral("the statement does not begin with SELECT"));
    if (!scan.take(u'*'))
        syntaxError(QStringLiteral("SELECT is not followed by *"));
    if (!isKeyword(scan.word(), "from"))
        syntaxError(QStringLiteral("* is not followed by FROM"));

    SelectStatement statement;
    if (scan.take(u'[')) {
        statement.table = scan.bracketed();
        // Trimming serves the test only: "[ T ]" keeps its blanks in the name.
        if (statement.table.trimmed().isEmpty())
            syntaxError(QStringLiteral("an empty table name in FROM"));
    } else {
        statement.table = scan.word();
        if (statement.table.isEmpty())
            syntaxError(QStringLiteral("FROM is not followed by a table name"));
        // Only a bare name is checked, so "from [select]" is accepted.
        if (isKeyword(statement.table, "select") || isKeyword(statement.table, "from"))
            syntaxError(QStringLiteral("a reserved word in place of the table name"));
    }
    // A closing semicolon counts as text too: "select * from T;" is refused.
    if (!scan.atEnd())
        syntaxError(QStringLiteral("text after the table name"));
    return statement;
}

}  // namespace ado
