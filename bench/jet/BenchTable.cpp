/*
 * Builds the database, the sales table and the rows that the benchmarks work on, and times bulk
 * inserts and shell commands. A caller takes a path from freshDatabase, opens it, and hands the
 * open database to salesTable and then to fill. A row depends on nothing but its number, so two
 * runs insert the same data. The folders made are noted in one static list, which removes them at
 * a normal program exit.
 */
#include "BenchTable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace jetbench {

namespace {
// The benchmarks' folders go when the program ends.
struct Folders {
    std::vector<std::string> made;
    ~Folders()
    {
        // With an error code passed in, a failed removal does not throw out of the destructor,
        // which would end the program.
        std::error_code ec;
        for (const auto& f : made)
            std::filesystem::remove_all(f, ec);
    }
};
Folders& folders()
{
    static Folders f;
    return f;
}
}  // namespace

std::string freshDatabase()
{
    char tmpl[] = "/tmp/jet-bench.XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("no temporary folder");
    folders().made.push_back(tmpl);
    std::string path = std::string(tmpl) + "/bench.mdb";
    jet::Database::create(path, "");
    return path;
}

jet::Table salesTable(jet::Database& db, bool indexed)
{
    using T = jet::ColumnType;
    // An existing table comes back as it is, so `indexed` matters only on the call that creates
    // it.
    if (!db.hasTable("sales"))
        db.createTable({"sales",
                        {{"ID", T::Long, 0, true}, {"Kind", T::Text, 50}, {"Card", T::Text, 50},
                         {"Amount", T::Currency}, {"Sold", T::DateTime}, {"Note", T::Text, 100}},
                        indexed ? std::vector<jet::IndexSpec>{{"PrimaryKey", {"ID"}, true, true}}
                                : std::vector<jet::IndexSpec>{}});
    return db.table("sales");
}

std::vector<jet::Value> saleRow(const jet::Table&, int i)
{
    // ID stays null because it is the AutoNumber column. Sold advances one minute a row: row 1440
    // lies one day after row 0.
    return {jet::Value::null(),
            jet::Value::text(i % 3 ? "Mobile" : "Internet"),
            jet::Value::text("CARD-" + std::to_string(1000000 + i)),
            jet::Value::currency(jet::Currency{int64_t(i % 500) * 10000 + 5000}),
            jet::Value::dateTime(jet::DateTime{46000.0 + i / 1440.0}),
            jet::Value::text("sale number " + std::to_string(i))};
}

double fill(jet::Database& db, jet::Table& t)
{
    auto start = std::chrono::steady_clock::now();
    jet::Database::Change change(db);
    for (int i = 0; i < kRows; ++i)
        t.insert(saleRow(t, i));
    change.commit();
    return secondsSince(start);
}

double timeCommand(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    return secondsSince(start);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace jetbench
