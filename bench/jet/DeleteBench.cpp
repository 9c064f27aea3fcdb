// Deleting every row of a 100,000-row table one row at a time, as the
// window's close does: a fresh scan, then one deletion a row, all of them
// one change that is on disk when it returns. For scale, 1,000 deletions
// each durable on its own.
#include "BenchTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const bool indexed = argc > 1 && std::string(argv[1]) == "--indexed";
    const char* label = indexed ? "[primary key] " : "";
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    auto t = jetbench::salesTable(db, indexed);
    jetbench::fill(db, t);
    {
        auto ids = t.scan();
        constexpr std::size_t kSingles = 1000;
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kSingles; ++i)
            t.remove(ids[i]);
        double s = jetbench::secondsSince(start);
        std::printf("%sdelete %zu rows, each its own change: %.3f s (%.0f us a row)\n", label, kSingles, s,
                    s * 1e6 / double(kSingles));
        jet::Database::Change change(db);
        for (std::size_t i = 0; i < kSingles; ++i)
            t.insert(jetbench::saleRow(t, int(i)));
        change.commit();
    }
    auto start = std::chrono::steady_clock::now();
    jet::Database::Change change(db);
    auto ids = t.scan();
    for (auto id : ids)
        t.remove(id);
    change.commit();
    double s = jetbench::secondsSince(start);
    std::printf("%sdelete %zu rows one at a time in one change: %.3f s (%.1f us a row); %u rows left\n", label,
                ids.size(), s, s * 1e6 / double(ids.size()), t.rowCount());
    return 0;
}
