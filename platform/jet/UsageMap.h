#pragma once
// Usage maps and the page allocator.
//
// A usage map says which pages belong to something: a table's pages, its
// pages with room, an index's pages, a long-value column's pages, and (the
// global map, row 0 of page 1) the file's free pages. A map is one row of a
// data page, in one of two forms: inline, a start page and a bitmap; or a
// reference map, the numbers of usage-map pages, the k-th a bitmap of the
// kMapPageCapacity pages from k * kMapPageCapacity on.
//
// Invariants:
// - A page is in a map exactly when its bit is set. Reading, adding and
//   removing check the row and its map pages the same way, and a map that
//   breaks the layout is a damaged file, whichever of them finds it.
// - Adding a page never drops another: an inline map whose window cannot
//   take the page moves its window when every page still fits, else becomes
//   a reference map.
// - The allocator takes a page the global map marks free only when the page
//   is blank (type 00, or a data page of nobody with no rows), so a map that
//   says too much costs nothing; it gives pages back blanked and marked free.
//   Pages past the end of the file are always free; a new page is taken from
//   there when no free page is blank.

#include "PageFile.h"

#include <cstdint>
#include <set>
#include <vector>

namespace jet {

class PageAllocator;

class UsageMap {
public:
    // The map in the row that `rowPointer` names (page << 8 | row).
    UsageMap(const PageFile& file, uint32_t rowPointer);
    UsageMap(PageFile& file, uint32_t rowPointer);

    // Its pages in ascending order, each inside the file.
    std::vector<uint32_t> pages() const;
    bool contains(uint32_t page) const;

    // Changes: only through a map made on a writable PageFile, inside a change.
    void add(uint32_t page, PageAllocator& allocator);
    void remove(uint32_t page);

    // An empty inline map row as Access lays one out, and one holding `pages`
    // (for maps made before their pages are written).
    static Bytes emptyRow();
    static Bytes inlineRow(const std::vector<uint32_t>& pages);

private:
    struct Row {
        Page page;
        std::size_t start = 0, end = 0;
        uint8_t type() const { return page[start]; }
        std::size_t size() const { return end - start; }
        uint8_t* data() { return page.data() + start; }
        const uint8_t* data() const { return page.data() + start; }
    };
    Row readRow() const;
    // The usage-map page of a reference map for the k-th range; 0 when it has none.
    uint32_t mapPageAt(const Row& row, std::size_t k) const;
    PageFile& writable() const;

    const PageFile& file_;
    PageFile* writable_ = nullptr;
    uint32_t mapPage_;
    std::size_t slot_;
};

class PageAllocator {
public:
    explicit PageAllocator(PageFile& file);

    uint32_t allocate();
    // Gives back a page nothing reaches any more.
    void release(uint32_t page);

private:
    PageFile& file_;
    std::set<uint32_t> inUse_;  // marked free but not blank: passed over for this allocator's life
};

}  // namespace jet
