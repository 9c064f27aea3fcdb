#pragma once
// Index pages and keys. An index is a b-tree of 0x03 node pages over 0x04
// leaf pages; leaves are chained left to right. Each page holds entries
// packed after a bit mask that marks where each entry ends; entries after
// the first may omit a prefix shared with the first. An entry is the key,
// then the row's page (3 bytes, big-endian) and slot (1 byte); node entries
// add the child page (4 bytes, big-endian).

#include "Bytes.h"
#include "Schema.h"

#include <vector>

namespace jet {

struct IndexPageEntry {
    Bytes key;
    RowId row;
    uint32_t child = 0;
};

struct IndexPage {
    uint8_t type = 0;
    uint32_t prev = 0, next = 0, tail = 0;
    std::vector<IndexPageEntry> entries;
};

IndexPage parseIndexPage(const Bytes& page);
// Builds a page of the given kind from entries; false when they do not fit.
bool buildIndexPage(const IndexPage& content, uint32_t owner, Bytes& page);

// The key bytes for one column value; throws UnsupportedError for values
// whose sort-order encoding the engine does not have.
void appendIndexKey(Bytes& out, const Column& column, bool ascending, const Value& value);

}  // namespace jet
