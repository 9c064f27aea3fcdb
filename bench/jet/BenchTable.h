#pragma once
// The benchmarks' table: sales rows of text and numbers, as the program's
// xiaoshou table holds them, in a fresh database in a temporary folder.

#include "Database.h"

#include <chrono>
#include <string>
#include <vector>

namespace jetbench {

constexpr int kRows = 100000;

std::string freshDatabase();
// With `indexed`, the table has an AutoNumber primary key as Access would give it.
jet::Table salesTable(jet::Database& db, bool indexed = false);
std::vector<jet::Value> saleRow(const jet::Table& t, int i);
// Inserts kRows rows as one change and returns the seconds it took.
double fill(jet::Database& db, jet::Table& t);
// Runs a command through the shell and returns its wall seconds.
double timeCommand(const std::string& command);
double median(std::vector<double> v);

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace jetbench
