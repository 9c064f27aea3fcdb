/*
 * Runs statement texts through SelectStatement::parse in two parameterised suites. One lists texts
 * that must parse, each with the table name that must come out; the other lists texts that must
 * end in an ado::EOleException whose message contains "Syntax error". Both suites convert the text
 * from UTF-8 first, so a new case needs just one more entry in the right list.
 */
#include <gtest/gtest.h>

#include "AdoErrors.h"
#include "SelectStatement.h"

using ado::SelectStatement;

namespace {

struct Accepted {
    const char* text;
    const char* table;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Accepted;
// without it a failing case prints the struct's raw bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.text; }

class SelectAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(SelectAccepts, NamesTheTable)
{
    EXPECT_EQ(SelectStatement::parse(QString::fromUtf8(GetParam().text)).table.toStdString(), GetParam().table);
}

// Brackets are stripped from the expected name and let it hold a space: "[Table 1]" must give
// "Table 1". They also end the keyword, so "from[xiaoshou]" needs no space.
INSTANTIATE_TEST_SUITE_P(Statements, SelectAccepts,
                         testing::Values(Accepted{"select * from xiaoshou", "xiaoshou"},
                                         Accepted{"SELECT * FROM beizhu", "beizhu"},
                                         Accepted{"SeLeCt\t*\nFrOm   beizhu  ", "beizhu"},
                                         Accepted{"  select*from t_1", "t_1"},
                                         Accepted{"select * from [Table 1]", "Table 1"},
                                         Accepted{"select * from[xiaoshou]", "xiaoshou"},
                                         Accepted{"select * from 备注表", "备注表"}));

class SelectRefuses : public testing::TestWithParam<const char*> {};

TEST_P(SelectRefuses, WithSyntaxError)
{
    try {
        SelectStatement::parse(QString::fromUtf8(GetParam()));
        // Reached when parse returns normally; FAIL() then leaves the test.
        FAIL() << "accepted " << GetParam();
    } catch (const ado::EOleException& e) {
        EXPECT_NE(std::string(e.what()).find("Syntax error"), std::string::npos) << e.what();
    }
}

// "selectx" and "fromt" check that a keyword ends where its word ends; several others check that
// nothing may follow the table name.
INSTANTIATE_TEST_SUITE_P(Statements, SelectRefuses,
                         testing::Values("", "   ", "select", "select *", "select * from", "select a from t",
                                         "selectx * from t", "select * fromt", "select * from t where 1=1",
                                         "select * from t;", "select * from t; delete from t",
                                         "delete from xiaoshou", "update beizhu set a=1", "select * from [t",
                                         "select * from []", "select * from [a]b", "select * from [a[b]",
                                         "select * from from", "select * from t, u", "select * from 't'"));

}  // namespace
