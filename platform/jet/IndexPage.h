#pragma once
// Index pages: 0x03 node pages over 0x04 leaf pages. After the header, a bit
// mask marks where each entry ends; the entries are packed from
// kIndexFirstEntry on. Entries after the first may leave out a prefix they
// share with the first (the header says how long). An entry is its key, then
// the row's page (3 bytes, big-endian) and slot; a node's entries add the
// child page (4 bytes, big-endian). Entries are in key order, then row order.
//
// Two ways in: the whole form (parse, build), for splits and for pages that
// share a prefix; and the page image, which finds an entry without copying
// keys and adds or takes out one entry in place, for pages written without a
// shared prefix, as this engine writes them.
//
// Invariants: every entry lies inside the page's entry area and no entry
// ends before the one before it; an edit or a build that would not fit
// changes nothing and says so.

#include "Format.h"
#include "PageFile.h"
#include "Schema.h"

#include <span>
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

IndexPage parseIndexPage(const Page& page);
// Builds a page of the given kind from entries, whole, or else (`mayShare`,
// for a page that came with a shared prefix) leaving out the prefix all of
// them share; false when they do not fit.
bool buildIndexPage(const IndexPage& content, uint32_t owner, Page& page, bool mayShare = false);

// Orders two entries as an index orders them: by key, then by row.
int compareEntries(std::span<const uint8_t> aKey, RowId aRow, std::span<const uint8_t> bKey, RowId bRow);

// A page's bytes with where each entry ends, found once: entries are read
// in place, without copying keys, and one entry at a time is added or taken
// out by moving the bytes after it.
class IndexPageImage {
public:
    explicit IndexPageImage(Page page);  // a node or a leaf, else a damaged file

    const Page& page() const { return page_; }
    uint8_t type() const { return page_[0]; }
    bool isNode() const { return type() == format::kPageIndexNode; }
    uint32_t prev() const;
    uint32_t next() const;
    uint32_t tail() const;
    bool sharesPrefix() const { return prefix_ > 0; }

    std::size_t size() const { return ends_.size(); }
    Bytes key(std::size_t i) const;
    RowId row(std::size_t i) const;
    uint32_t child(std::size_t i) const;
    IndexPageEntry entry(std::size_t i) const;
    int compare(std::size_t i, std::span<const uint8_t> key, RowId row) const;
    // The first entry not before (key, row); size() when there is none.
    std::size_t lowerBound(std::span<const uint8_t> key, RowId row) const;
    // Whether entry i holds exactly this key.
    bool keyIs(std::size_t i, std::span<const uint8_t> key) const;

    // Edits of a page written without a shared prefix; false, and the page
    // as it was, when the page shares a prefix or the entry does not fit.
    bool erase(std::size_t i);
    bool insert(std::size_t i, const IndexPageEntry& entry);
    void setLinks(uint32_t prev, uint32_t next);

private:
    std::size_t begin(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }
    uint8_t at(std::size_t i, std::size_t k) const;  // byte k of entry i, the prefix included
    std::size_t length(std::size_t i) const;         // bytes of entry i, the prefix included
    void writeMask();

    Page page_;
    std::vector<uint16_t> ends_;  // where each entry ends, from kIndexFirstEntry
    std::size_t prefix_ = 0;
    std::size_t trailer_ = 0;
};

}  // namespace jet
