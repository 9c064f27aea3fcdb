// Every change is whole or not at all: each kind of change is stopped at
// every one of its steps on disk (each page written, each fsync, each
// truncation) by a kill, a full disk or an I/O error that lasts, on a table
// with a primary key, a unique index, a plain index and long values. After
// each stop the next open of the file finds it exactly as before the change
// or exactly as after, indexes included, and mdb-export reads the same rows.
//
// One process forks a child for each stop; the child arms the page layer's
// test seam (jet::testseam) and makes the change on a fresh copy.

#include "Format.h"
#include "PageFile.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;

namespace {

using T = jet::ColumnType;
using V = jet::Value;

std::string code(int i) { return "C" + std::to_string(10000 + i); }
std::string memo(int i, std::size_t length) { return std::string(length, char('a' + i % 26)); }

std::vector<V> row(int i, std::size_t memoLength)
{
    return {V::null(), V::text(code(i)), V::text("name " + std::to_string(i % 10)),
            memoLength ? V::text(memo(i, memoLength)) : V::null()};
}

// A table that exercises every kind of page: rows, three indexes, long values
// inline, on one page and on chains of pages.
jet::Bytes baseFile()
{
    static jet::Bytes bytes = [] {
        const std::string p = tempDir() + "/base.mdb";
        jet::Database::create(p, "");
        auto db = jet::Database::open(p, "");
        db.createTable({"T",
                        {{"ID", T::Long, 0, true}, {"Code", T::Text, 20}, {"Name", T::Text, 40}, {"Note", T::Memo}},
                        {{"PrimaryKey", {"ID"}, true, true}, {"Code", {"Code"}, false, true}, {"Name", {"Name"}}}});
        db.createTable({"S", {{"ID", T::Long, 0, true}, {"Card", T::Text, 50}, {"Note", T::Text, 200}},
                        {{"PrimaryKey", {"ID"}, true, true}, {"Card", {"Card"}, false, true}}});
        auto t = db.table("T");
        auto s = db.table("S");
        jet::Database::Change change(db);
        for (int i = 0; i < 240; ++i)
            t.insert(row(i, i % 10 == 0 ? 5000 : i % 3 == 0 ? 100 : 0));
        for (int i = 0; i < 120; ++i)
            s.insert({V::null(), V::text("card " + std::to_string(i)), V::text(memo(i, 120))});
        change.commit();
        return readFile(p);
    }();
    return bytes;
}

jet::RowId rowWithCode(const jet::Table& t, const std::string& c)
{
    jet::RowId found{0, 0};
    t.forEachRow([&](jet::RowId id, const std::vector<V>& v) {
        if (v[1].asText() == c)
            found = id;
    });
    return found;
}

// Index pages in the file, to see that a change split some.
int indexPages(const std::string& path)
{
    const jet::Bytes b = readFile(path);
    int n = 0;
    for (std::size_t at = 4096; at + 4096 <= b.size(); at += 4096)
        n += b[at] == jet::format::kPageIndexNode || b[at] == jet::format::kPageIndexLeaf;
    return n;
}

struct ChangeCase {
    const char* name;
    std::function<void(jet::Database&)> make;
};

const std::vector<ChangeCase>& changes()
{
    static const std::vector<ChangeCase> cases = {
        {"insert", [](jet::Database& db) { db.table("T").insert(row(900, 6000)); }},
        {"update",
         [](jet::Database& db) {
             auto t = db.table("T");
             auto v = t.read(rowWithCode(t, code(3)));
             v[1] = V::text(code(903));
             v[3] = V::text(memo(7, 300));
             t.update(rowWithCode(t, code(3)), v);
         }},
        {"delete", [](jet::Database& db) { db.table("T").remove(rowWithCode(db.table("T"), code(10))); }},
        {"insertions that split index pages",
         [](jet::Database& db) {
             auto t = db.table("T");
             jet::Database::Change change(db);
             for (int i = 1000; i < 1040; ++i)
                 t.insert(row(i, i % 5 == 0 ? 200 : 0));
             change.commit();
         }},
        {"create table",
         [](jet::Database& db) {
             db.createTable({"New", {{"ID", T::Long, 0, true}, {"Name", T::Text, 40}}, {{"PrimaryKey", {"ID"}, true, true}}});
         }},
        {"every row deleted in one change",
         [](jet::Database& db) {
             auto t = db.table("S");
             jet::Database::Change change(db);
             for (auto id : t.scan())
                 t.remove(id);
             change.commit();
         }},
    };
    return cases;
}

// The file as the engine reads it: every table's rows and its index problems.
struct State {
    std::vector<std::string> tables;
    std::vector<std::string> rows;
    bool operator==(const State&) const = default;
};

State stateOf(const std::string& path)
{
    State s;
    auto db = jet::Database::open(path, "");
    s.tables = db.tableNames();
    for (const auto& name : s.tables) {
        auto t = db.table(name);
        t.forEachRow([&](jet::RowId, const std::vector<V>& values) {
            std::string line = name;
            for (const auto& v : values)
                line += "|" + (v.isNull() ? std::string("NULL") : v.toText());
            s.rows.push_back(std::move(line));
        });
        if (std::string problems = indexProblems(t); !problems.empty())
            s.rows.push_back("PROBLEM " + problems);
        if (std::ptrdiff_t(t.rowCount()) != std::count_if(s.rows.begin(), s.rows.end(),
                                          [&](const std::string& r) { return r.rfind(name + "|", 0) == 0; }))
            s.rows.push_back("PROBLEM the row count of " + name + " is wrong");
    }
    return s;
}

// mdb-export reads as many rows of each table, with the same second field
// (a unique code or card), as the engine does.
void expectMdbExportAgrees(const std::string& path, const State& s)
{
    for (const auto& table : s.tables) {
        const auto out = mdbExport(path, table);
        ASSERT_EQ(out.status, 0) << out.errors;
        auto csv = out.lines();
        std::vector<std::string> theirs, ours;
        for (std::size_t i = 1; i < csv.size(); ++i)
            theirs.push_back(csv[i].at(1).text);
        for (const auto& r : s.rows) {
            if (r.rfind(table + "|", 0) != 0)
                continue;
            const std::size_t a = r.find('|', table.size() + 1), b = r.find('|', a + 1);
            ours.push_back(r.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
        }
        std::sort(theirs.begin(), theirs.end());
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(theirs, ours) << table;
    }
}

enum Outcome { Done = 0, Failed = 1, Other = 2 };

// Runs the change in a child with the fault armed; how the child ended.
int runStopped(const std::string& path, const ChangeCase& c, const jet::testseam::WriteFault& fault)
{
    pid_t child = fork();
    if (child == 0) {
        int status = Other;
        try {
            auto db = jet::Database::open(path, "");
            jet::testseam::armWriteFault(fault);
            c.make(db);
            status = Done;
        } catch (const jet::IoError& e) {
            status = std::string(e.what()).rfind("Cannot write '" + path + "': ", 0) == 0 ? Failed : Other;
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(Faults, EveryChangeStoppedAtEveryStepLeavesTheFileWhollyBeforeOrAfter)
{
    const jet::Bytes base = baseFile();
    const std::string path = tempDir() + "/data.mdb";
    using Action = jet::testseam::WriteFault::Action;
    const struct {
        const char* name;
        jet::testseam::WriteFault fault;
    } kinds[] = {
        {"killed", {Action::Kill, 0, 0, false}},
        {"disk full", {Action::Fail, 0, ENOSPC, false}},
        {"lasting I/O error", {Action::Fail, 0, EIO, true}},
    };
    for (const auto& c : changes()) {
        SCOPED_TRACE(c.name);
        writeFile(path, base);
        const State before = stateOf(path);
        ASSERT_TRUE(std::none_of(before.rows.begin(), before.rows.end(),
                                 [](const std::string& r) { return r.rfind("PROBLEM", 0) == 0; }));
        long steps = 0;
        {
            auto db = jet::Database::open(path, "");
            jet::testseam::armWriteFault({});
            c.make(db);
            steps = jet::testseam::writeSteps();
        }
        const State after = stateOf(path);
        const jet::Bytes afterBytes = readFile(path);
        ASSERT_NE(before, after);
        ASSERT_GT(steps, 3);
        if (std::string(c.name) == "insertions that split index pages") {
            writeFile(path + ".base", base);
            EXPECT_GT(indexPages(path), indexPages(path + ".base"));
        }
        expectMdbExportAgrees(path, after);
        int sawBefore = 0, sawAfter = 0;
        for (const auto& kind : kinds) {
            for (long at = 1; at <= steps; ++at) {
                SCOPED_TRACE(std::string(kind.name) + " at step " + std::to_string(at) + " of " + std::to_string(steps));
                writeFile(path, base);
                auto fault = kind.fault;
                fault.at = at;
                const int status = runStopped(path, c, fault);
                if (kind.fault.action == Action::Kill)
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                else
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Failed) << status;
                // The next open puts the file right. Byte for byte the file
                // before or after (both checked in full above) is the common
                // case; anything else is checked in full.
                jet::Database::open(path, "");
                const jet::Bytes bytes = readFile(path);
                bool isAfter = bytes == afterBytes;
                if (bytes != base && !isAfter) {
                    const State now = stateOf(path);
                    ASSERT_TRUE(now == before || now == after)
                        << "neither before nor after; first rows: " << (now.rows.empty() ? "" : now.rows.front());
                    expectMdbExportAgrees(path, now);
                    isAfter = now == after;
                }
                // Only the last fsync, after the commit, may fail with the change made.
                if (isAfter && kind.fault.action != Action::Kill && at != steps)
                    ADD_FAILURE() << "a failed change was reported and made";
                (isAfter ? sawAfter : sawBefore) += 1;
            }
        }
        EXPECT_GT(sawBefore, 0);
        EXPECT_GT(sawAfter, 0);
    }
}

// An I/O error that lasts through the change's own undoing leaves the
// journal in the file; the process reads the file as it was meanwhile, and
// once the disk works again the next change first puts the file right.
TEST(Faults, AJournalLeftByALastingErrorIsRolledBackBeforeTheNextChange)
{
    const std::string p = tempDir() + "/lasting.mdb";
    writeFile(p, baseFile());
    const State before = stateOf(p);
    auto db = jet::Database::open(p, "");
    auto t = db.table("T");
    const jet::RowId target = rowWithCode(t, code(3));
    auto v = t.read(target);
    v[1] = V::text(code(903));
    // The last page written in place fails, and so does everything after it.
    jet::testseam::armWriteFault({});
    t.update(target, v);
    const long steps = jet::testseam::writeSteps();
    writeFile(p, baseFile());
    auto again = jet::Database::open(p, "");
    auto table = again.table("T");
    jet::testseam::armWriteFault({jet::testseam::WriteFault::Action::Fail, steps - 3, EIO, true});
    EXPECT_THROW(table.update(target, v), jet::IoError);
    EXPECT_GT(readFile(p).size(), baseFile().size()) << "the journal stays in the file";
    EXPECT_EQ(table.read(target)[1].asText(), code(3)) << "read as it was";
    jet::testseam::armWriteFault({});
    table.insert(row(950, 0));
    State expected = before;
    State now = stateOf(p);
    auto added = std::find_if(now.rows.begin(), now.rows.end(),
                              [](const std::string& r) { return r.find("|" + code(950) + "|") != std::string::npos; });
    ASSERT_NE(added, now.rows.end());
    now.rows.erase(added);
    EXPECT_EQ(now, expected);
}

// A writer that died while it wrote its journal leaves a trailer whose
// journal is torn. When the next change cannot cut it off (the truncation
// fails once), that change must not write its own, shorter journal under
// the old trailer: stopped in place, the old trailer would then speak for
// the file, and the cut it asks for would keep the half-written pages.
TEST(Faults, ATornJournalThatCouldNotBeCutIsNeverWrittenUnder)
{
    const jet::Bytes base = baseFile();
    const std::string path = tempDir() + "/torn.mdb";
    using Action = jet::testseam::WriteFault::Action;
    const std::vector<uint32_t> changed{3, 4, 5};
    jet::Bytes after = base;
    for (uint32_t page : changed)
        std::fill(after.begin() + long(page * 4096), after.begin() + long((page + 1) * 4096), uint8_t(0xab));
    for (long at = 1; at <= 12; ++at) {
        SCOPED_TRACE("stopped at step " + std::to_string(at));
        writeFile(path, base);
        // A large change stopped right after its trailer.
        ASSERT_TRUE(WIFSIGNALED(runStopped(path, changes()[3], {Action::Kill, 2, 0, false})));
        ASSERT_GT(readFile(path).size(), base.size() + 8 * 4096);
        pid_t child = fork();
        if (child == 0) {
            try {
                jet::PageFile file(path, "", jet::OpenMode::ReadWrite);
                jet::testseam::armWriteFault({Action::Fail, 1, EIO, false});  // the cut
                jet::PageFile::Change change(file);
                for (uint32_t page : changed)
                    file.write(page, jet::Page(4096, 0xab));
                jet::testseam::armWriteFault({Action::Kill, at, 0, false});
                change.commit();
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        jet::Database::open(path, "");
        const jet::Bytes now = readFile(path);
        EXPECT_TRUE(now == base || now == after) << "the file is " << now.size() / 4096 << " pages";
    }
}

// A change the engine refuses part-way, after it has written pages in
// memory, leaves the file's bytes as they were: a damaged index page met by
// an insert and an update, and a duplicate key.
TEST(Faults, AChangeRefusedPartWayLeavesTheFileAsItWas)
{
    REQUIRE_FIXTURES();
    {
        std::string p = copyOf(fixture("indexTestV2000.mdb"));
        jet::Bytes b = readFile(p);
        b[26 * 4096] = 6;
        writeFile(p, b);
        auto db = jet::Database::open(p, "");
        std::string refused;
        for (const auto& name : db.tableNames()) {
            auto t = db.table(name);
            auto ids = t.scan();
            if (ids.empty())
                continue;
            // New values for every number, so that no key is a duplicate.
            for (bool inserting : {false, true}) {
                auto v = t.read(ids.front());
                for (std::size_t k = 0; k < v.size(); ++k)
                    if (t.columns()[k].type == T::Long)
                        v[k] = V::longInt(int32_t((inserting ? 800000 : 700000) + k));
                const jet::Bytes before = readFile(p);
                try {
                    if (inserting)
                        t.insert(v);
                    else
                        t.update(ids.front(), v);
                    continue;
                } catch (const jet::DamagedError& e) {
                    refused += std::string(e.what()) + "\n";
                }
                EXPECT_EQ(readFile(p), before) << name;
            }
        }
        EXPECT_NE(refused.find("no index page"), std::string::npos) << refused;
        EXPECT_GE(std::count(refused.begin(), refused.end(), '\n'), 2) << refused;
    }
    const std::string p = tempDir() + "/dup.mdb";
    writeFile(p, baseFile());
    auto db = jet::Database::open(p, "");
    EXPECT_THROW(db.table("T").insert(row(5, 6000)), jet::InvalidValueError);
    EXPECT_EQ(readFile(p), baseFile());
}

// A real limit on the file's size (the kernel's EFBIG, as a full disk): the
// insert that meets it fails and leaves nothing, and the same insert once
// the limit is lifted adds its key once.
TEST(Faults, AnInsertThatMeetsTheSizeLimitLeavesNothingAndItsRetryAddsOneRow)
{
    const std::string p = tempDir() + "/limit.mdb";
    writeFile(p, baseFile());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        const rlimit open = lim;
        lim.rlim_cur = rlim_t(readFile(p).size() + 16 * 4096);
        setrlimit(RLIMIT_FSIZE, &lim);
        auto db = jet::Database::open(p, "");
        auto t = db.table("T");
        int k = 2000;
        try {
            for (;; ++k)
                t.insert(row(k, 3000));
        } catch (const jet::IoError& e) {
            if (std::string(e.what()).find("File too large") == std::string::npos)
                _exit(4);
        }
        setrlimit(RLIMIT_FSIZE, &open);
        try {
            t.insert(row(k, 3000));
        } catch (...) {
            _exit(5);
        }
        _exit(k > 2000 ? 0 : 6);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const State s = stateOf(p);
    EXPECT_TRUE(std::none_of(s.rows.begin(), s.rows.end(), [](const std::string& r) { return r.rfind("PROBLEM", 0) == 0; }));
    expectMdbExportAgrees(p, s);
}

}  // namespace
