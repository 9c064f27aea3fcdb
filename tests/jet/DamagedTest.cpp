// Damaged files, made from good ones: each gives a clear error and none
// reads out of bounds, loops or crashes (the sanitizer build runs these too).

#include "FuzzOne.h"
#include "Format.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

using namespace jettest;
namespace fmt = jet::format;

namespace {

// Reads every table, row and index entry; an engine error is thrown on.
void readAllOrThrow(const std::string& path, const std::string& password)
{
    auto db = jet::Database::open(path, password, jet::OpenMode::ReadOnly);
    for (const auto& name : db.allTableNames()) {
        auto t = db.table(name);
        for (auto id : t.scan())
            t.read(id);
        for (std::size_t i = 0; i < t.definition().realIndexes.size(); ++i)
            t.indexEntries(i);
    }
}

// The same; returns the first engine error's message.
std::string readAll(const std::string& path, const std::string& password = "")
{
    try {
        readAllOrThrow(path, password);
    } catch (const jet::Error& e) {
        return e.what();
    }
    return "";
}

struct Located {
    jet::TableDef def;
    jet::RowId row;
};

Located locate(const std::string& file, const std::string& table)
{
    auto db = jet::Database::open(file, "", jet::OpenMode::ReadOnly);
    auto t = db.table(table);
    return Located{t.definition(), t.scan().front()};
}

std::size_t rowStart(const jet::Bytes& file, jet::RowId id)
{
    std::size_t page = std::size_t(id.page) * fmt::kPageSize;
    return page + (jet::get16(file.data() + page + fmt::kDataRowTable + 2 * id.row) & fmt::kRowOffsetMask);
}

struct DamageCase {
    const char* name;
    const char* fixture;
    std::function<void(jet::Bytes&)> damage;
    const char* expected;  // start of the message
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, GivesAClearError)
{
    REQUIRE_FIXTURES();
    const auto& c = GetParam();
    auto bytes = readFile(fixture(c.fixture));
    c.damage(bytes);
    std::string path = tempDir() + "/damaged.mdb";
    writeFile(path, bytes);
    std::string message = readAll(path);
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
}

const std::string kTest = "testV2000.mdb";

// Where Table1's definition and first row lie in the fixture, found when a
// damage first needs it: the fixture is read only while a test runs.
const Located& table1()
{
    static const Located t1 = locate(fixture(kTest), "Table1");
    return t1;
}

std::vector<DamageCase> damageCases()
{
    return {
        {"TruncatedFile", "testV2000.mdb", [](jet::Bytes& b) { b.resize(fmt::kPageSize * 3 / 2); },
         "The database is damaged: "},
        {"TruncatedMidway", "testV2000.mdb", [](jet::Bytes& b) { b.resize(b.size() / 3); }, "The database is damaged: "},
        {"WrongSignature", "testV2000.mdb", [](jet::Bytes& b) { b[1] = 0x7f; }, "Unrecognized database format '"},
        {"PagePastTheEnd", "testV2000.mdb",
         [](jet::Bytes& b) {
             const Located& t1 = table1();
             // The table's usage map row pointer names a page far away.
             jet::put32(b.data() + t1.def.page * fmt::kPageSize + fmt::kTdefOwnedPages, 0x7fffff00u);
         },
         "The database is damaged: "},
        {"DefinitionPageCycle", "testV2000.mdb",
         [](jet::Bytes& b) {
             const Located& t1 = table1();
             jet::put32(b.data() + t1.def.page * fmt::kPageSize + fmt::kTdefNextPage, t1.def.page);
         },
         "The database is damaged: the definition pages of table"},
        {"RowOffsetPastItsPage", "testV2000.mdb",
         [](jet::Bytes& b) {
             const Located& t1 = table1();
             jet::put16(b.data() + t1.row.page * fmt::kPageSize + fmt::kDataRowTable + 2 * t1.row.row, 0x1ff0);
         },
         "The database is damaged: a row lies outside its page."},
        {"ColumnLengthPastItsRow", "testV2000.mdb",
         [](jet::Bytes& b) {
             const Located& t1 = table1();
             // The end-of-data offset of the first row, just before its
             // variable-column count and null mask, points past the row.
             std::size_t start = rowStart(b, t1.row);
             std::size_t page = std::size_t(t1.row.page) * fmt::kPageSize;
             std::size_t end = t1.row.row == 0 ? page + fmt::kPageSize
                                               : page + (jet::get16(b.data() + page + fmt::kDataRowTable + 2 * (t1.row.row - 1)) & fmt::kRowOffsetMask);
             std::size_t mask = (jet::get16(b.data() + start) + 7) / 8;
             jet::put16(b.data() + end - mask - 4, 0x0fff);
         },
         "The database is damaged: a column length runs past its row."},
        {"CatalogMissing", "testV2000.mdb", [](jet::Bytes& b) { b[fmt::kCatalogPage * fmt::kPageSize] = 0x01; },
         "The database is damaged: the catalog"},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What reading all of a file cut short ends in: nothing (the cut took only
// pages that nothing names), or the engine's error for a damaged or
// unrecognisable file. Any other outcome is returned as its message.
std::string cutFileProblem(const std::string& path, const std::string& password)
{
    try {
        readAllOrThrow(path, password);
    } catch (const jet::DamagedError&) {
        return "";
    } catch (const jet::FormatError&) {
        return "";
    } catch (const jet::Error& e) {
        return std::string("an error that does not say the file is damaged: ") + e.what();
    }
    return "";
}

// Every fixture, cut short after each of its pages.
class CutShort : public ::testing::TestWithParam<std::string> {};

TEST_P(CutShort, AtEveryPageTheFileStillOpensOrFailsCleanly)
{
    REQUIRE_FIXTURES();
    const std::string& name = GetParam();
    const std::string path = tempDir() + "/cut.mdb";
    const std::string password = name == "V2000_with-password.mdb" ? "password" : "";
    const auto bytes = readFile(fixture(name));
    ASSERT_FALSE(bytes.empty());
    writeFile(path, bytes);
    ASSERT_EQ(readAll(path, password), "") << "the whole file reads";
    // After each page, and part way into the next: from the end down, so
    // that each cut only shortens the file. A change, which costs far more
    // than a read, is tried on about 40 of the cuts, spread over the file.
    const std::size_t pageCount = (bytes.size() - 1) / fmt::kPageSize + 1;
    const std::size_t changeEvery = (pageCount + 39) / 40;
    for (std::size_t pages = pageCount; pages-- > 0;)
        for (std::size_t extra : {std::size_t(100), std::size_t(0)}) {
            const std::size_t size = pages * fmt::kPageSize + extra;
            if (size >= bytes.size())
                continue;
            std::filesystem::resize_file(path, size);
            EXPECT_EQ(cutFileProblem(path, password), "") << "cut at " << size << " bytes";
            // A change to it is refused or made, never a crash.
            if (password.empty() && extra == 0 && pages % changeEvery == 0)
                openAndReadAll(bytes.data(), size);
        }
}

INSTANTIATE_TEST_SUITE_P(EveryFixture, CutShort, ::testing::ValuesIn(fixtureNames()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(Damaged, AnIndexEntryWithoutAKeyIsReadAndRewrittenSafely)
{
    // Found by fuzzing the writer: an index entry that holds only its row
    // pointer made the index writer copy from an empty key.
    std::string p = tempDir() + "/keyless.mdb";
    jet::Database::create(p, "");
    uint32_t root = 0;
    {
        auto db = jet::Database::open(p, "");
        db.createTable({"T", {{"ID", jet::ColumnType::Long}}, {{"ByID", {"ID"}}}});
        auto t = db.table("T");
        for (int i = 0; i < 3; ++i)
            t.insert({jet::Value::longInt(i)});
        root = db.table("T").definition().realIndexes.at(0).rootPage;
    }
    auto bytes = readFile(p);
    uint8_t* leaf = bytes.data() + std::size_t(root) * fmt::kPageSize;
    ASSERT_EQ(leaf[0], fmt::kPageIndexLeaf);
    std::fill(leaf + fmt::kIndexEntryMask, leaf + fmt::kIndexFirstEntry, 0);
    leaf[fmt::kIndexEntryMask] = 1 << 4;  // one entry of four bytes: no key at all
    writeFile(p, bytes);
    openAndReadAll(bytes.data(), bytes.size());
}

}  // namespace
