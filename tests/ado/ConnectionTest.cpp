/*
 * Exercises opening, closing and destroying a connection against copies of real database files. A
 * helper tries to open and turns a provider error into text, so tests can compare the outcome and
 * the Connected state together. Later tests attach a query, because the two objects affect each
 * other: opening the query opens the connection, closing the connection closes the query, and
 * either one may be deleted first. Opening also depends on COM having been initialised on the
 * thread.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "AdoErrors.h"
#include "Com.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "TestFiles.h"

namespace {

using adotest::DataTest;
using adotest::jetConnection;

// Opens the connection and returns the provider's message, or "" when it opened.
std::string openFailure(ado::TADOConnection& connection)
{
    try {
        connection.setConnected(true);
    } catch (const ado::EOleException& e) {
        EXPECT_FALSE(connection.Connected());
        return e.what();
    }
    // Both paths check the state as well as the result: an exception must leave the connection
    // closed, and a normal return must leave it open.
    EXPECT_TRUE(connection.Connected());
    return "";
}

class Connection : public DataTest {};

TEST_F(Connection, OpensWithThePasswordOfTheString)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2000_with-password.mdb");
    ado::TADOConnection connection;
    connection.setLoginPrompt(false);
    connection.setConnectionString(jetConnection(file, "password"));
    EXPECT_EQ(openFailure(connection), "");
    connection.setConnected(true);  // already open: nothing happens
    EXPECT_TRUE(connection.Connected());
    connection.setConnected(false);
    EXPECT_FALSE(connection.Connected());
    // Closing a connection that is already closed must be harmless, just as opening an open one
    // is.
    connection.setConnected(false);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(Connection, FailuresCarryTheProviderMessageAndKeepTheString)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2000_with-password.mdb");
    QFile damaged(dir_.filePath("damaged.mdb"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 300 bytes of one repeated value are less than a single 4096-byte page and hold no valid
    // header, so the file exists but is not a database.
    damaged.write(QByteArray(300, '\x5a'));
    damaged.close();
    // Page 2, the catalog's table definition, overwritten after its page type.
    const QString catalog = copyOf("V2003_no-password.mdb");
    {
        QFile f(catalog);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are 4096 bytes, so page 2 starts at 8192 and the write starts at 8194. The 4094
        // bytes written end exactly at 12288, the start of page 3, leaving the neighbouring pages
        // intact.
        ASSERT_TRUE(f.seek(2 * 4096 + 2));
        f.write(QByteArray(4094, '\xff'));
    }

    struct Case {
        QString text;
        std::string message;
    } cases[] = {
        {jetConnection(dir_.filePath("missing.mdb"), "S3cret"), "Could not find file"},
        {jetConnection(file, "S3cret"), "Not a valid password"},
        {jetConnection(file, ""), "Not a valid password"},
        {jetConnection(damaged.fileName(), "S3cret"), "Unrecognized database format"},
        {jetConnection(catalog, "S3cret"), "The database is damaged: "},
        {"Provider=SQLOLEDB;Data Source=" + file, "Provider cannot be found"},
        {"Provider=Microsoft.Jet.OLEDB.3.51;Data Source=" + file, "Provider cannot be found"},
        {"Data Source=" + file, "Provider cannot be found"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + file + ";Jet OLEDB:Database Password=S3cret",
         "connection string is malformed"},
        {"Provider=SQLOLEDB;Data Source=" + file + ";Jet OLEDB:Database Password=S3cret", "Provider cannot be found"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;" + file, "connection string is malformed"},
    };
    // A new connection for each case keeps one failure from influencing the next.
    for (const Case& c : cases) {
        ado::TADOConnection connection;
        connection.setConnectionString(c.text);
        const std::string failure = openFailure(connection);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.text.toStdString() << " -> " << failure;
        // Messages may quote parts of the string, such as a file name or a provider, but never the
        // password. This matters most for the malformed case, where the password stands inside a
        // quote that was never closed.
        EXPECT_EQ(failure.find("S3cret"), std::string::npos) << "the password leaked: " << failure;
        // A failed open must not rewrite or clear the string, so the caller can read it back
        // exactly as it was set.
        EXPECT_EQ(connection.ConnectionString(), c.text);
    }
}

TEST_F(Connection, TheProviderNameIgnoresCaseAndTheLayoutsProviderFillsIn)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2003_no-password.mdb");
    ado::TADOConnection lower;
    // Blanks around the equals sign and the semicolon are dropped and both keys are matched
    // without case, so this opens like the usual spelling.
    lower.setConnectionString("provider = microsoft.jet.oledb.4.0 ; data source=" + file);
    EXPECT_EQ(openFailure(lower), "");

    ado::TADOConnection byProperty;
    byProperty.setProvider("Microsoft.Jet.OLEDB.4.0");
    // No Provider key here: the provider set as a property fills the gap. Without that property,
    // the same kind of string fails with "Provider cannot be found".
    byProperty.setConnectionString("Data Source=" + file);
    EXPECT_EQ(openFailure(byProperty), "");

    // The string's own provider wins over the property, as the layout's
    // "SQLOLEDB" must not keep the program's string from opening.
    ado::TADOConnection both;
    both.setProvider("SQLOLEDB");
    both.setConnectionString(jetConnection(file, ""));
    EXPECT_EQ(openFailure(both), "");
}

TEST_F(Connection, RefusesToOpenBeforeTheApartmentStarts)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2003_no-password.mdb");
    ado::TADOConnection connection;
    connection.setConnectionString(jetConnection(file, ""));
    // Ends the apartment that is active at this point, so the open below must fail for that reason
    // alone; the string and file are good.
    rtl::comUninitialize();
    EXPECT_NE(openFailure(connection).find("has not been initialised"), std::string::npos);
    // The same connection object is tried again, which shows that the refusal left nothing behind
    // that blocks a later open.
    rtl::comInitialize(rtl::ComModel::ApartmentThreaded);
    EXPECT_EQ(openFailure(connection), "");
}

TEST_F(Connection, TheStringChangesOnlyWhileClosed)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2003_no-password.mdb");
    const QString text = jetConnection(file, "");
    ado::TADOConnection connection;
    connection.setConnectionString(text);
    connection.setConnected(true);
    connection.setConnectionString(text);  // the same value: nothing happens
    // A different value is refused while open, and the refusal must come before the stored string
    // is touched, as the next line checks.
    EXPECT_THROW(connection.setConnectionString(""), ado::EOleException);
    EXPECT_EQ(connection.ConnectionString(), text);
    connection.setConnected(false);
    connection.setConnectionString("");
    EXPECT_EQ(connection.ConnectionString(), "");
}

TEST_F(Connection, ClosingTheConnectionClosesItsQueriesAndKeepConnectionDecidesTheReverse)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2003_no-password.mdb");
    ado::TADOConnection connection;
    connection.setConnectionString(jetConnection(file, ""));
    ado::TADOQuery query;
    query.setConnection(&connection);
    query.SQL()->Add("select * from Table1");

    query.Open();
    EXPECT_TRUE(connection.Connected()) << "opening a query opens its connection";
    query.Close();
    EXPECT_TRUE(connection.Connected()) << "KeepConnection is on by default";

    query.Open();
    connection.setConnected(false);
    EXPECT_FALSE(query.Active());

    // From here the connection stays open only as long as a query needs it, so closing the single
    // open query closes it as well.
    connection.setKeepConnection(false);
    query.Open();
    query.Close();
    EXPECT_FALSE(connection.Connected());
    query.SQL()->Clear();
    query.SQL()->Add("select * from missing");
    // The connection is opened for the query before the missing table is noticed, so the failing
    // open has to close it again.
    EXPECT_THROW(query.Open(), ado::EOleException);
    EXPECT_FALSE(connection.Connected()) << "a failed open keeps no connection for nobody";
}

TEST_F(Connection, EitherMayBeDestroyedFirst)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2003_no-password.mdb");
    // Plain pointers instead of locals, so the test decides which object is destroyed first.
    auto* connection = new ado::TADOConnection;
    connection->setConnectionString(jetConnection(file, ""));
    auto* query = new ado::TADOQuery;
    query->setName("ADOQuery1");
    query->setConnection(connection);
    query->SQL()->Add("select * from Table1");
    query->Open();
    // Fetched while the query is open and used after the connection is gone: the field object must
    // still exist then and raise a dataset error instead of reading a row that is no longer there.
    ado::TField* field = query->FieldByName("Data");
    delete connection;
    EXPECT_FALSE(query->Active());
    // The query must drop its pointer to the connection, or the Open below would use a deleted
    // object.
    EXPECT_EQ(query->Connection(), nullptr);
    EXPECT_THROW(field->AsString(), ado::EDatabaseError);
    try {
        query->Open();
        FAIL();
    } catch (const ado::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "ADOQuery1: Missing Connection or ConnectionString");
    }
    delete query;

    connection = new ado::TADOConnection;
    connection->setConnectionString(jetConnection(file, ""));
    query = new ado::TADOQuery;
    query->setConnection(connection);
    query->SQL()->Add("select * from Table1");
    query->Open();
    // The reverse order: the query is deleted while open, so it must take itself off the
    // connection's list, or closing the connection next would reach a deleted query.
    delete query;
    connection->setConnected(false);
    delete connection;
}

}  // namespace
