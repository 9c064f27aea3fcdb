#pragma once
// mdbtools' mdb-export, the independent reader that the tests check files
// against, and the one CSV reader for what it (and jettool's export) writes.
// Plain C++, so that the engine's tests use it without the toolkit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One CSV field: the text, and whether it stood in double quotes. mdb-export
// quotes every text value and writes NULL as an empty unquoted field (unless
// asked for another word with -0).
struct CsvField {
    std::string text;
    bool quoted = false;
};
using CsvRow = std::vector<CsvField>;

// Fields separated by ',', rows by '\n'; a quoted field may hold ',', '\n'
// and a doubled '"'.
std::vector<CsvRow> parseCsv(std::string_view text);

struct MdbExport {
    int status = -1;     // the exit status; -1 when it did not run or was killed
    std::string csv;     // standard output: the header line, then one line a row
    std::string errors;  // standard error
    bool ok() const { return status == 0; }
    // Every line, the header first.
    std::vector<CsvRow> lines() const { return parseCsv(csv); }
};

// Runs `mdb-export [options] file table`.
MdbExport mdbExport(const std::string& file, const std::string& table, const std::vector<std::string>& options = {});

// One cell: nullopt for NULL, else the text.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// The table's rows, the header line left out, dates as "yyyy-mm-dd hh:mm:ss",
// in mdb-export's order; a test that asks for them fails when mdb-export does.
std::vector<Row> exportedRows(const std::string& file, const std::string& table);
// The header line: the column names.
std::vector<std::string> exportedColumns(const std::string& file, const std::string& table);

}  // namespace testsupport
