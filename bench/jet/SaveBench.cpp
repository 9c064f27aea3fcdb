// One note save as the window makes it: under one exclusive lock, the notes
// row is read, both notes set, the row updated, and the change committed,
// durable when it returns. 200 saves; median and slowest.
#include "BenchTable.h"

#include <cstdio>

int main()
{
    std::string path = jetbench::freshDatabase();
    auto db = jet::Database::open(path, "");
    using T = jet::ColumnType;
    db.createTable({"beizhu", {{"备注1", T::Text, 255}, {"备注2", T::Text, 255}}, {}});
    auto salesTable = jetbench::salesTable(db);
    jetbench::fill(db, salesTable);
    const jet::RowId row = db.table("beizhu").insert({jet::Value::text("note"), jet::Value::text("thanks")});
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        auto start = std::chrono::steady_clock::now();
        jet::Database::Change change(db);
        auto notes = db.table("beizhu");
        auto values = notes.read(row);
        values[0] = jet::Value::text("充值请保留小票 " + std::to_string(i));
        notes.update(row, values);
        change.commit();
        times.push_back(jetbench::secondsSince(start));
    }
    std::printf("note save beside 100,000 sales rows: median %.2f ms, slowest %.2f ms of 200\n",
                jetbench::median(times) * 1e3, *std::max_element(times.begin(), times.end()) * 1e3);
    return 0;
}
