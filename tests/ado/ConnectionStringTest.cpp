/*
 * Checks how connection strings are split into key and value pairs, how malformed ones are
 * refused, and how values are quoted when a string is built. Two parameterized suites feed parse()
 * tables of accepted and refused texts. The quoting tests then run the other way: they embed a
 * quoted value in a string, parse it, and expect the same value back with no extra pairs.
 */
#include <gtest/gtest.h>

#include "AdoErrors.h"
#include "ConnectionString.h"

using ado::ConnectionString;

namespace {

struct ParseCase {
    const char* text;
    const char* key;
    const char* expected;  // null: the key is absent
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text and key
// instead of dumping the bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text << " [" << c.key << "]"; }

class ParsesValue : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsesValue, FindsKeyWithoutCase)
{
    const ParseCase& c = GetParam();
    const auto parsed = ConnectionString::parse(QString::fromUtf8(c.text));
    const auto value = parsed.value(QString::fromUtf8(c.key));
    if (c.expected == nullptr) {
        EXPECT_FALSE(value.has_value()) << c.text;
    } else {
        // ASSERT leaves the test here when the key is missing, because the next line dereferences
        // the optional.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(value->toStdString(), c.expected) << c.text;
    }
}

// Rules worth knowing: only the first '=' splits a pair, so "p=a=b" gives "a=b"; a later duplicate
// wins whatever its case, so "p=1;P=2" gives "2"; a doubled quote inside quotes is one literal
// quote; blanks are trimmed outside quotes but kept inside. "p=" is a present key with empty text,
// not an absent one.
INSTANTIATE_TEST_SUITE_P(
    OleDbRules, ParsesValue,
    testing::Values(
        ParseCase{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/data.mdb", "provider", "Microsoft.Jet.OLEDB.4.0"},
        ParseCase{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/data.mdb", "DATA SOURCE", "/a/data.mdb"},
        ParseCase{"  Data Source  =  /a b/c  ; x=1", "data source", "/a b/c"},
        ParseCase{"Jet OLEDB:Database Password='953217'", "Jet OLEDB:Database Password", "953217"},
        ParseCase{"p='it''s'", "p", "it's"},
        ParseCase{"p=\"say \"\"hi\"\"\"", "p", "say \"hi\""},
        ParseCase{"p=\"a;b='c'\";q=1", "p", "a;b='c'"},
        ParseCase{"p=\"a;b='c'\";q=1", "q", "1"},
        ParseCase{"p='  padded  '", "p", "  padded  "},
        ParseCase{"p=''", "p", ""},
        ParseCase{"p=", "p", ""},
        ParseCase{"p=a=b", "p", "a=b"},
        ParseCase{"p=1;P=2", "p", "2"},
        ParseCase{";;p=1;;", "p", "1"},
        ParseCase{"p='1' ; q=2", "q", "2"},
        ParseCase{"Data Source=/数据/data.mdb", "data source", "/数据/data.mdb"},
        ParseCase{"p=1", "q", nullptr},
        ParseCase{"", "p", nullptr}));

class RefusesMalformed : public testing::TestWithParam<const char*> {};

TEST_P(RefusesMalformed, WithClearMessage)
{
    try {
        ConnectionString::parse(QString::fromUtf8(GetParam()));
        FAIL() << "accepted " << GetParam();
    } catch (const ado::EOleException& e) {
        EXPECT_NE(std::string(e.what()).find("connection string is malformed"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
    }
}

// In "p='a''" the two closing quotes read as one literal quote, so the value is still open when
// the text ends. After a closing quote only blanks may stand before the next semicolon, which
// refuses "p='closed'tail".
INSTANTIATE_TEST_SUITE_P(OleDbRules, RefusesMalformed,
                         testing::Values("Provider", "a=1;b", "=1", " =1", "p='open", "p=\"open''",
                                         "p='closed'tail", "p='a''", "p='x' y;q=1"));

TEST(ConnectionStringQuote, LeavesPlainValuesBare)
{
    EXPECT_EQ(ConnectionString::quoteValue("/opt/varnoct/data.mdb"), "/opt/varnoct/data.mdb");
    EXPECT_EQ(ConnectionString::quoteValue("a=b"), "a=b");
}

TEST(ConnectionStringQuote, EveryValueRoundTrips)
{
    // Each value holds something that could end it early: separators, either quote, or blanks at
    // an edge. If "x;Provider=Evil" were written bare, it would split into two pairs.
    const QString values[] = {
        "plain", "a;b", "it's", "say \"hi\"", "both ' and \"", "'';;\"\"", " lead", "trail ", "", ";",
        "x;Provider=Evil", "x';Provider=Evil;y='", "x\";Provider=Evil;y=\"", QString::fromUtf8("备注;'\"")};
    for (const QString& v : values) {
        const QString text = "First=1;Value=" + ConnectionString::quoteValue(v) + ";Last=2";
        const auto parsed = ConnectionString::parse(text);
        EXPECT_EQ(parsed.value("Value"), v) << text.toStdString();
        EXPECT_EQ(parsed.value("Last"), QString("2")) << text.toStdString();
        // First, Value and Last make three pairs; a larger count means part of the value was read
        // as a key of its own.
        EXPECT_EQ(parsed.pairs().size(), 3u) << text.toStdString();

        const QString single = "Value=" + ConnectionString::singleQuoted(v) + ";Last=2";
        EXPECT_EQ(ConnectionString::parse(single).value("Value"), v) << single.toStdString();
        EXPECT_EQ(ConnectionString::parse(single).pairs().size(), 2u) << single.toStdString();
    }
}

}  // namespace
