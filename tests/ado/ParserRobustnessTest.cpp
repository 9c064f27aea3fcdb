#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "AdoErrors.h"
#include "ConnectionString.h"
#include "SelectStatement.h"

namespace {

// Random text over the characters that mean something to the two parsers.
QString randomText(std::mt19937& random, int maxLength)
{
    static const char16_t alphabet[] = u";='\" \t[]*aAsSeElLcCtTfFrRoOmM_1\u5907\u6ce8";
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    QString text;
    for (int n = length(random); n > 0; --n)
        text += QChar(alphabet[pick(random)]);
    return text;
}

// The provider's message of what parse() threw, or nullopt when it parsed.
// Anything but EOleException escapes and fails the test.
template <class Parse>
std::optional<std::string> providerError(Parse&& parse)
{
    try {
        parse();
    } catch (const ado::EOleException& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TEST(ParserRobustness, AnyTextParsesOrFailsWithTheProvidersError)
{
    std::mt19937 random(20261218);
    int parsedStatements = 0, refusedStatements = 0;
    for (int i = 0; i < 5000; ++i) {
        const QString text = randomText(random, 40);
        SCOPED_TRACE(text.toStdString());

        ado::ConnectionString parsed;
        if (auto error = providerError([&] { parsed = ado::ConnectionString::parse(text); })) {
            ASSERT_TRUE(startsWith(*error, "The connection string is malformed: ")) << *error;
            const auto at = error->rfind(" at position ");
            ASSERT_NE(at, std::string::npos) << *error;
            const int position = std::stoi(error->substr(at + 13));
            EXPECT_TRUE(position >= 1 && position <= text.size() + 1) << *error;
        } else {
            // What parsed is what the string says: each key, trimmed and
            // without its case, finds its own value.
            for (const auto& [key, value] : parsed.pairs()) {
                EXPECT_EQ(key, key.trimmed());
                EXPECT_FALSE(key.isEmpty());
                EXPECT_EQ(parsed.value(key.toLower()), value);
                EXPECT_EQ(parsed.value(" " + key.toUpper() + " "), value);
            }
        }

        for (const QString& statement : {text, "select * from " + text}) {
            ado::SelectStatement select;
            if (auto error = providerError([&] { select = ado::SelectStatement::parse(statement); })) {
                ASSERT_TRUE(startsWith(*error, "Syntax error in the statement: ")) << *error;
                ++refusedStatements;
            } else {
                // Only one table is ever read: the name stands in the text,
                // and the statement over it in brackets reads that table again.
                ASSERT_FALSE(select.table.trimmed().isEmpty());
                EXPECT_TRUE(statement.contains(select.table));
                EXPECT_EQ(ado::SelectStatement::parse("SELECT * FROM [" + select.table + "]").table, select.table);
                ++parsedStatements;
            }
        }
    }
    // The texts reach both outcomes, so neither check above is idle.
    EXPECT_GT(parsedStatements, 100);
    EXPECT_GT(refusedStatements, 100);
}

TEST(ParserRobustness, AnyQuotedValueComesBackUnchanged)
{
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        const QString value = randomText(random, 20);
        const auto bare = ado::ConnectionString::parse("A=1;B=" + ado::ConnectionString::quoteValue(value) + ";C=2");
        ASSERT_EQ(bare.value("B"), value) << value.toStdString();
        ASSERT_EQ(bare.pairs().size(), 3u) << value.toStdString();
        const auto quoted = ado::ConnectionString::parse("B=" + ado::ConnectionString::singleQuoted(value) + ";C=2");
        ASSERT_EQ(quoted.value("B"), value) << value.toStdString();
        ASSERT_EQ(quoted.pairs().size(), 2u) << value.toStdString();
    }
}

}  // namespace
