#pragma once
// The catalog: table MSysObjects on page 2, one row an object (tables,
// queries, Access's own containers). A table's row names its definition
// page in its id's low 24 bits.
//
// Invariants: a name is found as Jet finds it, without regard to letter
// case; a new table's name is refused when the catalog's unique index on
// (ParentId, Name) would hold its key already.

#include "PageFile.h"
#include "Schema.h"

#include <optional>
#include <string>
#include <vector>

namespace jet {

struct CatalogEntry {
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    int16_t type = 0;
    int32_t flags = 0;
    RowId row;
    uint32_t tdefPage() const;
    bool isTable() const;
    bool isUserTable() const;
};

std::vector<CatalogEntry> readCatalog(const PageFile& file);
std::optional<CatalogEntry> findTable(const std::vector<CatalogEntry>& catalog, const std::string& name);
// Whether a new table may not take this name.
bool tableNameTaken(const std::vector<CatalogEntry>& catalog, const std::string& name);

// The definition as the file holds it now: read again from its page, or,
// when the file at the path has been replaced since `known` was read, found
// again by name (NotFoundError when it is gone).
TableDef currentDefinition(const PageFile& file, const TableDef& known);
TableDef tableDefinition(const PageFile& file, const std::string& name);  // NotFoundError

// The catalog row of a new object, in the catalog's column order.
std::vector<Value> catalogRow(const TableDef& catalog, int32_t id, int32_t parent, const std::string& name,
                              int16_t type, double when, Bytes owner, int32_t flags);

}  // namespace jet
