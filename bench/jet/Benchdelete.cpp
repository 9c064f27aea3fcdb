// Deleting every row of a 100,000-row table one row at a time, as the
// window's close does: a fresh scan, then one deletion a row.
#include "BenchTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    const bool indexed = argc > 1 && std::string(argv[1]) == "--indexed";
    auto t = jetbench::salesTable(db, indexed);
    jetbench::fill(t);
    auto start = std::chrono::steady_clock::now();
    auto ids = t.scan();
    for (auto id : ids)
        t.remove(id);
    double s = jetbench::secondsSince(start);
    std::printf("%sdelete %zu rows one at a time: %.3f s (%.1f us a row); %u rows left\n", indexed ? "[primary key] " : "", ids.size(), s,
                s * 1e6 / double(ids.size()), t.rowCount());
    return 0;
}
