// Inserting 100,000 rows one at a time, each written to the file at once.
#include "BenchTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    const bool indexed = argc > 1 && std::string(argv[1]) == "--indexed";
    auto t = jetbench::salesTable(db, indexed);
    double s = jetbench::fill(t);
    std::printf("%sinsert %d rows: %.3f s (%.1f us a row); file %s, %u rows\n", indexed ? "[primary key] " : "", jetbench::kRows, s,
                s * 1e6 / jetbench::kRows, path.c_str(), t.rowCount());
    return 0;
}
