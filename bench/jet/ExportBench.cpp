// The full CSV export of a 100,000-row table by jettool against mdb-export
// on the same file, in turn, five times each; medians and their ratio.
#include "BenchTable.h"

#include <cstdio>

int main()
{
    std::string path = jetbench::freshDatabase();
    {
        auto db = jet::Database::open(path, "");
        auto t = jetbench::salesTable(db);
        jetbench::fill(db, t);
    }
    std::vector<double> ours, theirs;
    for (int round = 0; round < 6; ++round) {
        double a = jetbench::timeCommand(std::string(JETTOOL_PATH) + " export '" + path + "' sales > /dev/null");
        double b = jetbench::timeCommand("mdb-export '" + path + "' sales > /dev/null");
        if (round > 0) {  // the first round warms the page cache
            ours.push_back(a);
            theirs.push_back(b);
        }
    }
    const double a = jetbench::median(ours), b = jetbench::median(theirs);
    std::printf("export %d rows as CSV: jettool %.4f s, mdb-export %.4f s (medians of 5): %.3f of its time\n",
                jetbench::kRows, a, b, a / b);
    return 0;
}
