#include <gtest/gtest.h>

#include <random>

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

TEST(ParserRobustness, AnyTextParsesOrFailsWithTheProvidersError)
{
    std::mt19937 random(20261218);
    for (int i = 0; i < 5000; ++i) {
        const QString text = randomText(random, 40);
        try {
            ado::ConnectionString::parse(text);
        } catch (const ado::EOleException&) {
        }
        try {
            ado::SelectStatement::parse(text);
        } catch (const ado::EOleException&) {
        }
        try {
            ado::SelectStatement::parse("select * from " + text);
        } catch (const ado::EOleException&) {
        }
    }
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
