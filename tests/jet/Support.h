#pragma once
// Helpers shared by the engine's tests: where the fixtures are, private
// copies to write to, running a command, and mdb-export.

#include "Database.h"
#include "Fixtures.h"
#include "MdbExport.h"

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

using testsupport::CsvField;
using testsupport::CsvRow;
using testsupport::mdbExport;
using testsupport::parseCsv;

// A table's rows as text (NULL for NULL), sorted: as the engine reads them
// and as mdb-export reads them.
using Rows = std::vector<std::vector<std::string>>;
Rows engineRows(const jet::Table& t);
Rows mdbRows(const std::string& path, const std::string& table);
// Text as mdbtools 1.0 shows it: it decodes Jet 4 text as UCS-2, which has no
// surrogate pairs, so a character beyond U+FFFF comes out as "??".
std::string asMdbtoolsShowsIt(const std::string& utf8);

jet::Bytes readFile(const std::string& path);
// What is wrong with a table's indexes, empty when nothing: each tree passes
// the engine's check and holds, in key order, exactly one entry, with the
// right key, for every row it should hold and none for any other; a unique
// index holds no key twice but one of NULLs.
std::string indexProblems(const jet::Table& table);
void writeFile(const std::string& path, const jet::Bytes& data);

// What is wrong with how a file's pages are used, empty when nothing: no
// page serves two things (two tables, a table and an index, a used page and
// the map of free pages), every index's map lists exactly its tree's pages,
// every long-value row is named by exactly one row, and, for a file this
// engine made and changed (`ours`), every page is reachable or free: none is
// lost, every table's map of pages with room lists only its own pages, every
// free page is blank.
std::string spaceProblems(const std::string& path, bool ours = true);

}  // namespace jettest
