// Inserting 100,000 rows one at a time, each written to the file at once.
#include "BenchTable.h"

#include <cstdio>

int main()
{
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    auto t = jetbench::salesTable(db);
    double s = jetbench::fill(t);
    std::printf("insert %d rows: %.3f s (%.1f us a row); file %s, %u rows\n", jetbench::kRows, s,
                s * 1e6 / jetbench::kRows, path.c_str(), t.rowCount());
    return 0;
}
