/*
 * Checks the writing side of a query: edits, inserts, deletes and transactions, each confirmed by
 * reading the file with mdb-export or a separate database handle. The usual path is Edit, set
 * fields, then Post, which writes the row and returns to browse; a refused Post stays in edit mode
 * with the values kept. The query works on the set of rows taken at open, so several tests change
 * the file through a second handle to show what it does and does not notice. The last test runs a
 * second process against the same row.
 */
#include <gtest/gtest.h>

#include "AdoErrors.h"
#include "Database.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "TestFiles.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ado::TDataSetState;
using adotest::Cell;
using adotest::failure;
using adotest::mdbExport;
using adotest::Row;

class QueryWrite : public adotest::QueryTest {
protected:
    // Renames the fixture's query, so messages in this suite start with "ADOQuery2".
    QueryWrite() { query_.setName("ADOQuery2"); }

    // Leaves the query in edit or insert mode without posting: the caller checks the state first
    // and then calls Post, which may be expected to fail.
    void setNotes(const QString& a, const QString& b)
    {
        query_.Edit();
        query_.FieldByName("a")->setAsString(a);
        query_.FieldByName("b")->setAsString(b);
    }
};

// A null pointer stands for a NULL cell, while "" would be a cell with empty text.
Row row(std::initializer_list<const char*> cells)
{
    Row r;
    for (const char* c : cells)
        r.push_back(c ? Cell(c) : std::nullopt);
    return r;
}

TEST_F(QueryWrite, PostWritesTheCurrentRowAtOnceAndReturnsToBrowse)
{
    REQUIRE_FIXTURES();
    openOn("delTestV2000.mdb");
    // Taken before the first change, as the yardstick for which rows may differ afterwards.
    const auto before = mdbExport(file_, "Table");
    select("select * from [Table]");
    const QString firstA = field("a");
    setNotes(QString::fromUtf8("充值请保留小票"), QString::fromUtf8("客服电话: 12345"));
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
    query_.Post();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(field("a"), QString::fromUtf8("充值请保留小票"));

    auto after = mdbExport(file_, "Table");
    ASSERT_EQ(after.size(), before.size());
    // The edited row is the one that was first; the other row is untouched.
    std::size_t edited = before[0][0] == firstA.toStdString() ? 0 : 1;
    EXPECT_EQ(after[edited], row({"充值请保留小票", "客服电话: 12345"}));
    EXPECT_EQ(after[1 - edited], before[1 - edited]);

    // A second save posts the same row again with the new values.
    setNotes("second", "");
    query_.Post();
    // Checked on the query because the export cannot tell empty text from NULL, as the expectation
    // below shows.
    EXPECT_FALSE(query_.FieldByName("b")->IsNull()) << "empty text is stored as empty text";
    after = mdbExport(file_, "Table");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[edited], row({"second", nullptr})) << "mdb-export writes empty text as it writes NULL";
    EXPECT_EQ(after[1 - edited], before[1 - edited]);

    // A save without change posts the loaded values again and loses nothing.
    query_.Close();
    select("select * from [Table]");
    setNotes(field("a"), field("b"));
    query_.Post();
    EXPECT_EQ(mdbExport(file_, "Table"), after);
}

TEST_F(QueryWrite, EditOnAnEmptyResultInsertsOneRowThatLaterSavesUpdate)
{
    REQUIRE_FIXTURES();
    openOn("delTestV2000.mdb");
    select("select * from [Table]");
    // No Next is needed: each Delete makes a neighbouring row current, and Eof turns true once
    // none is left. Calling Next as well would skip rows.
    while (!query_.Eof())
        query_.Delete();
    EXPECT_TRUE(mdbExport(file_, "Table").empty());

    select("select * from [Table]");
    EXPECT_EQ(field("a"), "");
    // With no row to edit, the Edit inside setNotes starts an insert, hence dsInsert below.
    setNotes("one", "two");
    EXPECT_EQ(query_.State(), TDataSetState::dsInsert);
    query_.Post();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(query_.Eof());
    EXPECT_EQ(mdbExport(file_, "Table"), std::vector<Row>{row({"one", "two"})});

    // The insert became the current row when it was posted, so this Edit changes it instead of
    // adding a second one.
    setNotes("three", "four");
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit) << "the inserted row is the current one";
    query_.Post();
    EXPECT_EQ(mdbExport(file_, "Table"), std::vector<Row>{row({"three", "four"})});

    // A field that was never set stays NULL in the inserted row.
    query_.Delete();
    query_.Edit();
    query_.FieldByName("a")->setAsString("only a");
    query_.Post();
    EXPECT_EQ(mdbExport(file_, "Table"), std::vector<Row>{row({"only a", nullptr})});
    select("select * from [Table]");
    EXPECT_TRUE(query_.FieldByName("b")->IsNull());
    EXPECT_EQ(field("b"), "");
}

TEST_F(QueryWrite, DeleteMovesToTheNextRowOrTheOneBefore)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    select("select * from Table1");
    // The steps below walk to a first, middle and last row, so exactly three are required.
    ASSERT_EQ(query_.RecordCount(), 3);
    const QString first = field("ID");
    query_.Next();
    query_.Next();
    const QString third = field("ID");
    query_.First();

    // Traced by position over rows 1, 2, 3: deleting 2 makes 3 current, deleting 3 falls back to
    // 1, and deleting 1 leaves no current row.
    query_.Next();
    query_.Delete();  // the middle row: the one after it becomes current
    EXPECT_EQ(field("ID"), third);
    EXPECT_FALSE(query_.Eof());
    query_.Delete();  // the last row: the one before it becomes current
    EXPECT_EQ(field("ID"), first);
    EXPECT_FALSE(query_.Eof());
    query_.Delete();  // the only row: nothing is left
    EXPECT_TRUE(query_.Eof());
    EXPECT_EQ(field("ID"), "");
    EXPECT_EQ(failure([&] { query_.Delete(); }), "ADOQuery2: Cannot perform this operation on an empty dataset");
    EXPECT_TRUE(mdbExport(file_, "Table1").empty());
}

TEST_F(QueryWrite, TheKeysetIsTakenAtOpenAndAReopenSeesRowsAddedByOthers)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    select("select * from Table1");
    {
        // Another writer, with its own handle on the file, adds a row.
        jet::Database other = jet::Database::open(file_.toStdString(), "password");
        jet::Table table = other.table("Table1");
        table.insert({jet::Value::longInt(4), jet::Value::text("Four")});
    }
    // The file now has four rows, but the open result still counts the three it found at open.
    EXPECT_EQ(query_.RecordCount(), 3);
    query_.First();
    while (!query_.Eof())
        query_.Delete();
    EXPECT_EQ(mdbExport(file_, "Table1"), std::vector<Row>{row({"4", "Four"})}) << "not in the keyset: kept";

    select("select * from Table1");  // reopened: the result holds the table as it is now
    query_.First();
    while (!query_.Eof())
        query_.Delete();
    EXPECT_TRUE(mdbExport(file_, "Table1").empty());
}

TEST_F(QueryWrite, ARowDeletedByOthersFailsToChangeAndStays)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    select("select * from Table1");
    {
        jet::Database other = jet::Database::open(file_.toStdString(), "password");
        jet::Table table = other.table("Table1");
        // Removes the first row in scan order, the one the query has as current, behind the
        // query's back.
        table.remove(table.scan().front());
    }
    query_.Edit();
    query_.FieldByName("Data")->setAsString("changed");
    // The row to update no longer exists, so Post must raise an error instead of quietly adding it
    // again; state and typed values stay for the user to deal with.
    EXPECT_THROW(query_.Post(), ado::EOleException);
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
    EXPECT_EQ(field("Data"), "changed");
    // Leaves edit mode first, so that the Delete below is tried from browse mode and fails because
    // of the missing row.
    query_.Cancel();
    EXPECT_THROW(query_.Delete(), ado::EOleException);
    // The query still counts three rows while the file holds two: a failed delete does not take
    // the row out of the result.
    EXPECT_EQ(query_.RecordCount(), 3);
    EXPECT_EQ(mdbExport(file_, "Table1").size(), 2u);
}

TEST_F(QueryWrite, ARefusedPostKeepsEditModeAndItsValuesUntilTheFileIsWritable)
{
    REQUIRE_FIXTURES();
    openOn("delTestV2000.mdb");
    const auto before = mdbExport(file_, "Table");
    // Makes the file read-only until release() is called further down. Opening and reading still
    // work; only the writes are refused.
    adotest::ReadOnlyFile readOnly(file_);

    select("select * from [Table]");
    setNotes("kept", "values");
    const std::string message = failure([&] { query_.Post(); });
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
    EXPECT_EQ(field("a"), "kept");
    EXPECT_EQ(field("b"), "values");
    EXPECT_EQ(mdbExport(file_, "Table"), before) << "nothing was written";

    // A delete refused the same way leaves the row where it was.
    query_.Cancel();
    EXPECT_NE(failure([&] { query_.Delete(); }).find("read-only"), std::string::npos);
    EXPECT_EQ(query_.RecordCount(), int(before.size()));
    EXPECT_EQ(mdbExport(file_, "Table"), before);

    // The next save sets the fields again and posts; now the file takes it.
    setNotes("kept", "values");
    readOnly.release();
    query_.Post();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    const auto after = mdbExport(file_, "Table");
    ASSERT_EQ(after.size(), before.size());
    // Which of the two rows the query had as current is not fixed, so either position is accepted.
    EXPECT_TRUE(after[0] == row({"kept", "values"}) || after[1] == row({"kept", "values"}));
}

TEST_F(QueryWrite, TextThatDoesNotFitItsColumnIsRefusedAndNothingIsHalfWritten)
{
    REQUIRE_FIXTURES();
    openOn("testV2000.mdb");
    const auto before = mdbExport(file_, "Table1");
    select("select * from Table1");
    query_.Edit();
    // A value the column's type cannot hold is refused on assignment: C holds a byte, so words and
    // 300, above the limit of 255, both fail at once.
    EXPECT_THROW(query_.FieldByName("C")->setAsString("not a byte"), ado::EOleException);
    EXPECT_THROW(query_.FieldByName("C")->setAsString("300"), ado::EOleException);
    query_.FieldByName("C")->setAsString("7");
    // Length, by contrast, is checked at Post: 51 characters are accepted here and refused below.
    // The valid 7 in C must not reach the file either, because the row is written whole or not at
    // all.
    query_.FieldByName("A")->setAsString(QString(51, u'x'));  // Text (50)
    EXPECT_THROW(query_.Post(), ado::EOleException);
    EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
    EXPECT_EQ(mdbExport(file_, "Table1"), before);
    // Still in the same edit: only A is corrected, and the 7 set earlier is posted along with it.
    query_.FieldByName("A")->setAsString(QString(50, u'x'));
    query_.Post();
    const auto after = mdbExport(file_, "Table1");
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    // Finds the changed row by comparison instead of by position; the final count of 1 shows that
    // no other row was touched.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_EQ(after[i][0], std::string(50, 'x'));
            EXPECT_EQ(after[i][2], "7");
            for (std::size_t c = 3; c < after[i].size(); ++c)
                EXPECT_EQ(after[i][c], before[i][c]) << "column " << c << " was not set";
        }
    EXPECT_EQ(changed, 1);
}

}  // namespace

namespace {

TEST_F(QueryWrite, MovingOnPostsWhatWasSetAndDropsAnUntouchedEdit)
{
    REQUIRE_FIXTURES();
    openOn("V2000_with-password.mdb", "password");
    select("select * from Table1");
    const QString firstId = field("ID");
    query_.Edit();
    query_.FieldByName("Data")->setAsString("moved on");
    // Moving away with a field assigned posts the edit without an explicit Post.
    query_.Next();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    query_.First();
    EXPECT_EQ(field("Data"), "moved on");
    int found = 0;
    // Each match adds 1, so the final check wants exactly one row with both the old ID and the new
    // text.
    for (const Row& r : mdbExport(file_, "Table1"))
        found += r[0] == firstId.toStdString() && r[1] == "moved on";
    EXPECT_EQ(found, 1);

    const auto before = mdbExport(file_, "Table1");
    // Edit without assigning anything: moving on just returns to browse, and the file stays as it
    // was.
    query_.Edit();
    query_.Next();
    EXPECT_EQ(query_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(mdbExport(file_, "Table1"), before);
}

}  // namespace

namespace {

TEST_F(QueryWrite, ATransactionWritesItsChangesWholeAtCommitOrNoneAtRollback)
{
    openOn("delTestV2000.mdb");
    const auto before = mdbExport(file_, "Table");
    ASSERT_EQ(before.size(), 2u);
    select("select * from [Table]");
    // The value returned is the nesting level, 1 for the outermost transaction.
    EXPECT_EQ(connection_.BeginTrans(), 1);
    query_.Delete();
    query_.Delete();
    EXPECT_TRUE(query_.Eof());
    // Meanwhile the file is this connection's: another opener waits, then gives up.
    EXPECT_EQ(failure([&] { jet::Database::open(file_.toStdString(), ""); }),
              "Could not use '" + file_.toStdString() + "'; file already in use.");
    // Both deletes were held back by the transaction, so undoing them brings back the two original
    // rows.
    connection_.RollbackTrans();
    EXPECT_FALSE(connection_.InTransaction());
    EXPECT_EQ(mdbExport(file_, "Table"), before);

    // The result emptied by the deletes is opened again, so the second half starts with both rows.
    select("select * from [Table]");
    connection_.BeginTrans();
    while (!query_.Eof())
        query_.Delete();
    // mdb-export can still read the file during the transaction, although another jet::Database
    // cannot open it.
    EXPECT_EQ(mdbExport(file_, "Table"), before) << "nothing reaches the file before the commit";
    connection_.CommitTrans();
    EXPECT_TRUE(mdbExport(file_, "Table").empty());
    // The commit above ended the transaction, so a second one has nothing to act on and raises an
    // error.
    EXPECT_EQ(failure([&] { connection_.CommitTrans(); }), "No transaction is active.");
}

// Posting an edited row reads the fields it does not set and writes the row
// under one lock: another process that keeps changing one of them never
// loses a change to a post of the other.
TEST_F(QueryWrite, APostedEditKeepsWhatAnotherProcessChangesMeanwhileInTheFieldsItDoesNotSet)
{
    openOn("delTestV2000.mdb");
    select("select * from [Table]");
    query_.Edit();
    // Starts column b as a counter at 0. The value also serves as the mark by which the row is
    // found below.
    query_.FieldByName("b")->setAsString("0");
    query_.Post();
    constexpr int kRounds = 150;
    // The lookup uses a handle of its own, which is closed when the lambda returns and so before
    // the fork. Index 1 is column b.
    const jet::RowId target = [&] {
        auto db = jet::Database::open(file_.toStdString(), "");
        for (auto id : db.table("Table").scan())
            if (db.table("Table").read(id)[1].toText() == "0")
                return id;
        return jet::RowId{};
    }();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens its own handle and leaves through _exit on both paths, so it never runs the
    // destructors or test reporting of the state copied from the parent. Its exit code is the one
    // thing it reports back.
    if (child == 0) {
        try {
            auto db = jet::Database::open(file_.toStdString(), "");
            auto table = db.table("Table");
            for (int k = 0; k < kRounds; ++k) {
                // Reading the counter and writing it back belong to one change; otherwise a post
                // by the parent could fall between them and be overwritten with old values.
                jet::Database::Change change(db);
                auto values = table.read(target);
                values[1] = jet::Value::text(std::to_string(std::stoi(values[1].toText()) + 1));
                table.update(target, values);
                change.commit();
            }
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    // The parent assigns column a alone. Were Post to write b as loaded at open, it would reset
    // the child's counter.
    for (int k = 0; k < kRounds; ++k) {
        query_.Edit();
        query_.FieldByName("a")->setAsString(QString::number(k));
        query_.Post();
    }
    int status = 0;
    // The child must have finished before the row is read, or the counter could still be short of
    // its final value.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto db = jet::Database::open(file_.toStdString(), "");
    const auto values = db.table("Table").read(target);
    // The parent's last k is 149, so a reads "149". The child added 1 to b 150 times from 0, so b
    // reads "150"; a single lost update would leave it lower.
    EXPECT_EQ(values[0].toText(), std::to_string(kRounds - 1));
    EXPECT_EQ(values[1].toText(), std::to_string(kRounds));
}

}  // namespace
