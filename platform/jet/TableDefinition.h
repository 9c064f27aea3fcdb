#pragma once
// A table's definition: read from its pages into a TableDef, laid out for a
// new table, and the few fields a change writes back.
//
// Layout (Jet 4): a chain of definition pages (type 02), the later ones
// continuing the bytes of the first after their 8-byte header. After the
// block (row count, next AutoNumber, the counts, the table's two usage maps)
// come one entry a real index, the columns, their names, the real indexes,
// the logical indexes, their names, and the two usage maps of each
// long-value column.
//
// Invariants: reading follows the chain with a bound (a cycle or a page of
// another kind is a damaged file) and checks every count and length against
// the bytes; writing back changes a field in place on the page that holds it
// and moves nothing.

#include "PageFile.h"
#include "Schema.h"

#include <string>
#include <vector>

namespace jet {

TableDef readTableDefinition(const PageFile& file, uint32_t firstPage, const std::string& name);

// A new table as its definition lays it out.
struct NewColumn {
    std::string name;
    ColumnType type = ColumnType::Text;
    uint16_t length = 0;  // bytes
    uint8_t flags = 0;
    uint8_t extFlags = 0;
};

struct NewIndex {
    std::string name;
    std::vector<uint16_t> columns;
    uint8_t flags = 0;
    uint8_t type = 0;  // kLogicalIndexPrimaryKey for the primary key
};

struct NewTable {
    std::string name;
    uint8_t tableType = 0;
    std::vector<NewColumn> columns;
    std::vector<NewIndex> indexes;
};

bool isFixedType(ColumnType type);
uint16_t fixedSizeOf(ColumnType type);

// The usage-map rows a new table needs, in the order layout() takes them:
// its pages, its pages with room, two a long-value column, one an index.
std::size_t mapRowsFor(const NewTable& table);
std::size_t firstIndexMap(const NewTable& table);
// The definition page of a new table; `maps` are row pointers in the order
// of mapRowsFor, `roots` the index root pages.
Page layoutTableDefinition(const NewTable& table, const std::vector<uint32_t>& maps, const std::vector<uint32_t>& roots);

// Writes the definition's counts (rows, next AutoNumber, each index's rows)
// back on its first page, the page as read into `def`.
void writeTableCounts(PageFile& file, TableDef& def);
// Records an index's new root page.
void writeIndexRoot(PageFile& file, TableDef& def, std::size_t realIndex, uint32_t root);

}  // namespace jet
