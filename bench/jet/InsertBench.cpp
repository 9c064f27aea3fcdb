// Inserting rows: each insert on its own, durable when it returns (an fsync
// of the journal, of the pages and of the commit), and 100,000 rows as one
// change.
#include "BenchTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const bool indexed = argc > 1 && std::string(argv[1]) == "--indexed";
    const char* label = indexed ? "[primary key] " : "";
    {
        std::string path = jetbench::freshDatabase();
        auto db = jet::Database::open(path, "");
        auto t = jetbench::salesTable(db, indexed);
        constexpr int kSingles = 1000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSingles; ++i)
            t.insert(jetbench::saleRow(t, i));
        double s = jetbench::secondsSince(start);
        std::printf("%sinsert %d rows, each its own change: %.3f s (%.0f us a row)\n", label, kSingles, s,
                    s * 1e6 / kSingles);
    }
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    auto t = jetbench::salesTable(db, indexed);
    double s = jetbench::fill(db, t);
    std::printf("%sinsert %d rows in one change: %.3f s (%.1f us a row); %u rows\n", label, jetbench::kRows, s,
                s * 1e6 / jetbench::kRows, t.rowCount());
    return 0;
}
