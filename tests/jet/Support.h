#pragma once
// Helpers shared by the engine's tests: where the fixtures are, private
// copies to write to, running a command and reading CSV.

#include "Database.h"
#include "Fixtures.h"

#include <string>
#include <vector>

namespace jettest {

// A shared fixture's path; a test that uses one starts with REQUIRE_FIXTURES().
std::string fixture(const std::string& name);
// Every shared fixture, by name (the fixtures' README lists them).
std::vector<std::string> fixtureNames();
// A fresh private folder, removed when the test program ends.
std::string tempDir();
// A writable copy of a fixture (or any file) in a fresh folder.
std::string copyOf(const std::string& path, const std::string& name = "");

struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult run(const std::string& command);
std::string shellQuote(const std::string& s);

struct CsvField {
    std::string text;
    bool quoted = false;
};
using CsvRow = std::vector<CsvField>;
std::vector<CsvRow> parseCsv(const std::string& text);

// A table's rows as text (NULL for NULL), sorted: as the engine reads them
// and as mdb-export reads them.
using Rows = std::vector<std::vector<std::string>>;
Rows engineRows(const jet::Table& t);
Rows mdbRows(const std::string& path, const std::string& table);
// Text as mdbtools 1.0 shows it: it decodes Jet 4 text as UCS-2, which has no
// surrogate pairs, so a character beyond U+FFFF comes out as "??".
std::string asMdbtoolsShowsIt(const std::string& utf8);

// Every index holds exactly one entry per row, with the key the engine
// computes from the row's values, in key order (test expectations).
void expectIndexesMatchRows(const jet::Table& t);

jet::Bytes readFile(const std::string& path);
// What is wrong with a table's indexes, empty when nothing: each tree passes
// the engine's check and holds exactly one entry, with the right key, for
// every row it should hold and none for any other; a unique index holds no
// key twice.
std::string indexProblems(const jet::Table& table);
void writeFile(const std::string& path, const jet::Bytes& data);

}  // namespace jettest
