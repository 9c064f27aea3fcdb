#pragma once
// A table's rows as a reader sees them: its data pages, listed in its usage
// map and read in runs; a row found by its id, following a row that moved
// (an overflow row holds a pointer to where its bytes are); its values.
//
// Invariants: only data pages that name the table as their owner are read
// as its rows; a moved row is followed a bounded number of hops, never into
// another table's page; nothing here writes.

#include "PageFile.h"
#include "Schema.h"

#include <functional>
#include <optional>

namespace jet {

// A located row: which page holds its bytes and where.
struct RowLocation {
    RowId header;  // the slot the row id names
    RowId data;    // where the bytes are (differs after an overflow)
    std::size_t start = 0, end = 0;
};

class TableRows {
public:
    TableRows(const PageFile& file, const TableDef& def) : file_(file), def_(def) {}

    // Each of the table's data pages in its usage map's order.
    void forEachPage(const std::function<void(uint32_t, const Page&)>& visit) const;
    // The ids of the live rows, in table-scan order.
    std::vector<RowId> ids() const;
    void forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const;
    // Where the row lives, its page read into `page`; nullopt when no live row has this id.
    std::optional<RowLocation> locate(RowId id, Page& page) const;
    std::vector<Value> read(RowId id) const;  // RowNotFoundError when it is gone
    std::vector<Value> decode(std::span<const uint8_t> row) const;

private:
    const PageFile& file_;
    const TableDef& def_;
};

}  // namespace jet
