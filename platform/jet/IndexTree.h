#pragma once
// One index as a b-tree: node pages over leaf pages (IndexPage.h), the
// leaves chained left to right; its root page is named in the table's
// definition and its pages are listed in the index's usage map.
//
// Invariants:
// - Entries are in key order, then row order, across the leaves; each node
//   entry holds the key and row of the last entry under its child.
// - An edit descends once, then changes the leaf in place and the pages
//   above it only where a last entry changed; a split takes one new page
//   (two for a new root) and an emptied leaf goes back to the allocator.
// - A shape the editor does not handle (a node that would overflow or be
//   left with nothing, Access's tail pages, a page sharing a prefix that no
//   longer fits) rebuilds the index whole from its leaves, with the change
//   made; so an edit never leaves a tree half changed, and no edit depends on
//   the nodes being sound.
// - Reading and checking never trust a page number: a cycle, a page past
//   the end or a page of another kind is a damaged file.

#include "IndexPage.h"
#include "UsageMap.h"

#include <functional>
#include <optional>
#include <string>

namespace jet {

class IndexTree {
public:
    IndexTree(const PageFile& file, const TableDef& def, const RealIndex& index);
    // For changes; `rootMoved` records a new root page in the definition.
    IndexTree(PageFile& file, PageAllocator& allocator, const TableDef& def, const RealIndex& index,
              std::function<void(uint32_t)> rootMoved);

    // Every entry, in index order, along the leaves.
    std::vector<IndexEntry> entries() const;
    // Whether an entry holds this key for another row than `except`.
    bool holds(std::span<const uint8_t> key, std::optional<RowId> except) const;
    // What is wrong with the tree (empty when nothing): every node entry
    // names its child's last entry, the leaves chain in tree order.
    std::string check() const;

    void add(const Bytes& key, RowId row);
    // Takes out the row's entry: found by its key when the key is known,
    // else by a pass over every entry.
    void remove(const std::optional<Bytes>& key, RowId row);

private:
    struct Step {
        uint32_t page;
        IndexPageImage image;
        std::size_t slot;  // the entry taken down, in a node
    };
    bool descend(std::span<const uint8_t> key, RowId row, std::vector<Step>& path) const;
    bool addInPlace(const Bytes& key, RowId row);
    bool split(std::vector<Step>& path, IndexPage whole, bool appended);
    bool removeInPlace(const Bytes& key, RowId row);
    bool propagateLast(std::vector<Step>& path, std::size_t changed);
    void writeWhole(uint32_t page, const IndexPage& content);
    void rebuild(std::optional<RowId> without, const std::optional<IndexEntry>& with);
    void releasePage(uint32_t page);
    std::vector<uint32_t> pages() const;
    PageFile& writable();

    const PageFile& file_;
    PageFile* writable_ = nullptr;
    PageAllocator* allocator_ = nullptr;
    const TableDef& def_;
    uint32_t root_;
    uint32_t usageMap_;
    std::function<void(uint32_t)> rootMoved_;
};

}  // namespace jet
