// Space that a change gives up is used again: a deleted row's room, a
// replaced long value's rows and an emptied index page go back to the maps
// and are taken by later changes, so a file that changes and changes back
// keeps its size. After each workload every page of the file is accounted
// for (spaceProblems): reachable from a table or free, never both, never lost.

#include "Format.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace jettest;

namespace {

using T = jet::ColumnType;
using V = jet::Value;

std::size_t pagesOf(const std::string& path) { return readFile(path).size() / jet::format::kPageSize; }

std::string newDatabase()
{
    const std::string p = tempDir() + "/space.mdb";
    jet::Database::create(p, "");
    return p;
}

std::string text(std::size_t length, int seed)
{
    std::string s;
    while (s.size() < length)
        s += "note " + std::to_string(seed) + " ";
    s.resize(length);
    return s;
}

TEST(Space, InsertAndDeleteCyclesKeepTheSalesTableOnOnePage)
{
    // The program's own database, made as the build makes it.
    const std::string p = tempDir() + "/data.mdb";
    ASSERT_EQ(run("JET_PASSWORD= " + shellQuote(JETTOOL_PATH) + " create " + shellQuote(p) + " " +
                  shellQuote(DATA_RECIPE)).status,
              0);
    const std::size_t before = pagesOf(p);
    // More cycles than a page has slots, each insert and delete a change of
    // its own, the file opened anew as a program started again would.
    for (int round = 0; round < 3; ++round) {
        auto db = jet::Database::open(p, "");
        auto t = db.table("xiaoshou");
        for (int i = 0; i < 100; ++i)
            t.remove(t.insert({V::null(), V::text("移动"), V::text(std::to_string(13800000000LL + i)),
                               V::currency(jet::Currency{100000}), V::dateTime(jet::DateTime{46000.5})}));
    }
    EXPECT_LE(pagesOf(p), before + 1);
    EXPECT_EQ(spaceProblems(p), "");
    EXPECT_EQ(jet::Database::open(p, "").table("xiaoshou").rowCount(), 0u);
}

TEST(Space, LongValuesReplacedAgainAndAgainKeepTheFileItsSize)
{
    const std::string p = newDatabase();
    const std::size_t lengths[] = {20, 900, 3000, 9000};
    constexpr int kRows = 12;
    {
        auto db = jet::Database::open(p, "");
        db.createTable({"Notes", {{"ID", T::Long, 0, true}, {"Name", T::Text, 50}, {"Body", T::Memo}},
                        {{"PrimaryKey", {"ID"}, true, true}, {"Name", {"Name"}}}});
        auto t = db.table("Notes");
        for (int i = 0; i < kRows; ++i)
            t.insert({V::null(), V::text("n" + std::to_string(i)), V::text(text(lengths[i % 4], i))});
    }
    auto replaceAll = [&](int round) {
        auto db = jet::Database::open(p, "");
        auto t = db.table("Notes");
        int i = 0;
        for (auto id : t.scan()) {
            auto v = t.read(id);
            v[2] = V::text(text(lengths[std::size_t(round + i) % 4], round * 100 + i));
            t.update(id, v);
            ++i;
        }
    };
    replaceAll(1);
    const std::size_t settled = pagesOf(p);
    for (int round = 2; round < 10; ++round)
        replaceAll(round);
    EXPECT_LE(pagesOf(p), settled + 3);  // each value given up: 20 pages a round more
    EXPECT_EQ(spaceProblems(p), "");
    auto db = jet::Database::open(p, "");
    auto t = db.table("Notes");
    int i = 0;
    for (auto id : t.scan()) {
        EXPECT_EQ(t.read(id)[2].asText(), text(lengths[std::size_t(9 + i) % 4], 900 + i));
        ++i;
    }
    EXPECT_EQ(mdbRows(p, "Notes").size(), std::size_t(kRows));
    EXPECT_EQ(indexProblems(t), "");
}

TEST(Space, EmptiedIndexPagesAreTakenAgainPastTheFirstMapOfFreePages)
{
    const std::string p = newDatabase();
    auto db = jet::Database::open(p, "");
    // Rows enough that the index pages lie past page 512, where a new file's
    // map of free pages ends.
    db.createTable({"Pad", {{"ID", T::Long, 0, true}, {"Pad", T::Text, 255}}, {}});
    db.createTable({"K", {{"ID", T::Long, 0, true}, {"Name", T::Text, 200}},
                    {{"PrimaryKey", {"ID"}, true, true}, {"Name", {"Name"}}}});
    auto pad = db.table("Pad");
    auto k = db.table("K");
    {
        jet::Database::Change change(db);
        for (int i = 0; i < 9000; ++i)
            pad.insert({V::null(), V::text(text(250, i))});
        change.commit();
    }
    auto fill = [&](int seed) {
        jet::Database::Change change(db);
        for (int i = 0; i < 400; ++i)
            k.insert({V::null(), V::text(text(150, seed + i * 7919 % 400))});
        change.commit();
    };
    fill(0);
    const std::size_t full = pagesOf(p);
    ASSERT_GT(full, 600u);
    EXPECT_EQ(spaceProblems(p), "");
    {
        jet::Database::Change change(db);
        for (auto id : k.scan())
            k.remove(id);
        change.commit();
    }
    EXPECT_EQ(spaceProblems(p), "");
    EXPECT_EQ(indexProblems(k), "");
    fill(1000);
    EXPECT_LE(pagesOf(p), full);
    EXPECT_EQ(spaceProblems(p), "");
    EXPECT_EQ(indexProblems(k), "");
    EXPECT_EQ(mdbRows(p, "K").size(), 400u);
}

TEST(Space, DeletingEveryRowWithAChineseKeyFromAThirdPartyFileKeepsItsSize)
{
    REQUIRE_FIXTURES();
    const std::string p = copyOf(fixture("general_keys.mdb"));
    const std::size_t before = pagesOf(p);
    {
        auto db = jet::Database::open(p, "");
        auto t = db.table("deleted_cjk");
        jet::Database::Change change(db);
        for (auto id : t.scan())
            t.remove(id);
        change.commit();
        EXPECT_EQ(indexProblems(t), "");
    }
    EXPECT_LE(pagesOf(p), before + before / 100);
    EXPECT_EQ(spaceProblems(p, false), "");
    EXPECT_TRUE(mdbRows(p, "deleted_cjk").empty());
}

TEST(Space, ACreationThatFailsLeavesNoPageBehind)
{
    const std::string p = newDatabase();
    auto db = jet::Database::open(p, "");
    const jet::Bytes before = readFile(p);
    // A definition too long for its page is refused only once its pages are taken.
    jet::TableSpec wide{"Wide", {}, {{"ByFirst", {"c0"}}}};
    for (int i = 0; i < 300; ++i)
        wide.columns.push_back({"c" + std::to_string(i) + std::string(30, 'x'), T::Text, 10});
    wide.indexes[0].columns[0] = wide.columns[0].name;
    EXPECT_THROW(db.createTable(wide), jet::UnsupportedError);
    EXPECT_EQ(readFile(p), before);
    db.createTable({"Narrow", {{"ID", T::Long, 0, true}}, {{"PrimaryKey", {"ID"}, true, true}}});
    EXPECT_EQ(spaceProblems(p), "");
}

}  // namespace
