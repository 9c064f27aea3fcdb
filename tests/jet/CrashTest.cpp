// A writer killed at any moment leaves a readable file: a child saves the
// notes and empties the sales table (with a primary key and a unique index)
// in a loop and is killed at random moments; after each kill the engine and
// mdb-export read the file without error, every row is wholly old or wholly
// new, and every index holds exactly the rows. A write that fails (the file
// may not grow) reports its error and leaves the file readable too.

#include "Support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;

namespace {

std::string makeNotesDatabase()
{
    std::string p = tempDir() + "/data.mdb";
    jet::Database::create(p, "953217");
    auto db = jet::Database::open(p, "953217");
    using T = jet::ColumnType;
    db.createTable({"beizhu", {{"备注1", T::Text, 255}, {"备注2", T::Text, 255}}, {}});
    db.createTable({"xiaoshou", {{"ID", T::Long, 0, true}, {"Kind", T::Text, 50}, {"Card", T::Text, 50}},
                    {{"PrimaryKey", {"ID"}, true, true}, {"Card", {"Card"}, false, true}}});
    db.table("beizhu").insert({jet::Value::text("note 0"), jet::Value::text("check 0")});
    return p;
}

// The child's loop: every row it writes carries one number twice.
[[noreturn]] void churn(const std::string& path)
{
    auto db = jet::Database::open(path, "953217");
    auto notes = db.table("beizhu");
    auto sales = db.table("xiaoshou");
    for (auto id : sales.scan())  // rows a killed writer left, whose cards come again
        sales.remove(id);
    for (int n = 1;; ++n) {
        std::string pad(std::size_t(n % 7) * 30, 'x');
        auto ids = notes.scan();
        notes.update(ids.at(0), {jet::Value::text("note " + std::to_string(n) + pad),
                                 jet::Value::text("check " + std::to_string(n))});
        for (int k = 0; k < 3; ++k)
            sales.insert({jet::Value::null(), jet::Value::text("kind " + std::to_string(n * 10 + k)),
                          jet::Value::text("card " + std::to_string(n * 10 + k))});
        for (auto id : sales.scan())
            sales.remove(id);
    }
}

std::string numberIn(const std::string& s)
{
    auto sp = s.find(' ');
    std::string digits;
    for (std::size_t i = sp == std::string::npos ? 0 : sp + 1; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        digits += s[i];
    return digits;
}

void expectConsistent(const std::string& path)
{
    auto db = jet::Database::open(path, "953217");
    auto notes = db.table("beizhu");
    auto rows = notes.scan();
    ASSERT_EQ(rows.size(), 1u);
    auto v = notes.read(rows[0]);
    EXPECT_EQ(numberIn(v[0].asText()), numberIn(v[1].asText()));
    db.table("xiaoshou").forEachRow([](jet::RowId, const std::vector<jet::Value>& r) {
        EXPECT_EQ(numberIn(r[1].asText()), numberIn(r[2].asText()));
    });
    EXPECT_EQ(indexProblems(db.table("xiaoshou")), "");
    for (const char* table : {"beizhu", "xiaoshou"}) {
        const auto out = mdbExport(path, table);
        ASSERT_EQ(out.status, 0) << out.errors;
        auto csv = out.lines();
        for (std::size_t i = 1; i < csv.size(); ++i) {
            std::size_t a = std::string(table) == "beizhu" ? 0 : 1;
            EXPECT_EQ(numberIn(csv[i][a].text), numberIn(csv[i][a + 1].text)) << out.csv;
        }
    }
}

TEST(Crash, AWriterKilledAtRandomMomentsLeavesAReadableFile)
{
    const std::string path = makeNotesDatabase();
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                churn(path);
            } catch (...) {
                _exit(3);
            }
        }
        usleep(useconds_t(1000 + rng() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);
        expectConsistent(path);
    }
}

TEST(Crash, AFailedWriteReportsItsErrorAndLeavesTheFileReadable)
{
    const std::string path = makeNotesDatabase();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file may not grow: the first new page fails.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{};
        lim.rlim_cur = lim.rlim_max = rlim_t(readFile(path).size());
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            auto db = jet::Database::open(path, "953217");
            auto sales = db.table("xiaoshou");
            for (int k = 0; k < 100000; ++k)
                sales.insert({jet::Value::null(), jet::Value::text("kind " + std::to_string(k)),
                              jet::Value::text("card " + std::to_string(k))});
        } catch (const jet::IoError& e) {
            _exit(std::string(e.what()).find("Cannot write") == 0 ? 0 : 4);
        } catch (...) {
            _exit(5);
        }
        _exit(6);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectConsistent(path);
}

}  // namespace
