// Scanning a 100,000-row table of text and numbers, every value decoded and
// turned into text, against mdb-export on the same file in the same run.
#include "BenchTable.h"

#include <cstdio>

int main()
{
    std::string path = jetbench::freshDatabase();
    {
        // The block ends the writing handle's life before the file is opened read-only and before
        // mdb-export reads it.
        auto db = jet::Database::open(path, "");
        auto t = jetbench::salesTable(db);
        jetbench::fill(db, t);
    }
    auto db = jet::Database::open(path, "", jet::OpenMode::ReadOnly);
    auto t = db.table("sales");
    double best = 1e9;
    std::size_t rows = 0, bytes = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        // Reset in each round, so the printed totals describe one scan and not the sum of three.
        rows = bytes = 0;
        t.forEachRow([&](jet::RowId, const std::vector<jet::Value>& values) {
            ++rows;
            for (const auto& v : values)
                bytes += v.toText().size();
        });
        best = std::min(best, jetbench::secondsSince(start));
    }
    auto start = std::chrono::steady_clock::now();
    std::string cmd = "mdb-export '" + path + "' sales";
    // The clock already runs, so starting the shell and the tool counts as their time. mdb-export
    // writes a header line by default, which makes its line count one more than the rows.
    FILE* p = popen(cmd.c_str(), "r");
    std::size_t theirs = 0;
    char buf[65536];
    std::size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        for (std::size_t i = 0; i < n; ++i)
            theirs += buf[i] == '\n';
    // pclose waits for the command to end, so its exit falls within the measured time too.
    if (p)
        pclose(p);
    double mdb = jetbench::secondsSince(start);
    std::printf("scan %zu rows (%zu bytes of text): engine %.4f s, mdb-export %.4f s (%zu lines): %.1f times faster\n",
                rows, bytes, best, mdb, theirs, mdb / best);
    return 0;
}
