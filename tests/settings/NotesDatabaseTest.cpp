#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>
#include <vector>

#include "AdoErrors.h"
#include "Com.h"
#include "Database.h"
#include "DatabaseSettings.h"
#include "MdbExport.h"
#include "ProgramFolder.h"
#include "TADOConnection.h"
#include "TADOQuery.h"

namespace {

// A program folder holding a copy of the default data.mdb, and the settings
// file of a user who may have set a password of their own.
class NotesDatabase : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user_.isValid());
        user_.useForSettings();
        rtl::comInitialize(rtl::ComModel::ApartmentThreaded);
    }
    void TearDown() override { rtl::comUninitialize(); }

    QString programIn(const QString& folder, bool withDefaultDatabase = true)
    {
        const auto& program = folders_.emplace_back(std::make_unique<testsupport::ProgramFolder>(folder));
        EXPECT_TRUE(program->isValid());
        if (withDefaultDatabase) {
            EXPECT_TRUE(program->copyDefaultDatabase());
        }
        return program->programFile();
    }

    // The settings file as an operator writes it, by hand.
    void storePassword(const QString& password)
    {
        const QString path = varnoct::settingsFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nDatabasePassword=" + password.toUtf8() + "\n");
    }

    // What the window does at creation: the string from the program's folder
    // and the password setting, then the connect.
    void connect(const QString& programFile)
    {
        connection_.setConnected(false);
        connection_.setConnectionString("");
        connection_.setConnectionString(
            varnoct::connectionString(varnoct::databasePath(programFile), varnoct::databasePassword()));
        connection_.setConnected(true);
    }

    void open(ado::TADOQuery& query, const char* statement)
    {
        query.setConnection(&connection_);
        query.Close();
        query.SQL()->Clear();
        query.SQL()->Add(statement);
        query.Open();
    }

    static QString exported(const QString& file, const char* table)
    {
        const auto exported = testsupport::mdbExport(file.toStdString(), table);
        EXPECT_TRUE(exported.ok()) << exported.errors;
        return QString::fromStdString(exported.csv);
    }

    // The user whose settings the program reads, and the program folders of the test.
    testsupport::ProgramFolder user_;
    std::vector<std::unique_ptr<testsupport::ProgramFolder>> folders_;
    ado::TADOConnection connection_;
};

TEST_F(NotesDatabase, TheDefaultDatabaseOpensWithTheDefaultPassword)
{
    const QString program = programIn(QString::fromUtf8("收银台"));
    connect(program);
    ado::TADOQuery sales, notes;
    notes.setName("ADOQuery2");
    open(sales, "select * from xiaoshou");
    open(notes, "select * from beizhu");
    EXPECT_TRUE(sales.Eof());
    EXPECT_EQ(notes.FieldByName(QString::fromUtf8("备注1"))->AsString(), QString::fromUtf8("简便的小票打印软件."));
    EXPECT_EQ(notes.FieldByName(QString::fromUtf8("备注2"))->AsString(),
              QString::fromUtf8("谢谢惠顾，欢迎再次光临！"));
}

TEST_F(NotesDatabase, AWrongStoredPasswordOrAMissingFileFailsTheConnect)
{
    storePassword("953218");
    EXPECT_THROW(connect(programIn("wrong")), ado::EOleException);
    EXPECT_FALSE(connection_.Connected());
    EXPECT_NE(connection_.ConnectionString().indexOf("Password='953218'"), -1) << "the new string is kept";
    storePassword("953217");
    EXPECT_THROW(connect(programIn("empty", false)), ado::EOleException);
    EXPECT_FALSE(connection_.Connected());
}

TEST_F(NotesDatabase, AnyPasswordOpensItsOwnDatabaseAndNoneCanAddAKey)
{
    // Folder names with the characters that carry meaning in the string, and
    // passwords, written by hand into the settings file, with those that
    // carry meaning there: an INI reader would change each of them.
    const QString folders[] = {"plain", "semi;colon", "it's", "say \"so\"", "Provider=x;Mode=Read"};
    const QString passwords[] = {"it's", "'", "x';Provider=Evil;y='", "a\"b;c=d", QString::fromUtf8("密码'；"),
                                 "ab,cd", "ab;cd", "ab\\cd", "a\"b", "#1=2", QString::fromUtf8("a,b;c\\d\"e'f=g#h密码123")};
    int n = 0;
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        ++n;
        const QString program = programIn(folders[n % std::size(folders)] + QString::number(n), false);
        const QString database = varnoct::databasePath(program);
        jet::Database::create(QFile::encodeName(database).toStdString(), password.toUtf8().toStdString());
        storePassword(password);
        connect(program);
        EXPECT_TRUE(connection_.Connected()) << database.toStdString();
        connection_.setConnected(false);

        storePassword(password + "x");
        EXPECT_THROW(connect(program), ado::EOleException) << "a wrong password must not open it";
    }
}

TEST_F(NotesDatabase, SavingNotesAndClosingTheWindowOverTheDefaultDatabase)
{
    const QString program = programIn("cycle");
    const QString file = varnoct::databasePath(program);
    connect(program);
    ado::TADOQuery sales, notes;
    open(sales, "select * from xiaoshou");
    open(notes, "select * from beizhu");

    // The save: both notes into the current row, posted at once.
    notes.Edit();
    notes.FieldByName(QString::fromUtf8("备注1"))->setAsString(QString::fromUtf8("新的备注"));
    notes.FieldByName(QString::fromUtf8("备注2"))->setAsString(notes.FieldByName(QString::fromUtf8("备注2"))->AsString());
    notes.Post();
    EXPECT_EQ(exported(file, "beizhu"), QString::fromUtf8("备注1,备注2\n\"新的备注\",\"谢谢惠顾，欢迎再次光临！\"\n"));

    // Sales that another program adds while the window is open.
    {
        jet::Database other = jet::Database::open(QFile::encodeName(file).toStdString(), "953217");
        jet::Table table = other.table("xiaoshou");
        for (int i = 0; i < 3; ++i)
            table.insert({jet::Value::null(), jet::Value::text("移动"), jet::Value::text(std::to_string(1000 + i)),
                          jet::Value::null(), jet::Value::null()});
    }
    EXPECT_EQ(exported(file, "xiaoshou").count('\n'), 4);

    // The close: reopen, first, delete until the end.
    open(sales, "select * from xiaoshou");
    sales.First();
    int deleted = 0;
    while (!sales.Eof()) {
        sales.Delete();
        ++deleted;
    }
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(exported(file, "xiaoshou").count('\n'), 1) << "only the header line is left";
    EXPECT_EQ(exported(file, "beizhu"), QString::fromUtf8("备注1,备注2\n\"新的备注\",\"谢谢惠顾，欢迎再次光临！\"\n"))
        << "the notes are untouched by the close";
}

}  // namespace
