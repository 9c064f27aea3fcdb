#pragma once
// What the engine tells about a table: its columns and indexes as stored in
// its definition, and the row ids that address its rows.

#include "Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// A row's address: data page and slot on it. Stable while the row lives; an
// update that moves the row keeps its id (the slot then points on).
struct RowId {
    uint32_t page = 0;
    uint16_t row = 0;
    bool operator==(const RowId&) const = default;
    auto operator<=>(const RowId&) const = default;
    uint32_t pointer() const { return (page << 8) | row; }
    static RowId fromPointer(uint32_t p) { return RowId{p >> 8, uint16_t(p & 0xff)}; }
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    uint16_t number = 0;       // its bit in the null mask; counts deleted columns
    uint16_t varIndex = 0;     // its slot in a row's variable-offset table
    uint16_t fixedOffset = 0;  // its place in a row's fixed part
    uint16_t length = 0;       // bytes; Text counts two per character
    uint8_t flags = 0;
    uint8_t extFlags = 0;
    uint8_t precision = 0;
    uint8_t scale = 0;
    uint16_t sortOrder = 0;

    bool isFixed() const;
    bool isAutoNumber() const;
    bool isAutoGuid() const;
    bool compressedUnicode() const;
    std::size_t fixedSize() const;  // bytes in a row's fixed part
    bool isLongValue() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
};

struct IndexColumn {
    uint16_t columnNumber = 0;
    bool ascending = true;
};

// An index as stored: the key columns and the b-tree's first page.
struct RealIndex {
    std::vector<IndexColumn> columns;
    uint32_t usageMap = 0;  // row pointer
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    std::size_t defOffset = 0;  // where its definition lies in the table definition
    bool unique() const;
};

// An index as the user names it; several may share one stored index.
struct LogicalIndex {
    std::string name;
    uint32_t number = 0;
    uint32_t realIndex = 0;
    uint8_t type = 0;  // 1 primary key, 2 foreign key
};

// The parsed table definition. `raw` is the definition's bytes joined over
// its pages, so fields can be changed in place and written back.
struct TableDef {
    std::string name;
    uint32_t page = 0;
    uint64_t generation = 0;  // of the file it was read from (PageFile::generation)
    std::vector<uint32_t> pages;
    Bytes raw;
    uint32_t rowCount = 0;
    uint32_t nextAutoNumber = 0;
    uint8_t tableType = 0;
    uint16_t maxColumns = 0;
    uint16_t varColumns = 0;
    uint32_t ownedPages = 0;  // row pointer of the usage map of its pages
    uint32_t freePages = 0;   // row pointer of the map of its pages with room
    std::vector<Column> columns;
    std::vector<RealIndex> realIndexes;
    std::vector<LogicalIndex> logicalIndexes;

    const Column* findColumn(const std::string& name) const;
};

}  // namespace jet
