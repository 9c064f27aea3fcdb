/*
 * Checks the reading side of a query: opening, walking rows, looking up fields, the state after
 * each step and the messages of refused calls. Table contents are compared with what mdb-export
 * reads from the same file, so the reader is not measured against itself. The shared fixture
 * supplies the connection, the query and the path of the file in use; openOn prepares them, and
 * the connection itself opens with the first successful query open. Other tests damage the file,
 * give a wrong password or leave an edit unposted to see what state remains.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

#include "AdoErrors.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "StdCtrls.h"
#include "TestFiles.h"

namespace {

using ado::TDataSetState;
using adotest::failure;

using QueryRead = adotest::QueryTest;

// Every row and column of a table through the query, as text, against what
// mdb-export reads from the same file. Row order is the reader's own, so the
// rows are compared as sorted lists.
void expectSameAsMdbExport(ado::TADOQuery& query, const QString& file, const QString& table)
{
    const auto columns = adotest::mdbColumns(file, table);
    auto expected = adotest::mdbExport(file, table);
    // A fatal check returns from this helper alone: the row comparison is skipped, but the caller
    // goes on to clean up and try its next case.
    ASSERT_EQ(query.RecordCount(), int(expected.size()));
    ASSERT_EQ(query.FieldCount(), int(columns.size()));
    std::vector<adotest::Row> read;
    // The usual walk: First makes row one current, Next moves on, and Eof turns true after the
    // last row. An empty table skips the body.
    for (query.First(); !query.Eof(); query.Next()) {
        adotest::Row row;
        // Cells are fetched by name in mdb-export's column order, so both sides line up whatever
        // order the query keeps its fields in.
        for (const auto& column : columns) {
            ado::TField* field = query.FieldByName(QString::fromStdString(column));
            // AsString gives "" both for NULL and for empty text, so IsNull has to be asked to
            // keep the two apart.
            if (field->IsNull())
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(field->AsString().toStdString());
            if (field->IsNull()) {
                EXPECT_EQ(field->AsString(), "") << "NULL reads as empty text";
            }
        }
        read.push_back(std::move(row));
    }
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

TEST_F(QueryRead, ReadsWhatAnIndependentReaderReads)
{
    REQUIRE_FIXTURES();
    struct Case {
        const char* fixture;
        const char* password;
        const char* table;
    } cases[] = {{"V2000_with-password.mdb", "password", "Table1"},
                 {"V2003_no-password.mdb", "", "Table1"},
                 {"overflowTestV2000.mdb", "", "Table1"},
                 {"delTestV2000.mdb", "", "Table"},
                 {"delColTestV2000.mdb", "", "Table1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        openOn(c.fixture, c.password);
        select(QStringLiteral("select * from [%1]").arg(c.table));
        EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
        expectSameAsMdbExport(query_, file_, c.table);
        query_.Close();
        // The connection is closed before its file is removed and the next round points the same
        // connection at another copy.
        connection_.setConnected(false);
        QFile::remove(file_);
    }
}

TEST_F(QueryRead, OpenMakesTheFirstRowCurrentAndFieldsIgnoreCase)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    // openOn only sets the connection up; nothing is open until the query needs it.
    EXPECT_FALSE(connection_.Connected());
    select("SELECT * FROM table1");
    EXPECT_TRUE(connection_.Connected()) << "the open opened the connection";
    EXPECT_TRUE(query_.Active());
    EXPECT_FALSE(query_.Eof());
    EXPECT_EQ(query_.FieldByName("data")->AsString(), "One");
    EXPECT_EQ(query_.FieldByName("ID")->AsString(), "1");
    // The two spellings must give the same field object, not merely equal text, so a pointer kept
    // by the caller stays interchangeable with a fresh lookup.
    EXPECT_EQ(query_.FieldByName("data"), query_.FieldByName("DATA"));
    query_.Open();  // already open: nothing happens
    EXPECT_EQ(query_.FieldByName("Data")->AsString(), "One");
}

TEST_F(QueryRead, DatasetMessagesNameTheQuery)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    query_.SQL()->Add("select * from Table1");
    EXPECT_EQ(failure([&] { query_.Edit(); }), "ADOQuery1: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(failure([&] { query_.Delete(); }), "ADOQuery1: Cannot perform this operation on a closed dataset");
    // On a closed query a field lookup reports the name as not found, unlike Edit and Delete,
    // which report the closed dataset.
    EXPECT_EQ(failure([&] { query_.FieldByName("Data"); }), "ADOQuery1: Field 'Data' not found");
    query_.Open();
    EXPECT_EQ(failure([&] { query_.SQL()->Clear(); }), "ADOQuery1: Cannot perform this operation on an open dataset");
    EXPECT_EQ(failure([&] { query_.SQL()->Add("x"); }), "ADOQuery1: Cannot perform this operation on an open dataset");
    // Both refused changes must leave the statement as it was, because the open result was built
    // from it.
    EXPECT_EQ(query_.SQL()->Text(), "select * from Table1");
    EXPECT_EQ(failure([&] { query_.FieldByName(QString::fromUtf8("备注1")); }), "ADOQuery1: Field '备注1' not found");
    // Finding the field works in browse mode; assigning to it needs a preceding Edit.
    EXPECT_EQ(failure([&] { query_.FieldByName("Data")->setAsString("x"); }),
              "ADOQuery1: Dataset not in edit or insert mode");
    ado::TADOConnection other;
    EXPECT_EQ(failure([&] { query_.setConnection(&other); }),
              "ADOQuery1: Cannot perform this operation on an open dataset");
}

TEST_F(QueryRead, AFailedOpenLeavesTheQueryClosed)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    struct Case {
        const char* statement;
        const char* message;
    } cases[] = {{"select * from xiaoshou", "cannot find the input table or query 'xiaoshou'"},
                 {"select * from [no such]", "cannot find the input table or query 'no such'"},
                 {"select Data from Table1", "Syntax error"},
                 {"delete from Table1", "Syntax error"},
                 {"", "Syntax error"}};
    // One query serves all the cases: Clear and Add are refused on an open dataset, so each round
    // also relies on the failed open before it having closed the query fully.
    for (const Case& c : cases) {
        query_.SQL()->Clear();
        query_.SQL()->Add(c.statement);
        const std::string message = failure([&] { query_.Open(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.statement << " -> " << message;
        EXPECT_FALSE(query_.Active());
        EXPECT_EQ(query_.State(), TDataSetState::dsInactive);
    }
}

TEST_F(QueryRead, AnOpenRetriesAFailedConnectAndReportsItsMessage)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "wrong");
    // The first attempt fails on the connection itself. The query's open must try again and pass
    // on the password message, not report a bare closed connection.
    EXPECT_THROW(connection_.setConnected(true), ado::EOleException);
    query_.SQL()->Add("select * from Table1");
    EXPECT_NE(failure([&] { query_.Open(); }).find("Not a valid password"), std::string::npos);
    EXPECT_FALSE(query_.Active());
    EXPECT_EQ(failure([&] { query_.Edit(); }), "ADOQuery1: Cannot perform this operation on a closed dataset");
}

TEST_F(QueryRead, AnEmptyResultHasNoCurrentRow)
{
    REQUIRE_FIXTURES();
    openOn("testV2000.mdb");
    select("select * from Table2");
    EXPECT_TRUE(query_.Eof());
    EXPECT_TRUE(query_.IsEmpty());
    query_.First();
    EXPECT_TRUE(query_.Eof());
    // Fields come from the table's columns, not from its rows, so they can be found when no row
    // exists and then read as empty text.
    ado::TField* field = query_.FindField(QString::fromStdString(adotest::mdbColumns(file_, "Table2").front()));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->AsString(), "");
    EXPECT_EQ(failure([&] { query_.Delete(); }), "ADOQuery1: Cannot perform this operation on an empty dataset");

    // Edit on no row inserts one instead; cancelling drops it.
    query_.Edit();
    EXPECT_EQ(query_.State(), TDataSetState::dsInsert);
    query_.Edit();  // already inserting: nothing happens
    EXPECT_EQ(query_.State(), TDataSetState::dsInsert);
    query_.Cancel();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(query_.IsEmpty());
}

TEST_F(QueryRead, EditKeepsTheValuesSetUntilCloseDropsThem)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    select("select * from Table1");
    query_.Edit();
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
    // Edit starts from the values of the current row, so a field that has not been assigned still
    // shows what was loaded.
    EXPECT_EQ(query_.FieldByName("Data")->AsString(), "One");
    query_.FieldByName("Data")->setAsString(QString::fromUtf8("改了"));
    EXPECT_EQ(query_.FieldByName("Data")->AsString(), QString::fromUtf8("改了"));
    query_.Close();
    EXPECT_EQ(query_.State(), TDataSetState::dsInactive);
    // Reopening reads the file again, which proves that Close discarded the edit instead of
    // posting it.
    query_.Open();
    EXPECT_EQ(query_.FieldByName("Data")->AsString(), "One") << "an unposted edit never reached the file";
    EXPECT_EQ(adotest::mdbExport(file_, "Table1")[0][1], "One");
}

TEST_F(QueryRead, ADamagedFileIsReportedNotRead)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    {
        // Keep the header page, wipe what follows: the catalog is gone.
        QFile file(file_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Offset 4096 skips the first page; the write then covers three pages, bytes 4096 to
        // 16383. The file still looks like a database, but its catalog cannot be read.
        file.seek(4096);
        file.write(QByteArray(4096 * 3, '\xff'));
    }
    query_.SQL()->Add("select * from Table1");
    EXPECT_THROW(query_.Open(), ado::EOleException);
    EXPECT_FALSE(query_.Active());
}

TEST_F(QueryRead, ADataSourceNamesItsDataSet)
{
    // No file is needed, since the query is never opened; what counts is the link between the two
    // objects.
    vcl::TDataSource source(nullptr);
    ado::TADOQuery* query = new ado::TADOQuery;
    source.setDataSet(query);
    EXPECT_EQ(source.DataSet(), query);
    // The query must tell the source that it is going away, otherwise DataSet() would return a
    // dangling pointer.
    delete query;
    EXPECT_EQ(source.DataSet(), nullptr);
}

}  // namespace
