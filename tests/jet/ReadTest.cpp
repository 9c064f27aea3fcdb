/*
 * Checks the read side of the engine against fixture files: opening and refusing files, finding
 * tables and columns, reading typed rows, and turning values to text and back. Most tests open a
 * database, take a table from it, get row ids from scan() and pass these to read(). Errors are
 * checked by type and, for most, by exact message, so rewording a message in the engine breaks
 * tests here. Tests that change a file or its permissions work on a copy in a temporary folder, so
 * the fixtures stay as they are.
 */
#include "Support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace jettest;

namespace {

TEST(Open, RefusesMissingFilesWrongPasswordsAndOtherFormats)
{
    REQUIRE_FIXTURES();
    const std::string missing = tempDir() + "/nothing.mdb";
    try {
        jet::Database::open(missing, "");
        FAIL();
    } catch (const jet::FileNotFoundError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not find file '" + missing + "'.");
    }
    // Near misses of "password": another case, nothing at all, and a trailing blank. The
    // comparison must neither fold case nor trim.
    for (const char* wrong : {"Password", "", "password "}) {
        SCOPED_TRACE(wrong);
        try {
            jet::Database::open(fixture("V2000_with-password.mdb"), wrong);
            FAIL();
        } catch (const jet::PasswordError& e) {
            EXPECT_STREQ(e.what(), "Not a valid password.");
        }
    }
    EXPECT_NO_THROW(jet::Database::open(fixture("V2000_with-password.mdb"), "password", jet::OpenMode::ReadOnly));
    // A file without a password opens with any password.
    EXPECT_NO_THROW(jet::Database::open(fixture("V2003_no-password.mdb"), "whatever", jet::OpenMode::ReadOnly));

    // Jet 3 and ACE files: same page 0 shape, another version byte or engine name.
    auto bytes = readFile(fixture("adox_jet4.mdb"));
    // Each case overwrites only the bytes of put, starting at offset at; the rest of the file
    // stays a valid Jet 4 database. A refusal therefore comes from those bytes alone.
    struct Case { const char* name; std::size_t at; std::string put; } cases[] = {
        {"jet3.mdb", 0x14, std::string(1, '\0')},
        {"ace.accdb", 0x14, std::string(1, '\x02')},
        {"ace-name.accdb", 0x04, "Standard ACE DB"},
        {"text.mdb", 0x00, "hello, world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one patch does not carry over into the next.
        auto b = bytes;
        std::copy(c.put.begin(), c.put.end(), b.begin() + long(c.at));
        std::string p = tempDir() + "/" + c.name;
        writeFile(p, b);
        try {
            jet::Database::open(p, "");
            FAIL();
        } catch (const jet::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), "Unrecognized database format '" + p + "'.");
        }
    }
}

TEST(Open, AFileWithoutWritePermissionOpensReadOnlyWhateverItsFolder)
{
    REQUIRE_FIXTURES();
    std::string p = copyOf(fixture("V2003_no-password.mdb"));
    namespace fs = std::filesystem;
    // With no write bit for anyone, a ReadWrite open must still succeed but fall back to
    // read-only. The refusal comes later, at the first change.
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        auto db = jet::Database::open(p, "", jet::OpenMode::ReadWrite);
        EXPECT_TRUE(db.readOnly());
        auto t = db.table("Table1");
        try {
            // scan() has to work on the read-only table, since it supplies the id. Only remove()
            // is expected to throw.
            t.remove(t.scan().front());
            FAIL();
        } catch (const jet::ReadOnlyError& e) {
            EXPECT_STREQ(e.what(), "Cannot update. Database or object is read-only.");
        }
    }
    // The journal lives in the file itself, so a folder without write
    // permission keeps a writable file writable, and no file appears in it.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path folder = fs::path(p).parent_path();
    // Read and execute let the folder be listed and entered, but without write no file can be
    // created in it or removed from it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        auto db = jet::Database::open(p, "", jet::OpenMode::ReadWrite);
        EXPECT_FALSE(db.readOnly());
        auto t = db.table("Table1");
        const std::size_t before = t.scan().size();
        t.remove(t.scan().front());
        EXPECT_EQ(t.scan().size(), before - 1);
    }
    // copyOf puts each copy in a folder of its own, so the database is the one entry expected. A
    // second entry would be a side file left by the change above.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::permissions(folder, fs::perms::owner_all);
    // The file is writable again here, so readOnly() now reflects the requested mode and not the
    // permissions.
    EXPECT_TRUE(jet::Database::open(p, "", jet::OpenMode::ReadOnly).readOnly());
}

TEST(Catalog, FindsTablesWithoutRegardToCaseAndListsColumns)
{
    REQUIRE_FIXTURES();
    auto db = jet::Database::open(fixture("testV2000.mdb"), "", jet::OpenMode::ReadOnly);
    EXPECT_EQ(db.tableNames(), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
    // The lookup ignores case, but name() must give the spelling stored in the catalog, not the
    // one asked for.
    auto t = db.table("tABLE1");
    EXPECT_EQ(t.name(), "Table1");
    std::vector<std::pair<std::string, jet::ColumnType>> cols;
    for (const auto& c : t.columns())
        cols.emplace_back(c.name, c.type);
    using T = jet::ColumnType;
    EXPECT_EQ(cols, (std::vector<std::pair<std::string, jet::ColumnType>>{
                        {"A", T::Text}, {"B", T::Text}, {"C", T::Byte}, {"D", T::Integer}, {"E", T::Long},
                        {"F", T::Double}, {"G", T::DateTime}, {"H", T::Currency}, {"I", T::Boolean}}));
    // Indexes count from 0, so F, the sixth column, is 5. An unknown name gives -1 here, while an
    // unknown table throws.
    EXPECT_EQ(t.columnIndex("f"), 5);
    EXPECT_EQ(t.columnIndex("nope"), -1);
    try {
        db.table("NoSuchTable");
        FAIL();
    } catch (const jet::NotFoundError&) {
    }
}

TEST(Rows, TypedValuesAndTheirText)
{
    REQUIRE_FIXTURES();
    auto db = jet::Database::open(fixture("testV2000.mdb"), "", jet::OpenMode::ReadOnly);
    auto t = db.table("Table1");
    auto ids = t.scan();
    ASSERT_EQ(ids.size(), 2u);
    auto v = t.read(ids[0]);
    EXPECT_EQ(v[0], jet::Value::text("abcdefg"));
    EXPECT_EQ(v[2], jet::Value::byte(2));
    EXPECT_EQ(v[3], jet::Value::integer(222));
    EXPECT_EQ(v[4], jet::Value::longInt(333333333));
    EXPECT_EQ(v[5], jet::Value::real(444.555));
    EXPECT_EQ(v[6].toText(), "1974-09-21 00:00:00");
    // Currency counts ten-thousandths: 35000 is 3.5, and its text shows all four decimals.
    EXPECT_EQ(v[7], jet::Value::currency(jet::Currency{35000}));
    EXPECT_EQ(v[7].toText(), "3.5000");
    EXPECT_EQ(v[8], jet::Value::boolean(true));
    EXPECT_EQ(v[8].toText(), "1");
    EXPECT_EQ(t.read(ids[1])[8], jet::Value::boolean(false));
}

TEST(Rows, OverflowRowsComeInTableScanOrder)
{
    REQUIRE_FIXTURES();
    auto db = jet::Database::open(fixture("overflowTestV2000.mdb"), "", jet::OpenMode::ReadOnly);
    auto t = db.table("Table1");
    auto ids = t.scan();
    ASSERT_EQ(ids.size(), 7u);
    // The cell texts name their own row, so position 2 in the scan must hold row 3 and position 4
    // row 5. A scan that listed moved rows where their data lies could put them elsewhere.
    EXPECT_EQ(t.read(ids[2])[1].toText(), "row3col3");
    EXPECT_EQ(t.read(ids[2])[7].toText(), "row3col9");
    EXPECT_EQ(t.read(ids[4])[1].toText(), "row5col2");
}

TEST(Rows, AMissingRowIdGivesAClearError)
{
    REQUIRE_FIXTURES();
    auto db = jet::Database::open(fixture("delTestV2000.mdb"), "", jet::OpenMode::ReadOnly);
    auto t = db.table("Table");
    auto ids = t.scan();
    ASSERT_EQ(ids.size(), 2u);
    // Three ways to miss: a slot number the data page does not have, a row on page 1, which holds
    // no table rows, and a very high page number. All must end in the same error, not in a read of
    // stray bytes.
    for (jet::RowId bad : {jet::RowId{ids[0].page, 200}, jet::RowId{1, 0}, jet::RowId{999999, 0}}) {
        try {
            t.read(bad);
            FAIL();
        } catch (const jet::RowNotFoundError& e) {
            EXPECT_STREQ(e.what(), "Row handle referred to a deleted row or a row marked for deletion.");
        }
    }
}

TEST(Values, TextFormsAndParsing)
{
    using T = jet::ColumnType;
    // Text goes in and the canonical text comes back. The limits are deliberate: -2147483648 is
    // the lowest 32-bit integer, and 922337203685477.5807 is 2^63-1 ten-thousandths, which a
    // detour through double would round. Currency is padded to four decimals, while Decimal keeps
    // the scale it was given, so -123.450 keeps its last zero.
    struct Case { T type; std::string text; std::string back; } cases[] = {
        {T::Long, "-2147483648", "-2147483648"},
        {T::Byte, "255", "255"},
        {T::Currency, "-12.5", "-12.5000"},
        {T::Currency, "922337203685477.5807", "922337203685477.5807"},
        {T::Double, "0.1", "0.1"},
        {T::Single, "0.1", "0.1"},
        {T::DateTime, "1899-12-29 06:00:00", "1899-12-29 06:00:00"},
        {T::DateTime, "2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        {T::Guid, "{8F096CA0-FC16-4288-801E-119F26C0B6FC}", "{8F096CA0-FC16-4288-801E-119F26C0B6FC}"},
        {T::Binary, "00FF10", "00FF10"},
        {T::Decimal, "-123.450", "-123.450"},
        {T::Boolean, "true", "1"},
        {T::Text, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jet::valueFromText(c.type, c.text).toText(), c.back);
    }
    // Empty text means NULL for a number, whereas the last case above keeps it as an empty Text
    // value.
    EXPECT_TRUE(jet::valueFromText(T::Long, "").isNull());
    EXPECT_THROW(jet::valueFromText(T::Byte, "256"), jet::InvalidValueError);
    EXPECT_THROW(jet::valueFromText(T::Integer, "12x"), jet::InvalidValueError);
    EXPECT_THROW(jet::valueFromText(T::DateTime, "2024-13-01"), jet::InvalidValueError);
    EXPECT_THROW(jet::valueFromText(T::Single, "1e300"), jet::InvalidValueError);  // no float holds it
    // The largest float is about 3.4e38, so this lies just outside the range on the negative side.
    EXPECT_THROW(jet::valueFromText(T::Single, "-1e39"), jet::InvalidValueError);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is day -1,
    // 1899-12-29, plus 0.25 of a day, 06:00.
    EXPECT_EQ(jet::formatDateTime(jet::DateTime{-1.25}), "1899-12-29 06:00:00");
    // This is 0.4 seconds before day 2. Rounding to the nearest second must carry into the date,
    // or the result would be an impossible 24:00:00 or a second too early.
    EXPECT_EQ(jet::formatDateTime(jet::DateTime{2.0 - 0.4 / 86400.0}), "1900-01-01 00:00:00");
}

}  // namespace
