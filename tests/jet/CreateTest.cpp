// New databases: what the provider writes into an empty one, a password as
// Jet stores it, user tables of every column type, and the default data.mdb.

#include "Format.h"
#include "Rc4.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

using namespace jettest;
namespace fmt = jet::format;

namespace {

// Database::create refuses a path that already holds a file, and the password test calls this
// twice, so tempDir() has to give a new directory on each call.
std::string newDatabase(const std::string& password)
{
    std::string p = tempDir() + "/new.mdb";
    jet::Database::create(p, password);
    return p;
}

// Values are matched to column names by position, so a skipped column drops out of each row. A
// null and an empty text both become "" here and compare as equal.
std::vector<std::vector<std::string>> rowsWithout(const jet::Table& t, std::vector<std::string> skip)
{
    std::vector<std::vector<std::string>> out;
    t.forEachRow([&](jet::RowId, const std::vector<jet::Value>& v) {
        std::vector<std::string> r;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::find(skip.begin(), skip.end(), t.columns()[i].name) == skip.end())
                r.push_back(v[i].toText());
        out.push_back(r);
    });
    // Sorted by content, so two tables with the same rows match even when the rows lie in a
    // different order on their pages.
    std::sort(out.begin(), out.end());
    return out;
}

// Flattens a definition into one string, so that a single comparison covers columns and indexes
// and a failure prints both sides. A variable-length column gets 0 in place of its offset. An
// index on column 0 ascending and column 2 descending with flags 1 reads "[0+2- flags 1] ". The
// order of columns and indexes counts.
std::string describe(const jet::TableDef& d)
{
    std::string s;
    for (const auto& c : d.columns)
        s += c.name + ":" + std::to_string(int(c.type)) + ":" + std::to_string(c.length) + ":" +
             std::to_string(c.flags) + ":" + std::to_string(c.isFixed() ? c.fixedOffset : 0) + " ";
    for (const auto& r : d.realIndexes) {
        s += "[";
        for (const auto& ic : r.columns)
            s += std::to_string(ic.columnNumber) + (ic.ascending ? "+" : "-");
        s += " flags " + std::to_string(r.flags) + "] ";
    }
    for (const auto& l : d.logicalIndexes)
        s += l.name + ":" + std::to_string(l.realIndex) + ":" + std::to_string(l.type) + " ";
    return s;
}

TEST(Create, HoldsWhatTheProviderWritesIntoAnEmptyDatabase)
{
    REQUIRE_FIXTURES();
    auto ours = jet::Database::open(newDatabase(""), "", jet::OpenMode::ReadOnly);
    auto theirs = jet::Database::open(fixture("adox_jet4.mdb"), "", jet::OpenMode::ReadOnly);
    EXPECT_EQ(ours.allTableNames(), theirs.allTableNames());
    // The tables compared above are system tables; tableNames() leaves those out, so a new
    // database has none to show.
    EXPECT_TRUE(ours.tableNames().empty());
    for (const auto& name : theirs.allTableNames()) {
        SCOPED_TRACE(name);
        auto a = ours.table(name), b = theirs.table(name);
        EXPECT_EQ(describe(a.definition()), describe(b.definition()));
        // The two date columns record when each file was made, so they can't agree between a file
        // made now and a stored one.
        EXPECT_EQ(rowsWithout(a, {"DateCreate", "DateUpdate"}), rowsWithout(b, {"DateCreate", "DateUpdate"}));
        for (std::size_t i = 0; i < a.definition().realIndexes.size(); ++i) {
            auto ea = a.indexEntries(i), eb = b.indexEntries(i);
            // An assertion rather than an expectation: the loop below indexes both lists by the
            // same k. Only the key bytes are compared, not the rows the entries point to, since
            // the rows may lie elsewhere in the two files.
            ASSERT_EQ(ea.size(), eb.size());
            for (std::size_t k = 0; k < ea.size(); ++k)
                EXPECT_EQ(ea[k].key, eb[k].key);
        }
    }
}

TEST(Create, ReadsInMdbtoolsAndRefusesToReplaceAFile)
{
    std::string p = newDatabase("");
    auto r = run("mdb-tables -S -1 " + shellQuote(p));
    EXPECT_EQ(r.out, "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n");
    // One header line and eight rows.
    EXPECT_EQ(mdbExport(p, "MSysObjects").lines().size(), 9u);
    // The refusal must also leave the existing file alone, which the open that follows checks.
    EXPECT_THROW(jet::Database::create(p, ""), jet::IoError);
    EXPECT_NO_THROW(jet::Database::open(p, ""));
}

TEST(Create, StoresThePasswordAsJetDoes)
{
    REQUIRE_FIXTURES();
    // Decoded here from the raw bytes: the header mask, then the creation date's days.
    auto decode = [](const std::string& path) {
        auto b = readFile(path);
        uint8_t key[4];
        jet::put32(key, fmt::kHeaderMaskKey);
        // RC4 is its own inverse, so applying the same key again removes the mask. This changes
        // only the copy of the file in memory.
        jet::rc4Apply(key, 4, b.data() + fmt::kHeaderMaskedStart, fmt::kHeaderMaskedSize);
        double created;
        std::memcpy(&created, b.data() + fmt::kHeaderCreationDate, 8);
        uint8_t mask[4];
        // The date is a count of days with the time as its fraction; only the whole days enter the
        // mask. floor takes a negative date down, -1.25 to -2, where a plain cast would give -1.
        jet::put32(mask, uint32_t(int32_t(std::floor(created))));
        std::u16string pw;
        for (std::size_t i = 0; i < fmt::kHeaderPasswordSize; i += 2) {
            // Each character is two bytes, low byte first, and the four mask bytes repeat along
            // the field: the first character uses mask bytes 0 and 1, the second 2 and 3, the
            // third 0 and 1 again.
            char16_t c = char16_t((b[fmt::kHeaderPassword + i] ^ mask[i % 4]) |
                                  ((b[fmt::kHeaderPassword + i + 1] ^ mask[(i + 1) % 4]) << 8));
            // A zero character ends a password shorter than its field; one that fills the field
            // ends with the loop.
            if (!c) break;
            pw.push_back(c);
        }
        return pw;
    };
    // The decoder is tried first on a stored file whose password is known, so that the check on
    // our own file doesn't rest on the engine agreeing with itself.
    EXPECT_EQ(decode(fixture("V2000_with-password.mdb")), u"password");
    std::string p = newDatabase("953217");
    EXPECT_EQ(decode(p), u"953217");
    EXPECT_NO_THROW(jet::Database::open(p, "953217"));
    EXPECT_THROW(jet::Database::open(p, "953218"), jet::PasswordError);
    EXPECT_THROW(jet::Database::open(p, ""), jet::PasswordError);
    std::string cn = newDatabase("密码Ab");
    EXPECT_NO_THROW(jet::Database::open(cn, "密码Ab"));
    // Differs from the right password only in the case of one letter, so the comparison must be
    // case-sensitive.
    EXPECT_THROW(jet::Database::open(cn, "密码ab"), jet::PasswordError);
}

TEST(Create, UserTablesOfEveryColumnTypeRoundTrip)
{
    std::string p = newDatabase("pw");
    auto db = jet::Database::open(p, "pw");
    using T = jet::ColumnType;
    // The true after ID's length makes it an AutoNumber. In an index the first flag marks the
    // primary key and the second a unique one; ByWhen is neither, so it accepts repeated and null
    // dates.
    jet::TableSpec spec{"AllTypes",
                        {{"ID", T::Long, 0, true}, {"Flag", T::Boolean}, {"Small", T::Byte}, {"Int", T::Integer},
                         {"Money", T::Currency}, {"Float", T::Single}, {"Real", T::Double}, {"When", T::DateTime},
                         {"Bin", T::Binary, 16}, {"名称", T::Text, 20}, {"Blob", T::Ole}, {"Note", T::Memo},
                         {"Guid", T::Guid}},
                        {{"PrimaryKey", {"ID"}, true, true}, {"ByWhen", {"When"}}}};
    db.createTable(spec);
    EXPECT_EQ(db.tableNames(), std::vector<std::string>{"AllTypes"});
    auto t = db.table("AllTypes");
    std::string longMemo;
    // Comes to 19,890 characters: 3000 pieces of two Chinese characters and a space, plus 10,890
    // digits. That can't fit on one 4096-byte page, so the value must be stored over several.
    for (int i = 0; i < 3000; ++i) longMemo += "备注" + std::to_string(i) + " ";
    // The values sit at the edges of their types: the smallest 16-bit integer, the largest
    // currency amount (the 64-bit maximum divided by 10,000), and a time before 1899-12-30, the
    // zero day, which is stored as a negative number. ID is null in each row so that the engine
    // numbers it.
    std::vector<std::vector<std::string>> rows = {
        {"NULL", "1", "255", "-32768", "-12.3456", "1.5", "0.1", "2026-12-18 22:30:00", "00FF01", "中文 text", "0102", "short", "{8F096CA0-FC16-4288-801E-119F26C0B6FC}"},
        {"NULL", "0", "0", "7", "922337203685477.5807", "-0.25", "1e300", "1899-12-29 06:00:00", "", "", "", longMemo, "NULL"},
        {"NULL", "0", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", std::string(5000, 'm'), "NULL"},
    };
    std::vector<jet::RowId> ids;
    for (const auto& r : rows) {
        std::vector<jet::Value> v;
        for (std::size_t i = 0; i < r.size(); ++i)
            v.push_back(r[i] == "NULL" ? jet::Value::null() : jet::valueFromText(t.columns()[i].type, r[i]));
        ids.push_back(t.insert(v));
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        auto v = t.read(ids[k]);
        EXPECT_EQ(v[0], jet::Value::longInt(int32_t(k + 1)));  // AutoNumber
        for (std::size_t i = 1; i < v.size(); ++i) {
            // A null reads back as empty text, so this comparison can't tell a null from an empty
            // string.
            std::string want = rows[k][i] == "NULL" ? "" : rows[k][i];
            // Numbers are compared in the engine's own spelling, because the text given above,
            // such as 1e300, need not be the form toText() writes.
            if (t.columns()[i].type == T::Double && !want.empty()) want = jet::formatDouble(std::stod(want));
            if (t.columns()[i].type == T::Single && !want.empty()) want = jet::formatSingle(std::stof(want));
            if (t.columns()[i].type == T::Currency && !want.empty()) want = jet::valueFromText(T::Currency, want).toText();
            EXPECT_EQ(v[i].toText(), want) << t.columns()[i].name;
        }
    }
    EXPECT_EQ(t.read(ids[0])[12].toText(), "{8F096CA0-FC16-4288-801E-119F26C0B6FC}");
    // mdbtools reads the same text and numbers.
    const auto r = mdbExport(p, "AllTypes", {"-Q", "-0", "NULL"});
    ASSERT_EQ(r.status, 0) << r.errors;
    auto csv = r.lines();
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_EQ(csv[1][9].text, "中文 text");
    EXPECT_EQ(csv[2][11].text, longMemo);
    EXPECT_EQ(csv[3][11].text, std::string(5000, 'm'));
    EXPECT_EQ(csv[1][3].text, "-32768");
    // Indexes hold every row; deleting and updating keep them so.
    for (std::size_t i = 0; i < t.definition().realIndexes.size(); ++i)
        EXPECT_EQ(t.indexEntries(i).size(), 3u);
    t.remove(ids[1]);
    auto v = t.read(ids[2]);
    v[11] = jet::Value::text("now short");
    // Takes the memo from 5000 characters to nine, so the row must drop its separate long value.
    // The row keeps its RowId, as the read that follows relies on.
    t.update(ids[2], v);
    EXPECT_EQ(t.read(ids[2])[11].toText(), "now short");
    for (std::size_t i = 0; i < t.definition().realIndexes.size(); ++i)
        EXPECT_EQ(t.indexEntries(i).size(), 2u);
    // An update that gives the AutoNumber no value keeps it.
    auto u = t.read(ids[0]);
    u[0] = jet::Value::null();
    t.update(ids[0], u);
    EXPECT_EQ(t.read(ids[0])[0], jet::Value::longInt(1));
    // The next AutoNumber follows the highest one handed out.
    auto w = t.read(ids[0]);
    w[0] = jet::Value::null();
    w[1] = jet::Value::boolean(false);
    // Numbers 1 to 3 were handed out. Row 2 is gone, but its number isn't used again, so the new
    // row gets 4 and not 2 or 3.
    EXPECT_EQ(t.read(t.insert(w))[0], jet::Value::longInt(4));
}

TEST(Create, TheDefaultDataMdbRecipe)
{
    std::string p = tempDir() + "/data.mdb";
    // The tool takes the password from the environment, and the recipe supplies the tables and
    // rows.
    auto r = run("JET_PASSWORD=953217 " + std::string(JETTOOL_PATH) + " create " + shellQuote(p) + " " +
                 shellQuote(DATA_RECIPE));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(p)).out, "beizhu\nxiaoshou\n");
    auto schema = run("mdb-schema " + shellQuote(p) + " 2>/dev/null").out;
    EXPECT_NE(schema.find("[备注1]"), std::string::npos);
    EXPECT_NE(schema.find("CREATE TABLE [xiaoshou]"), std::string::npos);
    EXPECT_EQ(mdbExport(p, "beizhu").csv, "备注1,备注2\n\"简便的小票打印软件.\",\"谢谢惠顾，欢迎再次光临！\"\n");
    // The header line alone: the recipe creates this table without rows.
    EXPECT_EQ(mdbExport(p, "xiaoshou").lines().size(), 1u);
    EXPECT_THROW(jet::Database::open(p, "953218"), jet::PasswordError);
    auto db = jet::Database::open(p, "953217");
    EXPECT_EQ(db.table("beizhu").read(db.table("beizhu").scan().at(0))[0].toText(), "简便的小票打印软件.");
    // Never written over an existing file.
    r = run("JET_PASSWORD=953217 " + std::string(JETTOOL_PATH) + " create " + shellQuote(p) + " " + shellQuote(DATA_RECIPE) + " 2>&1");
    EXPECT_NE(r.status, 0);
}

TEST(Create, ARecipeThatFailsLeavesNoDatabase)
{
    const std::string recipe = tempDir() + "/bad.recipe";
    // The first two fail while a column is read, on the recipe's second line counting from 1;
    // "12x" shows that a number followed by other characters is refused, not cut to 12. The third
    // gives two values to a table of one column.
    struct Case { std::string text, message; } cases[] = {
        {"table T\ncolumn Name Text 70000\n",
         "jettool: The column length '70000' is not understood (recipe line 2).\n"},
        {"table T\ncolumn Name Text 12x\n", "jettool: The column length '12x' is not understood (recipe line 2).\n"},
        {"table T\ncolumn ID Long\nrow 1 2\n", "jettool: A row of table 'T' in the recipe has 2 values.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(recipe, jet::Bytes(c.text.begin(), c.text.end()));
        const std::string p = tempDir() + "/made.mdb";
        // The empty JET_PASSWORD overrides a value set in the caller's environment, and 2>&1
        // brings the error message into r.out for the exact comparison.
        auto r = run("JET_PASSWORD= " + std::string(JETTOOL_PATH) + " create " + shellQuote(p) + " " +
                     shellQuote(recipe) + " 2>&1");
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, c.message);
        // access() fails when the file doesn't exist, so a nonzero result means no half-made
        // database was left behind.
        EXPECT_NE(::access(p.c_str(), F_OK), 0);
    }
    const std::string dir = tempDir();
    auto missing = run("JET_PASSWORD= " + std::string(JETTOOL_PATH) + " create " + shellQuote(dir + "/none.mdb") + " " +
                       shellQuote(dir + "/none.recipe") + " 2>&1");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(::access((dir + "/none.mdb").c_str(), F_OK), 0);
}

// A long value's pointer damaged to name another table's row: changing the
// row that holds it must not give up the other table's row.
TEST(Damaged, ALongValuePointingIntoAnotherTable)
{
    std::string p = newDatabase("");
    jet::RowId other;
    {
        // The inner block closes the database before its bytes are read and altered behind the
        // engine's back.
        auto db = jet::Database::open(p, "");
        db.createTable({"Notes", {{"Body", jet::ColumnType::Memo}}, {}});
        db.createTable({"Other", {{"Name", jet::ColumnType::Text, 50}}, {}});
        other = db.table("Other").insert({jet::Value::text("keep me")});
        db.table("Notes").insert({jet::Value::text(std::string(300, 'a'))});
    }
    auto bytes = readFile(p);
    // The memo's field: its length flagged as on one page, then its row pointer.
    uint8_t field[4];
    // The length is 302 for 300 letters: text that compresses is stored as one byte a character
    // after a two-byte marker. The flag shares the same four bytes, so the whole field serves as a
    // search pattern.
    jet::put32(field, 302 | fmt::kLongValueSinglePage);
    auto at = std::search(bytes.begin(), bytes.end(), field, field + 4);
    ASSERT_NE(at, bytes.end());
    jet::put32(&*at + 4, other.pointer());
    writeFile(p, bytes);

    auto db = jet::Database::open(p, "");
    auto notes = db.table("Notes");
    // Replacing the memo gives up the old value's storage, which the altered pointer now says is
    // the row in Other.
    notes.update(notes.scan().at(0), {jet::Value::text(std::string(300, 'b'))});
    EXPECT_EQ(notes.read(notes.scan().at(0))[0].asText(), std::string(300, 'b'));
    auto t = db.table("Other");
    ASSERT_EQ(t.scan().size(), 1u);
    EXPECT_EQ(t.read(other)[0].asText(), "keep me");
}

// A moved row's pointer damaged to name another table's row: the row is
// reported damaged, and deleting it leaves the other table's row alone.
TEST(Damaged, AMovedRowPointingIntoAnotherTable)
{
    std::string p = newDatabase("");
    jet::RowId moved, other;
    {
        auto db = jet::Database::open(p, "");
        db.createTable({"T", {{"Name", jet::ColumnType::Text, 255}}, {}});
        db.createTable({"Other", {{"Name", jet::ColumnType::Text, 50}}, {}});
        other = db.table("Other").insert({jet::Value::text("keep me")});
        auto t = db.table("T");
        moved = t.insert({jet::Value::text(std::string(20, 'a'))});
        // With the first row that makes 201 rows. At 20 bytes of text and a two-byte slot each
        // they need at least 4422 bytes, more than a 4096-byte page, so the first row's page is
        // full when it grows.
        for (int i = 0; i < 200; ++i)
            t.insert({jet::Value::text(std::string(20, 'a'))});
        t.update(moved, {jet::Value::text(std::string(255, 'b'))});  // no room left on its page
    }
    auto bytes = readFile(p);
    uint8_t* pg = bytes.data() + moved.page * fmt::kPageSize;
    // A row's slot holds its offset in the page together with flag bits. Once a row has moved, its
    // old place holds only a four-byte pointer to the new one, and the overflow flag says so.
    const uint16_t slot = jet::get16(pg + fmt::kDataRowTable + 2 * moved.row);
    ASSERT_TRUE(slot & fmt::kRowOverflow);
    jet::put32(pg + (slot & fmt::kRowOffsetMask), other.pointer());
    writeFile(p, bytes);

    auto db = jet::Database::open(p, "");
    auto t = db.table("T");
    EXPECT_THROW(t.read(moved), jet::DamagedError);
    // The removal must fail before it frees anything, or the row in Other would go with it.
    EXPECT_THROW(t.remove(moved), jet::DamagedError);
    auto o = db.table("Other");
    ASSERT_EQ(o.scan().size(), 1u);
    EXPECT_EQ(o.read(other)[0].asText(), "keep me");
}

TEST(Damaged, ALongValueChainThatLoops)
{
    std::string p = newDatabase("");
    {
        auto db = jet::Database::open(p, "");
        db.createTable({"Notes", {{"Body", jet::ColumnType::Memo}}, {}});
        auto t = db.table("Notes");
        // 20,000 characters need at least five pages of 4096 bytes, so the value has to be a
        // chain.
        t.insert({jet::Value::text(std::string(20000, 'z'))});
    }
    auto bytes = readFile(p);
    // The chain's first row is the one whose pointer names another
    // long-value page; point it back at itself.
    bool done = false;
    for (std::size_t page = 1; !done && (page + 1) * fmt::kPageSize <= bytes.size(); ++page) {
        uint8_t* pg = bytes.data() + page * fmt::kPageSize;
        if (pg[0] != fmt::kPageData || jet::get32(pg + fmt::kDataOwner) != fmt::kLongValueOwner)
            continue;
        for (std::size_t r = 0; r < jet::get16(pg + fmt::kDataRowCount) && !done; ++r) {
            std::size_t off = jet::get16(pg + fmt::kDataRowTable + 2 * r) & fmt::kRowOffsetMask;
            // A chained row starts with the pointer to the next one, and zero ends the chain, so a
            // nonzero value marks a row that has a successor.
            if (jet::get32(pg + off) != 0) {
                // A row pointer is the page number shifted left by eight bits with the row number
                // in the low byte: page 25, row 2 is 6402.
                jet::put32(pg + off, uint32_t(page << 8 | r));
                done = true;
            }
        }
    }
    ASSERT_TRUE(done);
    writeFile(p, bytes);
    auto db = jet::Database::open(p, "");
    auto t = db.table("Notes");
    // Caught by hand so that the message can be checked as well as the type. FAIL() is reached
    // only if the read returns normally.
    try {
        t.read(t.scan().at(0));
        FAIL();
    } catch (const jet::DamagedError& e) {
        EXPECT_STREQ(e.what(), "The database is damaged: a long value's page chain loops.");
    }
}

}  // namespace
