/*
 * Builds forms from layout nodes that hold data components and checks what the reader makes of
 * them. References must resolve to the named component, across forms too, a reference to a
 * component of the wrong class must be refused, and stored Active and Connected values must take
 * effect. Two of the tests go on to read a real Access file through the components built this way.
 * The classes are registered in SetUp, before a layout names them, and a test that builds a form
 * frees it itself.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "AdoClasses.h"
#include "AdoErrors.h"
#include "StdCtrls.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "TADOTable.h"
#include "TestFiles.h"
#include "VclTestEnvironment.h"

namespace {

using namespace vcl::layout;
using vcltest::buildForm;

class AdoLayout : public adotest::DataTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because this override replaces it: it checks the temporary
        // folder and starts the component model that the connections need.
        DataTest::SetUp();
        ado::registerAdoClasses();
    }
};

// The main window's data components and, on a second form, datasets that
// name the first form's connection, as the window layouts store them.
const Node mainLayout{"TTestForm", "FormMain", {}, {
    {"TADOConnection", "ADOConnection1", {{"LoginPrompt", false}, {"Provider", "SQLOLEDB"}}, {}},
    {"TDataSource", "DataSource1", {{"DataSet", Ref{"ADOQuery1"}}}, {}},
    {"TADOQuery", "ADOQuery1", {{"Connection", Ref{"ADOConnection1"}}}, {}},
    {"TDataSource", "DataSource2", {{"DataSet", Ref{"ADOQuery2"}}}, {}},
    {"TADOQuery", "ADOQuery2", {{"Connection", Ref{"ADOConnection1"}}}, {}},
}};

// "FormMain.ADOConnection1" names a component on another form, so a form called FormMain must
// already exist when this layout is built. The stored SQL is one empty line, which must read back
// as empty text.
const Node printLayout{"TTestForm", "PrintForm", {}, {
    {"TADOQuery", "ADOQuery1", {{"Connection", Ref{"FormMain.ADOConnection1"}}, {"SQL", std::vector<std::string>{""}}}, {}},
    {"TADOTable", "ADOTablePrintSet", {{"Connection", Ref{"FormMain.ADOConnection1"}}}, {}},
    {"TDataSource", "DataSourcePrintSet", {{"DataSet", Ref{"ADOTablePrintSet"}}}, {}},
}};

template <class T>
T* component(vcl::TComponent* form, const char* name)
{
    // The cast gives null both for a missing component and for one of another class. The check
    // here does not stop the test, so callers assert on the result before they rely on it.
    auto* found = qobject_cast<T*>(form->FindComponent(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(AdoLayout, TheWindowsDataComponentsAreBuiltAndJoined)
{
    REQUIRE_FIXTURES();
    // QPointer turns null when the form is destroyed, which is how the end of the test can tell
    // that Free deleted it.
    QPointer<vcltest::TestForm> main = buildForm(mainLayout);
    auto* connection = component<ado::TADOConnection>(main, "ADOConnection1");
    auto* query1 = component<ado::TADOQuery>(main, "ADOQuery1");
    auto* query2 = component<ado::TADOQuery>(main, "ADOQuery2");
    ASSERT_TRUE(connection && query1 && query2);
    EXPECT_FALSE(connection->LoginPrompt());
    // The layout does not store KeepConnection, so this reads the component's default.
    EXPECT_TRUE(connection->KeepConnection());
    EXPECT_EQ(connection->Provider(), "SQLOLEDB");
    EXPECT_EQ(connection->ConnectionString(), "");
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(query1->Connection(), connection);
    EXPECT_EQ(query2->Connection(), connection);
    EXPECT_EQ(query1->SQL()->Count(), 0);
    EXPECT_FALSE(query1->Active());
    EXPECT_EQ(component<vcl::TDataSource>(main, "DataSource1")->DataSet(), query1);
    EXPECT_EQ(component<vcl::TDataSource>(main, "DataSource2")->DataSet(), query2);

    QPointer<vcltest::TestForm> print = buildForm(printLayout);
    auto* printQuery = component<ado::TADOQuery>(print, "ADOQuery1");
    auto* printTable = component<ado::TADOTable>(print, "ADOTablePrintSet");
    ASSERT_TRUE(printQuery && printTable);
    // The print form has its own ADOQuery1, yet its connection must be the very object that the
    // main form owns.
    EXPECT_EQ(printQuery->Connection(), connection);
    EXPECT_EQ(printTable->Connection(), connection);
    EXPECT_EQ(printQuery->SQL()->Text(), "");
    EXPECT_FALSE(printQuery->Active());

    // The layout's components work over a real file: the program's string
    // names its own provider, so the stored "SQLOLEDB" does not matter.
    const QString file = copyOf("V2000_with-password.mdb");
    // Set while the connection is still closed; the next line opens it with this string.
    connection->setConnectionString(adotest::jetConnection(file, "password"));
    connection->setConnected(true);
    // The layout stores no SQL for this query, so the added line is the whole statement.
    query2->SQL()->Add("select * from Table1");
    query2->Open();
    EXPECT_EQ(query2->FieldByName("Data")->AsString(), "One");
    printTable->setTableName("Table1");
    printTable->Open();
    EXPECT_EQ(printTable->RecordCount(), 3);

    // The print form goes first, then the window with everything it owns.
    print->Free();
    main->Free();
    EXPECT_TRUE(print.isNull());
    EXPECT_TRUE(main.isNull());
}

TEST_F(AdoLayout, AConnectionReferenceToAnotherClassIsAReadError)
{
    // DataSource1 exists and stands before the query, so the reference can be found and its class
    // is the one thing wrong with it.
    const Node bad{"TTestForm", "Bad", {}, {
        {"TDataSource", "DataSource1", {}, {}},
        {"TADOQuery", "ADOQuery1", {{"Connection", Ref{"DataSource1"}}}, {}},
    }};
    EXPECT_THROW(buildForm(bad), rtl::EReadError);
}

TEST_F(AdoLayout, StoredActiveAndConnectedApplyOnceTheLayoutIsRead)
{
    REQUIRE_FIXTURES();
    const QString file = copyOf("V2000_with-password.mdb");
    const std::string text = adotest::jetConnection(file, "password").toStdString();
    // The query comes before its connection in the layout: both must be in
    // place before either opens.
    const Node active{"TTestForm", "Active", {}, {
        {"TADOQuery", "ADOQuery1", {{"Connection", Ref{"ADOConnection1"}},
                                    {"SQL", std::vector<std::string>{"select * from Table1"}}, {"Active", true}}, {}},
        {"TADOConnection", "ADOConnection1", {{"ConnectionString", text}, {"LoginPrompt", false}, {"Connected", true}}, {}},
    }};
    QPointer<vcltest::TestForm> form = buildForm(active);
    auto* query = component<ado::TADOQuery>(form, "ADOQuery1");
    ASSERT_NE(query, nullptr);
    // Going through the query's own Connection shows that the reference was resolved as well as
    // the connection opened.
    EXPECT_TRUE(query->Connection()->Connected());
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(query->FieldByName("ID")->AsString(), "1");
    form->Free();
}

}  // namespace
