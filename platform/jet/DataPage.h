#pragma once
// A data page: a table's rows, a long value's rows, usage-map rows. After the
// header comes a table of 2-byte slots, one a row, each holding where its row
// starts and two flags; the rows lie below the table, packed towards the
// page's end, slot 0 highest: a row ends where the row of the slot before it
// starts. The reader and the writer both see a page through this one view.
//
// Invariants:
// - Rows lie below the slot table in slot order and never overlap; the
//   page's free-space count is the room between the table and the rows.
// - A slot flagged deleted and overflow together (dropped) owns no bytes. A
//   slot flagged only deleted may be the data of an overflow row elsewhere
//   and keeps its bytes.
// - A row id names a slot, and a deleted row's id must name no new row for as
//   long as that can be helped: a new row takes a fresh slot while the page
//   has fewer than kMaxRowsPerPage, and only then a dropped one.
// - Every number read from a page is checked against the page; a page that
//   breaks the layout is a damaged file.

#include "Format.h"
#include "PageFile.h"
#include "Schema.h"

#include <span>
#include <vector>

namespace jet {

inline constexpr uint16_t kRowDropped = format::kRowDeleted | format::kRowOverflow;

struct RowSlot {
    std::size_t start = 0, end = 0;
    uint16_t flags = 0;
    bool deleted() const { return (flags & format::kRowDeleted) != 0; }
    bool overflow() const { return (flags & format::kRowOverflow) != 0; }
    bool dropped() const { return (flags & kRowDropped) == kRowDropped; }
};

// Reading a page in place.
class DataPageView {
public:
    explicit DataPageView(const Page& page);  // checks the slot count
    uint8_t type() const { return page_[0]; }
    uint32_t owner() const;
    // A data page that holds rows of the table (or long values) `owner`.
    bool holds(uint32_t owner) const { return type() == format::kPageData && this->owner() == owner; }
    std::size_t rowCount() const { return count_; }
    // Whether a new row of this size fits, with a slot for it (as DataPage::fits).
    bool fits(std::size_t rowSize) const;
    RowSlot slot(std::size_t s) const;  // checked
    std::span<const uint8_t> row(std::size_t s) const;
    std::span<const uint8_t> row(const RowSlot& s) const;

private:
    const Page& page_;
    std::size_t count_ = 0;
};

// A page as its slots and row bytes, rebuilt whole when written.
class DataPage {
public:
    static DataPage parse(const Page& page);
    static DataPage empty(uint32_t owner);

    uint32_t owner() const { return owner_; }
    std::size_t slots() const { return rows_.size(); }
    const Bytes& row(std::size_t s) const { return rows_[s]; }
    uint16_t flags(std::size_t s) const { return flags_[s]; }
    bool hasLiveRows() const;

    // Whether a new row of this size fits, with a slot for it.
    bool fits(std::size_t rowSize) const;
    // Adds a row that fits() and returns its slot.
    std::size_t add(Bytes row, uint16_t flags = 0);
    void replace(std::size_t s, Bytes row) { rows_[s] = std::move(row); }
    void setFlags(std::size_t s, uint16_t flags) { flags_[s] = flags; }
    // The bytes the page would use, slot table included.
    std::size_t used() const;
    Page build() const;

private:
    std::size_t reusableSlot() const;  // slots() when none

    uint32_t owner_ = 0;
    std::vector<uint16_t> flags_;
    std::vector<Bytes> rows_;
};

// Gives up one row's bytes in place, the quick path of a deletion: the rows
// after it in slot order move up over it and the slot is flagged dropped.
void dropRowInPlace(Page& page, std::size_t slot);

// The bytes of the row a row pointer names, checked (a usage map, a long value).
Bytes readRowAt(const PageFile& file, uint32_t pointer);

}  // namespace jet
