// Text index keys in the General sort order: every key that another writer
// stored in general_keys.mdb is the key the engine makes for its row; the
// order the keys give is Access's; and rows with such keys go in, change and
// go out of copies of the fixture (and of a new database with a Chinese
// table name) leaving sound indexes and rows that mdbtools reads.

#include "Format.h"
#include "GeneralSortOrder.h"
#include "Index.h"
#include "Support.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace jettest;

namespace {

const std::string kKeys = "general_keys.mdb";

#define REQUIRE_FIXTURE(name)                                          \
    if (!std::filesystem::exists(fixture(name)))                      \
        GTEST_SKIP() << "fixture " << name << " is missing from " << testfixtures::folder()

bool isText(const jet::Column& c) { return c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Memo; }

jet::Column textColumn(uint16_t sortOrder = jet::kGeneralSortOrder)
{
    jet::Column c;
    c.name = "t";
    c.type = jet::ColumnType::Text;
    c.length = 510;
    c.sortOrder = sortOrder;
    return c;
}

jet::Bytes key(const std::string& text, bool ascending = true)
{
    jet::Bytes out;
    jet::appendIndexKey(out, textColumn(), ascending, jet::Value::text(text));
    return out;
}

std::string hex(const jet::Bytes& b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
        s += ' ';
    }
    return s;
}

// Every text value of the fixture's user tables.
std::vector<std::string> fixtureTexts(const jet::Database& db)
{
    std::vector<std::string> out;
    for (const auto& name : db.tableNames()) {
        auto t = db.table(name);
        t.forEachRow([&](jet::RowId, const std::vector<jet::Value>& values) {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (isText(t.columns()[i]) && !values[i].isNull())
                    out.push_back(values[i].asText());
        });
    }
    return out;
}

TEST(GeneralKeys, EveryStoredKeyIsTheKeyTheEngineMakesForItsRow)
{
    REQUIRE_FIXTURE(kKeys);
    auto db = jet::Database::open(fixture(kKeys), "", jet::OpenMode::ReadOnly);
    std::size_t compared = 0, textKeys = 0, wrong = 0;
    for (const auto& name : db.allTableNames()) {
        auto t = db.table(name);
        const auto& def = t.definition();
        std::map<uint32_t, std::vector<jet::Value>> rows;
        t.forEachRow([&](jet::RowId id, const std::vector<jet::Value>& v) { rows[id.pointer()] = v; });
        for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
            bool text = false;
            for (const auto& ic : def.realIndexes[i].columns)
                for (const auto& c : def.columns)
                    text = text || (c.number == ic.columnNumber && isText(c));
            auto entries = t.indexEntries(i);
            EXPECT_EQ(entries.size(), rows.size()) << name << " index " << i;
            for (const auto& e : entries) {
                auto row = rows.find(e.row.pointer());
                ASSERT_NE(row, rows.end()) << name << " index " << i << " names a row that is not there";
                const jet::Bytes ours = t.indexKey(i, row->second);
                ++compared;
                textKeys += text;
                if (ours == e.key)
                    continue;
                if (++wrong <= 10) {
                    std::string values;
                    for (const auto& v : row->second)
                        values += (v.isNull() ? "NULL" : v.toText()) + " | ";
                    ADD_FAILURE() << name << " index " << i << ", row " << values << "\n stored " << hex(e.key)
                                  << "\n ours   " << hex(ours);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << compared << " keys";
    // The fixture's text keys: t and u of `keys`, 名称, name, and the catalog's names.
    EXPECT_GE(textKeys, 3214u * 2 + 200 + 1000);
    RecordProperty("keys_compared", int(compared));
    RecordProperty("text_keys_compared", int(textKeys));
}

// A descending index holds the ascending key's bytes inverted: the same
// values in reverse order, ties kept.
TEST(GeneralKeys, DescendingKeysSortTheFixturesTextsInReverse)
{
    REQUIRE_FIXTURE(kKeys);
    auto db = jet::Database::open(fixture(kKeys), "", jet::OpenMode::ReadOnly);
    std::vector<std::pair<jet::Bytes, jet::Bytes>> keys;
    for (const auto& s : fixtureTexts(db))
        keys.emplace_back(key(s, true), key(s, false));
    ASSERT_GT(keys.size(), 4000u);
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto& [a, da] = keys[i - 1];
        const auto& [b, db2] = keys[i];
        ASSERT_EQ(da[0], 0x80);
        ASSERT_EQ(da.back(), 0x00);
        if (a == b)
            ASSERT_EQ(da, db2);
        else
            ASSERT_GT(da, db2) << hex(a) << "\n" << hex(b);
    }
}

// What Access's General order tells apart and what it holds equal, which
// is also what a unique index refuses as a duplicate.
TEST(GeneralKeys, OrderAsAccessSortsText)
{
    const std::string x255(255, 'x');
    struct Case {
        std::string a, b;
        char relation;  // '<' or '='
    } cases[] = {
        {"a", "A", '='},                      // letter case is not told apart
        {"abc", "abc   ", '='},               // nor trailing blanks
        {x255 + "a", x255 + "b", '='},        // only the first 255 characters count
        {"Strasse", "Stra\u00dfe", '='},      // ß sorts as ss
        {"\uff21\uff22", "AB", '='},          // fullwidth letters are letters
        {"coop", "co-op", '<'},               // the hyphen counts after the letters
        {"co-op", "cop", '<'},
        {"OBrien", "O'Brien", '<'},           // so does the apostrophe
        {"O'Brien", "OBriens", '<'},
        {"ab", "a\x01" "b", '<'},                // and control characters
        {"a\x01" "b", "abc", '<'},
        {"a b", "a\tb", '<'},                 // a tab is a blank, after the space
        {"a\tb", "ab", '<'},
        {"e", "\u00e9", '<'},                 // an accent counts after the letters
        {"\u00e9", "f", '<'},
        {"resume", "r\u00e9sum\u00e9", '<'},
        {"r\u00e9sum\u00e9", "resumes", '<'},
        {"e\u0301", "\u00e9", '='},           // a combining accent makes the accented letter
        {"10", "9", '<'},                     // digits as text
        {"9", "a", '<'},
        {"\u4e00", "\u4e01", '<'},            // 一 before 丁
        {"\u5317\u4eac", "\u5317\u4eac\u5e02", '<'},  // 北京 before 北京市
        {"\u30ab", "\u30ac", '<'},            // カ before ガ
        {"a", "a\U00020000", '<'},
        {"\U00020000", "\U00020001", '<'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " " + c.relation + " " + c.b);
        const jet::Bytes ka = key(c.a), kb = key(c.b);
        if (c.relation == '=')
            EXPECT_EQ(hex(ka), hex(kb));
        else
            EXPECT_LT(ka, kb) << hex(ka) << "\n" << hex(kb);
    }
}

// Combinations the fixture lacks, laid out by hand from the format's rules:
// an unprintable character's position counts the extra bytes before it, less
// the opening byte of a combining mark that has no letter before it; after
// kana flags comes FF when unprintable codes follow.
TEST(GeneralKeys, RareCombinationsAsTheFormatLaysThemOut)
{
    struct Case {
        std::string text;
        bool ascending;
        std::string key;
    } cases[] = {
        // Ǆ: two first-pass bytes, two extra bytes; the hyphen's position is 2.
        {"\u01c4-a", true, "7F 4F 78 4A 01 02 14 01 01 01 80 0F 06 82 00 "},
        // A combining acute alone opens the extra bytes; the hyphen's position is 0.
        {"\u0301-", true, "7F 01 0C 01 01 01 80 07 06 82 00 "},
        // ァ's kana flag 2, packed as A0, then the kana end, FF, the hyphen.
        {"\u30a1-", true, "7F 7F 02 01 01 01 A0 FF 02 80 FF 80 FF 01 80 0B 06 82 00 "},
        // カ's flag 3 at the end is left out; the kana end stays.
        {"\u30ab", true, "7F 7F 0A 01 01 01 FF 02 80 FF 80 00 "},
        // U+20000: both halves computed, each with the extra byte 3F.
        {"\U00020000", true, "7F B0 42 B4 F8 01 3F 3F 00 "},
        // Descending: inverted, with an inverted 00 before the end.
        {"a", false, "80 B5 FE FF 00 "},
        {"", true, "7F 01 00 "},
        {"   ", false, "80 FE FF 00 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(key(c.text, c.ascending)), c.key);
    }
}

TEST(GeneralKeys, TextInAnotherSortOrderIsRefusedAndNullNeedsNone)
{
    jet::Bytes out;
    EXPECT_THROW(jet::appendIndexKey(out, textColumn(2052), true, jet::Value::text("\u5317\u4eac")),
                 jet::UnsupportedError);
    jet::Bytes null;
    jet::appendIndexKey(null, textColumn(2052), true, jet::Value::null());
    EXPECT_EQ(null, jet::Bytes{0x00});
    // Some writers leave the sort order 0; they mean General.
    jet::Bytes zero;
    jet::appendIndexKey(zero, textColumn(0), true, jet::Value::text("a-b"));
    EXPECT_EQ(zero, key("a-b"));
}

// Values with every kind of key part: accents, combining marks, kana,
// unprintable characters, surrogate pairs, Chinese, long and blank-ended.
std::vector<std::string> awkwardTexts()
{
    return {
        "\u5317\u4eac",                   // 北京
        "\u5317\u4eac\u5e02\u6d77\u6dc0\u533a",
        "\u00dcn\u00efc\u00f6d\u00e9",
        "co-op", "O'Brien", "it's-a-deal", "tab\there", "line\r\nbreak, \"quoted\"", "a\x01" "b",
        "\u30ab\u30bf\u30ab\u30ca", "\u3072\u3089\u304c\u306a\u30fc",
        "e\u0301t\u00e9", "\u0301x",
        "\U00020000\u4e2d", "a\U0001F600b",
        "Stra\u00dfe", "\uff21\uff22\uff23", "\u0391\u03b8\u03ae\u03bd\u03b1", "\u041c\u043e\u0441\u043a\u0432\u0430",
        "\u20ac 12.50", "trailing   ",
    };
}

std::vector<jet::Value> keysRow(int32_t id, const std::string& t, const std::optional<std::string>& u)
{
    return {jet::Value::longInt(id), jet::Value::text(t), u ? jet::Value::text(*u) : jet::Value::null()};
}

// Text cut to the 255 characters a Text column holds.
std::string fitting(const std::string& s)
{
    std::u16string u = jet::utf8ToUtf16(s);
    if (u.size() > 255)
        u.resize(255);
    return jet::utf16ToUtf8(u);
}

// The indexes are sound and hold the keys of the rows; unless `indexesOnly`,
// mdbtools reads the rows the engine reads.
void expectSoundAndReadable(const jet::Database& db, const std::string& path, const std::string& name,
                            bool indexesOnly = false)
{
    SCOPED_TRACE(name);
    auto t = db.table(name);
    for (std::size_t i = 0; i < t.definition().realIndexes.size(); ++i)
        EXPECT_EQ(t.checkIndex(i), "") << "index " << i;
    expectIndexesMatchRows(t);
    if (indexesOnly)
        return;
    Rows ours = engineRows(t);
    for (auto& r : ours)
        for (auto& f : r)
            f = f.empty() ? "NULL" : asMdbtoolsShowsIt(f);  // mdbtools shows an empty text as NULL
    std::sort(ours.begin(), ours.end());
    const Rows theirs = mdbRows(path, name);
    EXPECT_EQ(theirs.size(), ours.size());
    EXPECT_EQ(t.rowCount(), ours.size());
    auto joined = [](const std::vector<std::string>& r) {
        std::string s;
        for (const auto& f : r)
            s += "[" + f + "]";
        return s;
    };
    const auto [mine, other] = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    if (mine != ours.end() || other != theirs.end())
        ADD_FAILURE() << "rows differ from\n engine   " << (mine != ours.end() ? joined(*mine) : "(end)")
                      << "\n mdbtools " << (other != theirs.end() ? joined(*other) : "(end)");
}

TEST(GeneralKeys, InsertsUpdatesAndDeletesOfEveryKindOfKeyKeepIndexesSound)
{
    REQUIRE_FIXTURE(kKeys);
    const std::string path = copyOf(fixture(kKeys));
    auto db = jet::Database::open(path, "");
    const auto texts = awkwardTexts();
    std::string mixed;
    for (int k = 0; k < 60; ++k)
        mixed += "\u4e2d-\u00e9'\u30ab\t";
    mixed = fitting(mixed);  // exactly as long as a key may be

    auto keys = db.table("keys");
    int32_t id = 100000;
    for (const auto& s : texts)
        keys.insert(keysRow(++id, s, "new " + s));
    keys.insert(keysRow(++id, mixed, "\u6df7\u5408"));

    // The unique index holds texts that differ only where the order does not look as one.
    auto before = readFile(path);
    for (const char* dup : {"NEW \u5317\u4eac", "new \u5317\u4eac  ", "new \uff23o-op"}) {
        SCOPED_TRACE(dup);
        EXPECT_THROW(keys.insert(keysRow(++id, "dup", dup)), jet::InvalidValueError);
    }
    EXPECT_EQ(readFile(path), before);

    auto ids = keys.scan();
    for (std::size_t k = 0; k < ids.size(); k += 97) {
        auto v = keys.read(ids[k]);
        const std::string& s = texts[k % texts.size()];
        v[1] = k % 2 ? jet::Value::null() : jet::Value::text(fitting(s + v[1].toText()));
        v[2] = jet::Value::text("changed " + std::to_string(k) + " " + s);
        keys.update(ids[k], v);
    }
    for (std::size_t k = 3; k < ids.size(); k += 7)
        keys.remove(ids[k]);

    auto sales = db.table("\u9500\u552e\u8bb0\u5f55");
    auto salesIds = sales.scan();
    for (std::size_t k = 0; k < salesIds.size(); k += 3)
        sales.remove(salesIds[k]);
    for (std::size_t k = 1; k < salesIds.size(); k += 6) {  // rows that stay
        auto v = sales.read(salesIds[k]);
        v[1] = jet::Value::text(texts[k % texts.size()]);
        sales.update(salesIds[k], v);
    }
    for (const auto& s : texts)
        sales.insert({jet::Value::longInt(++id), jet::Value::text(s)});

    auto deleted = db.table("deleted_cjk");
    for (int32_t even = 2; even <= 400; even += 2)
        deleted.insert({jet::Value::longInt(even), jet::Value::text(texts[std::size_t(even) % texts.size()] + "\u53f7")});

    for (const char* name : {"keys", "\u9500\u552e\u8bb0\u5f55", "deleted_cjk"})
        expectSoundAndReadable(db, path, name);
    expectSoundAndReadable(db, path, "MSysObjects", true);
}

TEST(GeneralKeys, ATableWithAChineseNameIsCreatedAndItsNameTaken)
{
    const std::string path = tempDir() + "/chinese.mdb";
    jet::Database::create(path, "");
    auto db = jet::Database::open(path, "");
    using T = jet::ColumnType;
    const std::string name = "\u9500\u552e\u8bb0\u5f55";  // 销售记录
    db.createTable({name,
                    {{"\u7f16\u53f7", T::Long, 0, true}, {"\u540d\u79f0", T::Text, 100}, {"\u5907\u6ce8", T::Memo}},
                    {{"PrimaryKey", {"\u7f16\u53f7"}, true, true}, {"\u6309\u540d\u79f0", {"\u540d\u79f0"}, false, true}}});
    db.createTable({"O'Brien-\u00e9\u00e8", {{"x", T::Text, 10}}, {{"ByX", {"x"}}}});
    auto t = db.table(name);
    for (const auto& s : awkwardTexts())
        t.insert({jet::Value::null(), jet::Value::text(s), jet::Value::text(s + s)});
    EXPECT_THROW(t.insert({jet::Value::null(), jet::Value::text("\u5317\u4eac"), jet::Value::null()}),
                 jet::InvalidValueError);

    auto listed = run("mdb-tables -1 " + shellQuote(path) + " 2>/dev/null");
    EXPECT_EQ(listed.out, name + "\nO'Brien-\u00e9\u00e8\n");
    for (const std::string& n : {name, std::string("O'Brien-\u00e9\u00e8")})
        expectSoundAndReadable(db, path, n);
    expectSoundAndReadable(db, path, "MSysObjects", true);

    // The catalog's name index holds these as names already there.
    auto before = readFile(path);
    for (const std::string& taken : {name, std::string("o'brien-\u00e9\u00e8"), std::string("O'Brien-\u00e9\u00e8  "),
                                    std::string("\uff2f'Brien-\u00e9\u00e8"), std::string("msysobjects")}) {
        SCOPED_TRACE(taken);
        try {
            db.createTable({taken, {{"x", T::Long}}, {}});
            ADD_FAILURE() << "created";
        } catch (const jet::InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), "Table '" + taken + "' already exists.");
        }
    }
    EXPECT_EQ(readFile(path), before);
    // Where the order does look, names differ.
    db.createTable({"OBrien-\u00e9\u00e8", {{"x", T::Long}}, {}});
    db.createTable({"O'Brien-ee", {{"x", T::Long}}, {}});
    EXPECT_EQ(db.tableNames().size(), 4u);
    expectSoundAndReadable(db, path, "MSysObjects", true);
}

// A descending index (its column's order byte 00, as Access writes it) gets
// inverted keys, so its entries run from the last text to the first.
TEST(GeneralKeys, ADescendingTextIndexHoldsItsRowsInReverseOrder)
{
    const std::string path = tempDir() + "/descending.mdb";
    jet::Database::create(path, "");
    std::size_t orderByte = 0;
    {
        auto db = jet::Database::open(path, "");
        db.createTable({"T", {{"ID", jet::ColumnType::Long}, {"Name", jet::ColumnType::Text, 100}}, {{"ByName", {"Name"}}}});
        auto created = db.table("T");
        const auto& def = created.definition();
        ASSERT_EQ(def.pages.size(), 1u);
        ASSERT_EQ(def.realIndexes.size(), 1u);
        orderByte = def.page * jet::format::kPageSize + def.realIndexes[0].defOffset + 6;
    }
    auto bytes = readFile(path);
    ASSERT_EQ(bytes[orderByte], 0x01);
    bytes[orderByte] = 0x00;
    writeFile(path, bytes);

    auto db = jet::Database::open(path, "");
    auto t = db.table("T");
    ASSERT_FALSE(t.definition().realIndexes[0].columns[0].ascending);
    int32_t id = 0;
    for (const auto& s : awkwardTexts())
        t.insert({jet::Value::longInt(++id), jet::Value::text(s)});
    t.insert({jet::Value::longInt(++id), jet::Value::null()});
    t.remove(t.scan()[3]);
    expectSoundAndReadable(db, path, "T");

    std::map<uint32_t, std::string> names;
    t.forEachRow([&](jet::RowId r, const std::vector<jet::Value>& v) { names[r.pointer()] = v[1].isNull() ? "" : v[1].asText(); });
    auto entries = t.indexEntries(0);
    ASSERT_EQ(entries.size(), names.size());
    EXPECT_EQ(entries.back().key, jet::Bytes{0xff});  // NULL sorts last
    for (std::size_t i = 1; i + 1 < entries.size(); ++i)
        EXPECT_GE(key(names[entries[i - 1].row.pointer()]), key(names[entries[i].row.pointer()]));
}

}  // namespace
