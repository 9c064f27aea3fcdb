#pragma once
// Long values (memo and OLE) as the file keeps them. The field in the row
// holds the value's length and form: the bytes themselves (inline, when
// short), a pointer to one row on a long-value page, or a pointer to the
// first of a chain of rows, each starting with a pointer to the next.
//
// Invariants:
// - Long-value pages (owner "LVAL") hold the rows of one column's values and
//   are listed in that column's two usage maps, its pages and its pages with
//   room, where the table has them.
// - A chain is written last row first, so every pointer names a row already
//   written.
// - Only rows on long-value pages are ever given up (a damaged pointer may
//   name another table's row); a page left without rows goes back to the
//   page allocator, out of the column's maps.
// - Reading follows at most as many rows as the length needs, and a chain
//   that loops or ends early is a damaged file.

#include "RowCodec.h"
#include "UsageMap.h"

#include <map>
#include <set>

namespace jet {

// Long-value pages that gave up rows in this process: where values of a
// column without usage maps go next. Only a hint: checked before use.
struct LongValueHints {
    std::set<uint32_t> pagesWithRoom;
};

class LongValueStore : public LongValueReader, public LongValueWriter {
public:
    explicit LongValueStore(const PageFile& file) : file_(file) {}
    LongValueStore(PageFile& file, PageAllocator& allocator, LongValueHints& hints)
        : file_(file), writable_(&file), allocator_(&allocator), hints_(&hints)
    {
    }

    Bytes read(std::span<const uint8_t> field) const override;
    // Places the value and returns its field.
    Bytes write(const Column& column, const Bytes& data) override;
    // Gives up the rows of the value a field names (none for an inline one).
    // A value that cannot be followed is left where it is.
    void release(const Column& column, std::span<const uint8_t> field);

private:
    RowId placeRow(const Column& column, const Bytes& row);
    void gaveUpRow(const Column& column, uint32_t page, const Page& content);

    const PageFile& file_;
    PageFile* writable_ = nullptr;
    PageAllocator* allocator_ = nullptr;
    LongValueHints* hints_ = nullptr;
    std::map<uint16_t, uint32_t> lastPage_;  // by column number, in this change
};

}  // namespace jet
