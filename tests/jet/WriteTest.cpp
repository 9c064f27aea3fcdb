// Changes on private copies of the fixtures: after each, mdb-export and the
// engine read exactly the expected rows, and every index matches its rows.

#include "Format.h"
#include "Rc4.h"
#include "PageFile.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <chrono>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;

namespace {

// The order of the members matters: path is initialized first, because db opens the copy it names.
// A Copy therefore works on its own file, and a test can change it without touching the shared
// fixture.
struct Copy {
    std::string path;
    jet::Database db;
    explicit Copy(const std::string& name) : path(copyOf(fixture(name))), db(jet::Database::open(path, "")) {}
};

// The text at position i is converted by the type of column i, so text may be shorter than the
// column list but not longer. The word NULL stands for a null value, which means a text column
// cannot be given those four letters through here.
std::vector<jet::Value> parse(const jet::Table& t, const std::vector<std::string>& text)
{
    std::vector<jet::Value> v;
    for (std::size_t i = 0; i < text.size(); ++i)
        v.push_back(text[i] == "NULL" ? jet::Value::null() : jet::valueFromText(t.columns()[i].type, text[i]));
    return v;
}

// expected is taken by value so that it can be sorted here: engineRows and mdbRows return sorted
// rows, and callers list theirs in any order. The stored row count is compared separately, since a
// wrong count would not show in the rows themselves.
void expectRows(const Copy& c, const std::string& table, Rows expected)
{
    std::sort(expected.begin(), expected.end());
    auto t = c.db.table(table);
    EXPECT_EQ(engineRows(t), expected);
    EXPECT_EQ(mdbRows(c.path, table), expected);
    EXPECT_EQ(t.rowCount(), expected.size());
}

TEST(Write, UpdatesShortToLongLongToShortNullAndBackAndAMove)
{
    REQUIRE_FIXTURES();
    Copy c("delColTestV2000.mdb");
    auto t = c.db.table("Table1");
    Rows rows = engineRows(t);
    ASSERT_EQ(rows.size(), 2u);
    // The ids are taken once and used to the end of the test. A row must stay reachable by its id
    // through every change of size and through the move.
    auto ids = t.scan();
    // Fifty characters is the longest text these columns take; ValuesThatDoNotFitAreRefused shows
    // 51 being refused on the same table.
    std::string longText(50, 'x');
    struct Step { std::vector<std::string> values; } steps[] = {
        {{"1", "2", longText, longText}},  // short to long
        {{"1", "2", "s", "NULL"}},         // long to short, a value to NULL
        {{"1", "NULL", "NULL", "back"}},   // NULL to a value and a value to NULL
        {{"-7", "8", "\xe5\xa4\x87\xe6\xb3\xa8 \"quoted\"", "x"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.values[2]);
        t.update(ids[0], parse(t, s.values));
        // These rows come from the engine itself, so the comparison with mdb-export proves
        // agreement, not correctness. The read of ids[0] against the parsed step is what ties both
        // to the values asked for.
        Rows expected = engineRows(c.db.table("Table1"));
        EXPECT_EQ(c.db.table("Table1").read(ids[0]), parse(t, s.values));
        EXPECT_EQ(mdbRows(c.path, "Table1"), expected);
    }
    // Fill the page so the next update cannot stay on it: the row moves and
    // keeps its id.
    std::vector<std::string> filler{"9", "9", std::string(50, 'f'), std::string(50, 'g')};
    // Forty rows of 100 text characters are 4000 bytes even at one byte a character. With the
    // other two columns and the overhead of a row they pass the 4096 bytes of a page.
    for (int i = 0; i < 40; ++i)
        t.insert(parse(t, filler));
    t.update(ids[1], parse(t, {"5", "6", longText, longText}));
    EXPECT_EQ(t.read(ids[1]), parse(t, {"5", "6", longText, longText}));
    // Shrinking the row after its move checks that the old id still leads to the moved data when
    // that data is rewritten.
    t.update(ids[1], parse(t, {"5", "6", "short", "NULL"}));
    EXPECT_EQ(t.read(ids[1]), parse(t, {"5", "6", "short", "NULL"}));
    EXPECT_EQ(engineRows(t), mdbRows(c.path, "Table1"));
    // The 2 original rows and the 40 fillers make 42. A moved row that was seen both at its old
    // place and at its new one would make 43.
    EXPECT_EQ(t.scan().size(), 42u);
}

TEST(Write, InsertsIntoAnEmptyTableAFullPageAndWithAutoNumber)
{
    REQUIRE_FIXTURES();
    Copy c("indexTestV2000.mdb");
    auto t = c.db.table("Table1");
    for (auto id : t.scan())
        t.remove(id);
    expectRows(c, "Table1", {});
    EXPECT_EQ(indexProblems(t), "");
    Rows expected;
    const std::size_t cols = t.columns().size();
    // Long values run downwards, from 1000 to 701, so in an ascending index on such a column each
    // new key sorts before those added earlier. That makes inserts land at the front of the tree
    // instead of being appended.
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> v(cols, "NULL");
        // Columns of other types stay NULL. A Boolean gets "0" because Jet's Yes/No columns cannot
        // hold NULL; v is also the expected row, so its text has to match what both readers print.
        for (std::size_t k = 0; k < cols; ++k) {
            auto type = t.columns()[k].type;
            if (type == jet::ColumnType::Long) v[k] = std::to_string(1000 - i);
            else if (type == jet::ColumnType::Text) v[k] = "row" + std::to_string(i);
            else if (type == jet::ColumnType::Boolean) v[k] = "0";
        }
        t.insert(parse(t, v));
        expected.push_back(v);
    }
    expectRows(c, "Table1", expected);
    EXPECT_EQ(indexProblems(t), "");
}

TEST(Write, DeletesFirstMiddleLastEveryRowAndAnOverflowRow)
{
    REQUIRE_FIXTURES();
    Copy c("overflowTestV2000.mdb");
    auto t = c.db.table("Table1");
    auto ids = t.scan();
    ASSERT_EQ(ids.size(), 7u);
    Rows before = engineRows(t);
    // This has to spell a row exactly as engineRows does, because the result is looked up in
    // expected with std::find and the position found is erased. It must also run before the row is
    // removed, while the row can still be read.
    auto textOf = [&](jet::RowId id) {
        std::vector<std::string> r;
        for (auto& v : t.read(id)) r.push_back(v.isNull() ? "NULL" : v.toText());
        return r;
    };
    Rows expected = before;
    // The positions index the ids taken at the start, not the shrinking table, so 2 still means
    // the original third row after three removals. Rows 1, 4 and 5 are left for the loop that
    // empties the table.
    for (std::size_t k : {0u, 3u, 6u, 2u}) {  // first, middle, last, an overflow row
        auto r = textOf(ids[k]);
        t.remove(ids[k]);
        expected.erase(std::find(expected.begin(), expected.end(), r));
        expectRows(c, "Table1", expected);
        EXPECT_THROW(t.read(ids[k]), jet::RowNotFoundError);
        EXPECT_THROW(t.remove(ids[k]), jet::RowNotFoundError);
        // ids[1] is not among the rows removed in this loop, so reading it succeeds and the
        // exception comes from update.
        EXPECT_THROW(t.update(ids[k], t.read(ids[1])), jet::RowNotFoundError);
    }
    for (auto id : t.scan())
        t.remove(id);
    expectRows(c, "Table1", {});
}

TEST(Write, IndexesOfAccessFilesMatchTheEnginesKeysBeforeAndAfterChanges)
{
    REQUIRE_FIXTURES();
    Copy c("indexTestV2000.mdb");
    for (const auto& name : c.db.tableNames()) {
        SCOPED_TRACE(name);
        auto t = c.db.table(name);
        EXPECT_EQ(indexProblems(t), "");  // the keys Access wrote
        auto ids = t.scan();
        ASSERT_FALSE(ids.empty());
        // The values are read before the row goes, so that the same keys can be put back. This
        // also shows that removal frees a unique key: otherwise the insert would be refused as a
        // duplicate.
        auto first = t.read(ids.front());
        t.remove(ids.front());
        EXPECT_EQ(indexProblems(t), "");
        t.insert(first);
        EXPECT_EQ(indexProblems(t), "");
        // ids.back() comes from the scan made before the changes, so the table needs at least two
        // rows; with one, it would be the row already removed above.
        t.remove(ids.back());
        EXPECT_EQ(indexProblems(t), "");
    }
}

TEST(Write, AUniqueIndexRefusesADuplicateBeforeWritingAnything)
{
    REQUIRE_FIXTURES();
    Copy c("indexTestV2000.mdb");
    // Counts the tables that really had a unique index, so that the test cannot pass by skipping
    // all of them.
    int checked = 0;
    for (const auto& name : c.db.tableNames()) {
        auto t = c.db.table(name);
        bool unique = false;
        for (const auto& ri : t.definition().realIndexes)
            unique = unique || ri.unique();
        if (!unique)
            continue;
        ++checked;
        auto before = readFile(c.path);
        // Inserting an existing row unchanged repeats its key in every index. For the refusal the
        // row must have a value in a unique key, as NULL keys may repeat.
        auto row = t.read(t.scan().front());
        try {
            t.insert(row);
            FAIL();
        } catch (const jet::InvalidValueError& e) {
            EXPECT_NE(std::string(e.what()).find("duplicate values in the index"), std::string::npos);
        }
        // The whole file is compared byte for byte, so even a page written and left unused, or a
        // changed counter, would be noticed.
        EXPECT_EQ(readFile(c.path), before);
    }
    EXPECT_GT(checked, 0);
}

// As in Access: a unique index holds no key twice, on insert or update, but
// any number of rows whose key columns are all NULL; a primary key holds no
// NULL at all. Every refusal comes before anything is written.
TEST(Write, AUniqueIndexTakesManyNullsButNoKeyTwiceWhateverTheChange)
{
    using T = jet::ColumnType;
    using V = jet::Value;
    const std::string p = tempDir() + "/unique.mdb";
    jet::Database::create(p, "");
    auto db = jet::Database::open(p, "");
    // ID is numbered by the engine when NULL is given, so the rows below can leave it out without
    // breaking the primary key. The index on Code is unique but not primary, which is the kind
    // that accepts NULL more than once.
    db.createTable({"U", {{"ID", T::Long, 0, true}, {"Code", T::Text, 20}, {"Note", T::Text, 20}},
                    {{"PrimaryKey", {"ID"}, true, true}, {"Code", {"Code"}, false, true}}});
    // Key is not numbered automatically, so a NULL given for it reaches the primary key check. In
    // table U it would be replaced by a number first.
    db.createTable({"P", {{"Key", T::Long}, {"Note", T::Text, 20}}, {{"PrimaryKey", {"Key"}, true, true}}});
    auto u = db.table("U");
    const jet::RowId a = u.insert({V::null(), V::text("A"), V::text("a")});
    const jet::RowId b = u.insert({V::null(), V::text("B"), V::text("b")});
    const jet::RowId n1 = u.insert({V::null(), V::null(), V::text("first NULL")});
    const jet::RowId n2 = u.insert({V::null(), V::null(), V::text("second NULL")});
    // Reads the row when the case runs, not when the list is built, so it starts from what earlier
    // cases left. ID is carried over unchanged; Code and Note are replaced.
    auto with = [&](jet::RowId id, std::optional<std::string> code, const std::string& note) {
        auto v = u.read(id);
        v[1] = code ? V::text(*code) : V::null();
        v[2] = V::text(note);
        return v;
    };
    const char* const duplicate = "duplicate values in the index";
    const char* const nullKey = "Index or primary key cannot contain a Null value.";
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* refusal;  // nullptr: made
    };
    // The order matters, because the cases share one table. Row a gives up "A" just before n2
    // takes it; run the other way round, n2 would be refused. The lower-case "a" is refused
    // because index keys ignore case.
    const Case cases[] = {
        {"another row's key by update", [&] { u.update(b, with(b, "A", "b")); }, duplicate},
        {"a case-only variant by update", [&] { u.update(b, with(b, "a", "b")); }, duplicate},
        {"another row's key by insert", [&] { u.insert({V::null(), V::text("B"), V::text("c")}); }, duplicate},
        {"a NULL row's key by update", [&] { u.update(n1, with(n1, "B", "n")); }, duplicate},
        {"its own key kept", [&] { u.update(b, with(b, "B", "b again")); }, nullptr},
        {"a third NULL", [&] { u.insert({V::null(), V::null(), V::text("third NULL")}); }, nullptr},
        {"a key made NULL", [&] { u.update(a, with(a, std::nullopt, "was A")); }, nullptr},
        {"the freed key taken", [&] { u.update(n2, with(n2, "A", "now A")); }, nullptr},
        {"a primary key of NULL", [&] { db.table("P").insert({V::null(), V::text("x")}); }, nullKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since the cases that are made change the file for those after
        // them.
        const jet::Bytes before = readFile(p);
        if (c.refusal) {
            try {
                c.change();
                ADD_FAILURE() << "made";
            } catch (const jet::InvalidValueError& e) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            EXPECT_EQ(readFile(p), before);
        } else {
            c.change();
        }
        EXPECT_EQ(indexProblems(u), "");
    }
    EXPECT_EQ(mdbRows(p, "U"), engineRows(u));
    // Four rows at the start and the third NULL make 5. The refused insert into U must not have
    // raised the count, and the last case concerns P.
    EXPECT_EQ(u.rowCount(), 5u);
}

// A file of another writer with a NULL in a unique index takes one more.
TEST(Write, AThirdPartyUniqueIndexTakesAnotherNull)
{
    REQUIRE_FIXTURES();
    Copy c("general_keys.mdb");
    auto t = c.db.table("keys");
    // The columns not set below keep a default-constructed Value; the column behind the unique
    // index is among them and supplies the extra NULL.
    std::vector<jet::Value> row(t.columns().size());
    row[std::size_t(t.columnIndex("id"))] = jet::Value::longInt(900000);
    row[std::size_t(t.columnIndex("t"))] = jet::Value::text("another NULL in u");
    t.insert(row);
    EXPECT_EQ(indexProblems(t), "");
    EXPECT_EQ(mdbRows(c.path, "keys").size(), t.rowCount());
}

TEST(Write, ValuesThatDoNotFitAreRefused)
{
    REQUIRE_FIXTURES();
    Copy c("delColTestV2000.mdb");
    auto t = c.db.table("Table1");
    auto before = readFile(c.path);
    EXPECT_THROW(t.insert(parse(t, {"1", "2", std::string(51, 'x'), "y"})), jet::InvalidValueError);
    // One value for a table of four columns: the number of values is checked, not just their
    // types.
    EXPECT_THROW(t.insert({jet::Value::text("x")}), jet::InvalidValueError);
    // The other values are NULL, which leaves the binary value in the first column as the reason
    // for the refusal.
    EXPECT_THROW(t.insert({jet::Value::binary({1}), jet::Value::null(), jet::Value::null(), jet::Value::null()}),
                 jet::InvalidValueError);
    EXPECT_EQ(readFile(c.path), before);
}

TEST(Write, TwoHandlesOnOneFileSeeEachOthersChanges)
{
    REQUIRE_FIXTURES();
    Copy c("delTestV2000.mdb");
    auto other = jet::Database::open(c.path, "");
    // Both table objects exist before either makes a change, so a must notice what b wrote
    // afterwards instead of answering from something it read earlier.
    auto a = c.db.table("Table");
    auto b = other.table("Table");
    auto ids = a.scan();
    b.remove(ids[0]);
    EXPECT_THROW(a.read(ids[0]), jet::RowNotFoundError);
    EXPECT_EQ(a.scan().size(), ids.size() - 1);
    auto id = a.insert(parse(a, {"new", "row"}));
    EXPECT_EQ(b.read(id), parse(b, {"new", "row"}));
}

}  // namespace

namespace {

TEST(Write, MemoValuesGrowAndShrinkAcrossInlineOnePageAndChainedForms)
{
    std::string p = tempDir() + "/memo.mdb";
    jet::Database::create(p, "");
    auto db = jet::Database::open(p, "");
    db.createTable({"Notes", {{"ID", jet::ColumnType::Long, 0, true}, {"Body", jet::ColumnType::Memo}}, {}});
    auto t = db.table("Notes");
    auto id = t.insert({jet::Value::null(), jet::Value::text("tiny")});
    // The sizes go up and down so that a value changes form in both directions. At one byte a
    // character, 9000 and 20000 already exceed a 4096-byte page and need a chain, while 0 takes
    // the value away altogether.
    const std::size_t sizes[] = {10, 300, 3000, 9000, 50, 20000, 0, 4000};
    std::size_t pagesBefore = 0;
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        std::string body;
        for (std::size_t i = 0; i < n; ++i)
            body += char('a' + i % 26);
        // At two bytes a character the 3002 characters take 6004 bytes, so this value passes one
        // page although its length in characters does not.
        if (n == 3000)
            body += "中文";  // not compressible: stored as two bytes a character
        t.update(id, {jet::Value::longInt(1), jet::Value::text(body)});
        EXPECT_EQ(t.read(id)[1].asText(), body);
        // The -Q option leaves out the quotes and -0 sets the text shown for NULL. An empty body
        // is exported as NULL, while asText on the engine's side gives an empty string for it.
        EXPECT_EQ(mdbExport(p, "Notes", {"-Q", "-0", "NULL"}).csv, "ID,Body\n1," + (body.empty() ? std::string("NULL") : body) + "\n");
        if (n == 20000)
            pagesBefore = readFile(p).size();
    }
    // Released long-value rows make room: the old value's pages take the
    // next value but one, so the file stops growing.
    for (int k = 0; k < 10; ++k)
        t.update(id, {jet::Value::longInt(1), jet::Value::text(std::string(20000, char('q' + k % 2)))});
    // A value of 20000 bytes needs about 5 pages, so ten rewrites without reuse would add about
    // 50. The 14 allowed leave room for the old and new value to exist side by side.
    EXPECT_LE(readFile(p).size(), pagesBefore + 14 * 4096);  // without reuse: 50 pages more
    // The fill letter alternates, and the last round has k = 9, which is odd, so the final value
    // is made of 'r'.
    EXPECT_EQ(t.read(id)[1].asText(), std::string(20000, 'r'));
}

TEST(Write, ATableOutgrowsItsInlineUsageMap)
{
    std::string p = tempDir() + "/big.mdb";
    jet::Database::create(p, "");
    auto db = jet::Database::open(p, "");
    db.createTable({"Big", {{"ID", jet::ColumnType::Long, 0, true}, {"Pad", jet::ColumnType::Text, 255}}, {}});
    auto t = db.table("Big");
    // A row holds 250 characters, a 4-byte ID and some overhead, so at most 15 fit on a page, and
    // 9000 / 15 = 600 pages of data. The file's other pages take it past the 600 checked below.
    const int rows = 9000;  // about 600 pages: past what an inline map can hold
    for (int i = 0; i < rows; ++i)
        t.insert({jet::Value::null(), jet::Value::text(std::string(250, char('a' + i % 26)))});
    EXPECT_GT(readFile(p).size(), 600u * 4096);
    EXPECT_EQ(t.scan().size(), std::size_t(rows));
    // One line more than the rows, for the header of column names.
    EXPECT_EQ(mdbExport(p, "Big").lines().size(), std::size_t(rows + 1));
}

TEST(Jettool, TakesThePasswordFromStandardInputAndNeverPrintsIt)
{
    REQUIRE_FIXTURES();
    const std::string f = shellQuote(fixture("V2000_with-password.mdb"));
    auto ok = run("printf 'password\\n' | " + std::string(JETTOOL_PATH) + " --password-stdin export " + f + " Table1");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ID,Data\n1,\"One\"\n2,\"Two\"\n3,\"Three\"\n");
    // Standard error is joined to the output, so the exact comparison below covers both streams: a
    // password echoed on either would make it fail.
    auto bad = run("printf 'Secret123\\n' | " + std::string(JETTOOL_PATH) + " --password-stdin export " + f + " Table1 2>&1");
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(bad.out, "jettool: Not a valid password.\n");
    auto env = run("JET_PASSWORD=password " + std::string(JETTOOL_PATH) + " tables " + f);
    EXPECT_EQ(env.out, "Table1\n");
}

// Processes that create the same table at once: one makes it and the others
// are told it exists, with no pages spent on a table that never was.
TEST(Write, ProcessesCreatingOneTableAtOnceMakeItOnce)
{
    std::string p = tempDir() + "/race.mdb";
    jet::Database::create(p, "");
    // The pipe serves as a starting gate. Nothing is written to it; the children block in read
    // until the last write end is closed, and then all of them wake at once.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < 8; ++k) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // A child must close its own copy of the write end, or its read would never see the end of
        // the pipe. It leaves through _exit so that the parent's cleanup at exit, such as removing
        // the temporary folder, does not run in the child.
        if (child == 0) {
            ::close(gate[1]);
            // The exit status carries the outcome to the parent: 0 for made, 1 for told that the
            // table exists, 3 for a refusal with another message, and 2 for any other exception.
            int status = 2;
            try {
                // Opened before the gate, when no table T exists. A child that loses the race must
                // therefore look at the file again when it creates, not rely on what it saw here.
                auto db = jet::Database::open(p, "");
                char c;
                (void)!::read(gate[0], &c, 1);  // returns when the parent closes its end
                db.createTable({"T", {{"ID", jet::ColumnType::Long}}, {}});
                status = 0;
            } catch (const jet::InvalidValueError& e) {
                status = std::string(e.what()) == "Table 'T' already exists." ? 1 : 3;
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::usleep(100000);  // every child has opened the file and waits at the gate
    const std::size_t sizeBefore = readFile(p).size();
    ::close(gate[1]);
    int made = 0, toldItExists = 0;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal has no exit status to count, so it fails the test here.
        ASSERT_TRUE(WIFEXITED(status));
        made += WEXITSTATUS(status) == 0;
        toldItExists += WEXITSTATUS(status) == 1;
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(toldItExists, 7);
    EXPECT_EQ(readFile(p).size(), sizeBefore + 2 * 4096);  // the one table's map and definition
    auto names = jet::Database::open(p, "").tableNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "T"), 1);
}

// Readers share the lock; a writer's lock keeps others out, and they wait
// for it a bounded time, then give up with Jet's message.
TEST(Lock, AnotherHandlesLockIsWaitedForABoundedTimeThenTheFileIsInUse)
{
    std::string p = tempDir() + "/locks.mdb";
    jet::Database::create(p, "");
    // Two handles in one process must exclude each other as two processes would, so the lock has
    // to belong to the handle.
    jet::PageFile file(p, "", jet::OpenMode::ReadWrite);
    jet::PageFile other(p, "", jet::OpenMode::ReadWrite);
    {
        // Both shared locks are held together here, and the block releases them before the
        // exclusive lock is asked for.
        jet::PageFile::Lock reading(file, false);
        jet::PageFile::Lock alsoReading(other, false);
    }
    jet::PageFile::Lock writing(file, true);
    // While the exclusive lock is held, a reader and a writer must both be turned away.
    for (bool exclusive : {false, true}) {
        const auto start = std::chrono::steady_clock::now();
        try {
            jet::PageFile::Lock waiting(other, exclusive);
            FAIL() << "the lock was taken twice";
        } catch (const jet::FileInUseError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not use '" + p + "'; file already in use.");
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // The lower limit shows that the lock was waited for instead of refused at once; the two
        // extra seconds above allow for a slow machine.
        EXPECT_GE(waited, jet::kLockWait);
        EXPECT_LT(waited, jet::kLockWait + std::chrono::seconds(2));
    }
}

TEST(Jettool, RefusesARowIdThatDoesNotFitInsteadOfChangingAnotherRow)
{
    std::string p = tempDir() + "/rowids.mdb";
    jet::Database::create(p, "");
    jet::RowId second;
    {
        auto db = jet::Database::open(p, "");
        db.createTable({"T", {{"ID", jet::ColumnType::Long}}, {}});
        auto t = db.table("T");
        t.insert({jet::Value::longInt(1)});
        second = t.insert({jet::Value::longInt(2)});
    }
    const std::string page = std::to_string(second.page), row = std::to_string(second.row);
    // The first two ids equal the real one after wrapping: row + 65536 is the same row in 16 bits,
    // and page + 4294967296 the same page in 32 bits. The others have a minus sign, a trailing
    // letter, or no page or row at all.
    for (const std::string& id : {page + ":" + std::to_string(second.row + 65536),
                                 std::to_string(second.page + 4294967296ull) + ":" + row, page + ":-" + row,
                                 page + ":" + row + "x", ":" + row, page + ":"}) {
        SCOPED_TRACE(id);
        auto r = run("JET_PASSWORD= " + std::string(JETTOOL_PATH) + " delete " + shellQuote(p) + " T " + id + " 2>&1");
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "jettool: A row id is written page:row, not '" + id + "'.\n");
    }
    EXPECT_EQ(jet::Database::open(p, "").table("T").scan().size(), 2u);
    // The well-formed id must still work; without this, a tool that refused every id would pass
    // the loop above.
    EXPECT_EQ(run("JET_PASSWORD= " + std::string(JETTOOL_PATH) + " delete " + shellQuote(p) + " T " + page + ":" + row).status, 0);
    EXPECT_EQ(jet::Database::open(p, "").table("T").scan().size(), 1u);
}

}  // namespace

namespace {

TEST(Write, IndexesStaySoundThroughManyRandomChanges)
{
    std::string p = tempDir() + "/indexed.mdb";
    jet::Database::create(p, "");
    auto db = jet::Database::open(p, "");
    using T = jet::ColumnType;
    db.createTable({"T",
                    {{"ID", T::Long, 0, true}, {"Name", T::Text, 60}, {"Score", T::Double}, {"Flag", T::Boolean}},
                    {{"PrimaryKey", {"ID"}, true, true}, {"ByName", {"Name"}}, {"ByScore", {"Score", "Flag"}}}});
    auto t = db.table("T");
    // A fixed seed gives the same changes on every run, so a failing step can be reached again.
    // The values of an inserted row stand in braces, which fixes the order of the calls to rng
    // from left to right.
    std::mt19937 rng(7);
    std::vector<jet::RowId> live;
    // Names have 5 to 34 characters. About one in thirty is just "Name ", so ByName also gets
    // equal keys belonging to different rows.
    auto randomName = [&] {
        std::string s = "Name ";
        for (int k = 0, n = int(rng() % 30); k < n; ++k)
            s += char('a' + rng() % 26);
        return s;
    };
    auto check = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(t.checkIndex(i), "") << "index " << i;
        EXPECT_EQ(indexProblems(t), "");
    };
    for (int step = 0; step < 4000; ++step) {
        // Of the ten outcomes, 0 to 5 insert, 6 to 8 delete and 9 updates. The table thus grows by
        // about 0.3 rows a step, to some 1200 after 4000 steps.
        unsigned op = rng() % 10;
        if (op < 6 || live.empty()) {
            // Scores are quarters from 0 to 49.75, which a double holds exactly. With 200 of them
            // and two flags, ByScore has at most 400 different keys here, so many rows share one.
            live.push_back(t.insert({jet::Value::null(), jet::Value::text(randomName()),
                                     jet::Value::real(double(int(rng() % 200)) / 4), jet::Value::boolean(rng() % 2)}));
        } else if (op < 9) {
            std::size_t k = rng() % live.size();
            t.remove(live[k]);
            live.erase(live.begin() + long(k));
        } else {
            std::size_t k = rng() % live.size();
            auto v = t.read(live[k]);
            v[1] = jet::Value::text(randomName());
            v[2] = rng() % 3 ? jet::Value::real(double(int(rng() % 200)) / 4) : jet::Value::null();
            t.update(live[k], v);
        }
        // Checks after steps 499, 999 and so on up to 3999, eight times in all.
        if (step % 500 == 499)
            check(step);
    }
    // Then every row, one at a time from the first, as the window's close does.
    for (auto id : t.scan())
        t.remove(id);
    check(-1);
    EXPECT_EQ(mdbExport(p, "T").lines().size(), 1u);
}

// Keys that sort shortest last ("aab" before "ab"): deleting a leaf's last
// entry makes the one before it, a longer key, the leaf's last, and the node
// above, packed full by a rebuild, has no room to name it in place. The
// edit then falls back to a rebuild, which must still see the change to make.
TEST(Write, ANodeWithoutRoomForALongerLastEntryStillNamesItsLeavesLastEntries)
{
    const std::string p = tempDir() + "/longer.mdb";
    jet::Database::create(p, "");
    auto db = jet::Database::open(p, "");
    using T = jet::ColumnType;
    db.createTable({"T", {{"ID", T::Long, 0, true}, {"Name", T::Text, 255}}, {{"ByName", {"Name"}}}});
    auto t = db.table("T");
    // Lengths run from 2 to 231 characters, within the column's 255, and three copies of each make
    // 690 rows. Equal names mean that an entry must be found by its row as well as its key.
    std::vector<std::string> names;
    for (int n = 1; n <= 230; ++n)
        names.insert(names.end(), 3, std::string(std::size_t(n), 'a') + "b");
    std::mt19937 rng(1);
    std::shuffle(names.begin(), names.end(), rng);
    {
        // Groups the 690 inserts into one change, committed at the end. The block closes it before
        // the deletions, which are made one by one.
        jet::Database::Change change(db);
        for (const auto& n : names)
            t.insert({jet::Value::null(), jet::Value::text(n)});
        change.commit();
    }
    auto ids = t.scan();
    std::shuffle(ids.begin(), ids.end(), rng);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        t.remove(ids[i]);
        // The tree is checked after the first deletion, then after every tenth, and once more when
        // it is empty. The fuller comparison with the rows is made once, after 346 of the 690
        // deletions.
        if (i % 10 == 0 || i + 1 == ids.size()) {
            ASSERT_EQ(t.checkIndex(0), "") << "after " << i + 1 << " deletions";
        }
        if (i == ids.size() / 2) {
            ASSERT_EQ(indexProblems(t), "");
        }
    }
}

}  // namespace

namespace {

// Turns a file into one whose pages are encoded with a database key, as
// Jet does when a database is encrypted.
void encodePages(const std::string& path, uint32_t key)
{
    namespace fmt = jet::format;
    auto b = readFile(path);
    uint8_t mask[4];
    jet::put32(mask, fmt::kHeaderMaskKey);
    // RC4 is its own inverse, so this first pass uncovers the masked part of the header and the
    // same call after the key is stored covers it again. The key has to be written between the
    // two.
    jet::rc4Apply(mask, 4, b.data() + fmt::kHeaderMaskedStart, fmt::kHeaderMaskedSize);
    jet::put32(b.data() + fmt::kHeaderDatabaseKey, key);
    jet::rc4Apply(mask, 4, b.data() + fmt::kHeaderMaskedStart, fmt::kHeaderMaskedSize);
    // Page 0 is left out because it holds the header with the key, which must be readable before
    // any page can be decoded.
    for (std::size_t p = 1; (p + 1) * fmt::kPageSize <= b.size(); ++p) {
        uint8_t k[4];
        // The page number is mixed into the key, so equal pages do not encode alike: with
        // 0x5a17c3e9, page 1 uses 0x5a17c3e8 and page 2 uses 0x5a17c3eb.
        jet::put32(k, key ^ uint32_t(p));
        jet::rc4Apply(k, 4, b.data() + p * fmt::kPageSize, fmt::kPageSize);
    }
    writeFile(path, b);
}

TEST(Write, AFileWithEncodedPagesReadsAndWrites)
{
    REQUIRE_FIXTURES();
    Copy c("delColTestV2000.mdb");
    // Read before the pages are encoded. Afterwards a new handle is opened, because c.db was
    // opened when the header held the earlier key.
    Rows before = engineRows(c.db.table("Table1"));
    encodePages(c.path, 0x5a17c3e9u);
    auto db = jet::Database::open(c.path, "");
    auto t = db.table("Table1");
    EXPECT_EQ(engineRows(t), before);
    t.insert(parse(t, {"77", "78", "written", "encoded"}));
    // One row is added and one removed, so the size must equal the original while the content
    // differs.
    t.remove(t.scan().front());
    auto after = engineRows(t);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(mdbRows(c.path, "Table1"), after);  // mdbtools decodes such pages too
    auto plain = readFile(c.path);
    EXPECT_EQ(std::search(plain.begin(), plain.end(), std::begin("written") , std::end("written") - 1), plain.end());
}

}  // namespace
