// Deleting every row of a 100,000-row table one row at a time, as the
// window's close does: a fresh scan, then one deletion a row.
#include "BenchTable.h"

#include <cstdio>

int main()
{
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    auto t = jetbench::salesTable(db);
    jetbench::fill(t);
    auto start = std::chrono::steady_clock::now();
    auto ids = t.scan();
    for (auto id : ids)
        t.remove(id);
    double s = jetbench::secondsSince(start);
    std::printf("delete %zu rows one at a time: %.3f s (%.1f us a row); %u rows left\n", ids.size(), s,
                s * 1e6 / double(ids.size()), t.rowCount());
    return 0;
}
