/*
 * Finds, adds and removes entries in an index held as a tree of pages, where each node entry
 * repeats the last entry of the child page it names. descend records the pages from root to leaf
 * as a path of images, and the in-place edits change those images and write them back. A page
 * whose last entry changes must have the entries above it changed too, which propagateLast does.
 * When an edit cannot be made this way, the whole tree is built anew from the leaf chain. root_
 * follows the root, and rootMoved_ passes on its new number.
 */
#include "IndexTree.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace jet {

using namespace format;

namespace {

constexpr std::size_t kMaxDepth = 16;

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

}  // namespace

IndexTree::IndexTree(const PageFile& file, const TableDef& def, const RealIndex& index)
    : file_(file), def_(def), root_(index.rootPage), usageMap_(index.usageMap)
{
}

IndexTree::IndexTree(PageFile& file, PageAllocator& allocator, const TableDef& def, const RealIndex& index,
                     std::function<void(uint32_t)> rootMoved)
    : file_(file), writable_(&file), allocator_(&allocator), def_(def), root_(index.rootPage),
      usageMap_(index.usageMap), rootMoved_(std::move(rootMoved))
{
}

PageFile& IndexTree::writable()
{
    if (!writable_)
        throw std::logic_error("an index is changed through a read-only tree");
    return *writable_;
}

// ---------------------------------------------------------------- reading

std::vector<IndexEntry> IndexTree::entries() const
{
    std::vector<IndexEntry> out;
    const uint32_t count = file_.pageCount();
    std::set<uint32_t> seen;
    uint32_t pageNo = root_;
    // Down the left edge to the first leaf.
    for (;;) {
        if (pageNo == 0 || pageNo >= count)
            damaged("an index of table '" + def_.name + "' names page " + std::to_string(pageNo) +
                    ", past the end of the file.");
        if (!seen.insert(pageNo).second)
            damaged("the index pages of table '" + def_.name + "' form a cycle.");
        const IndexPageImage p(file_.read(pageNo));
        if (!p.isNode())
            break;
        // A node without entries may still lead on through its tail page; with neither, the index
        // is empty.
        if (p.size() == 0) {
            if (p.tail() == 0)
                return out;
            pageNo = p.tail();
            continue;
        }
        pageNo = p.child(0);
    }
    // The first leaf is already in the set from the way down and would pass for a loop.
    seen.clear();
    while (pageNo != 0) {
        if (pageNo >= count)
            damaged("an index leaf chain of table '" + def_.name + "' runs past the end of the file.");
        if (!seen.insert(pageNo).second)
            damaged("the index leaf chain of table '" + def_.name + "' loops.");
        const IndexPageImage p(file_.read(pageNo));
        if (p.isNode())
            damaged("an index leaf chain of table '" + def_.name + "' reaches a page that is no leaf.");
        for (std::size_t i = 0; i < p.size(); ++i)
            out.push_back(IndexEntry{p.key(i), p.row(i)});
        pageNo = p.next();
    }
    return out;
}

// Fills path from root to leaf, with the slot taken in each node. False means the tree has a shape
// that this walk does not handle, or a bad link; no error is thrown, since callers then take the
// slower way through entries().
bool IndexTree::descend(std::span<const uint8_t> key, RowId row, std::vector<Step>& path) const
{
    std::set<uint32_t> seen;
    uint32_t n = root_;
    for (;;) {
        if (n == 0 || n >= file_.pageCount() || !seen.insert(n).second || path.size() > kMaxDepth)
            return false;
        IndexPageImage p(file_.read(n));
        if (!p.isNode()) {
            path.push_back({n, std::move(p), 0});
            return true;
        }
        // A path step names a child by slot, which a tail page does not have.
        if (p.tail() != 0 || p.size() == 0)
            return false;
        // Each node entry is its child's last entry, so the first one not before the target leads
        // to the right leaf. Beyond them all, the last child is taken, where an append belongs:
        // among 10, 20, 30, target 15 takes slot 1 and 35 takes slot 2.
        const std::size_t s = std::min(p.lowerBound(key, row), p.size() - 1);
        const uint32_t child = p.child(s);
        path.push_back({n, std::move(p), s});
        n = child;
    }
}

// Looks for the key under any row but `except`, so that a row's own entry does not count as a
// duplicate.
bool IndexTree::holds(std::span<const uint8_t> key, std::optional<RowId> except) const
{
    std::vector<Step> path;
    // Row 0, 0 sorts before other rows, so the search lands on the first entry with this key.
    if (!descend(key, RowId{0, 0}, path)) {
        for (const auto& e : entries())
            if (e.key.size() == key.size() && std::equal(e.key.begin(), e.key.end(), key.begin()) &&
                (!except || e.row != *except))
                return true;
        return false;
    }
    IndexPageImage leaf = std::move(path.back().image);
    std::set<uint32_t> seen;
    std::size_t from = leaf.lowerBound(key, RowId{0, 0});
    for (;;) {
        // Entries with one key may run on into later leaves, so the loop goes on until it meets
        // another key, finds a row or the chain ends.
        for (std::size_t i = from; i < leaf.size(); ++i) {
            if (!leaf.keyIs(i, key))
                return false;
            if (!except || leaf.row(i) != *except)
                return true;
        }
        const uint32_t next = leaf.next();
        if (next == 0 || !seen.insert(next).second || next >= file_.pageCount())
            return false;
        leaf = IndexPageImage(file_.read(next));
        from = 0;
    }
}

std::string IndexTree::check() const
{
    std::vector<uint32_t> leaves;
    std::string problem;
    std::set<uint32_t> seen;
    std::function<void(uint32_t, std::size_t)> walk = [&](uint32_t n, std::size_t depth) {
        if (!problem.empty())
            return;
        if (depth > kMaxDepth || n == 0 || n >= file_.pageCount() || !seen.insert(n).second) {
            problem = "bad page " + std::to_string(n);
            return;
        }
        const IndexPageImage p(file_.read(n));
        if (!p.isNode()) {
            leaves.push_back(n);
            return;
        }
        for (std::size_t i = 0; i < p.size(); ++i) {
            const uint32_t child = p.child(i);
            if (child == 0 || child >= file_.pageCount()) {
                problem = "node " + std::to_string(n) + " names page " + std::to_string(child);
                return;
            }
            const IndexPageImage c(file_.read(child));
            // The rule that searches and edits depend on: a node entry equals its child's last
            // entry, in key and row.
            if (c.size() == 0 || !c.keyIs(c.size() - 1, p.key(i)) || c.row(c.size() - 1) != p.row(i))
                problem = "node " + std::to_string(n) + " does not name the last entry of page " + std::to_string(child);
            walk(child, depth + 1);
        }
    };
    walk(root_, 0);
    if (!problem.empty())
        return problem;
    // The walk goes depth first from slot 0 up, so leaves is in key order and each one's
    // neighbours must be its chain links. An empty leaf is allowed only as the whole tree.
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const IndexPageImage p(file_.read(leaves[i]));
        const uint32_t prev = i ? leaves[i - 1] : 0, next = i + 1 < leaves.size() ? leaves[i + 1] : 0;
        if (p.prev() != prev || p.next() != next)
            return "leaf " + std::to_string(leaves[i]) + " is chained out of tree order";
        if (p.size() == 0 && leaves.size() > 1)
            return "leaf " + std::to_string(leaves[i]) + " is empty";
    }
    return "";
}

// ---------------------------------------------------------------- changes

// An edit in place may find that it cannot finish (a node above has no
// room for a longer last entry) after it has written the leaf: what it
// wrote is taken back, so that the rebuild starts from the tree as it was
// and does not take the half-made edit for one already done.
void IndexTree::add(const Bytes& key, RowId row)
{
    {
        // The inner block ends before rebuild runs, so an uncommitted attempt is already undone
        // when entries() reads the leaves.
        PageFile::Change attempt(writable());
        if (addInPlace(key, row)) {
            attempt.commit();
            return;
        }
    }
    rebuild(std::nullopt, IndexEntry{key, row});
}

void IndexTree::remove(const std::optional<Bytes>& key, RowId row)
{
    // Without a key there is nothing to descend by; rebuild then drops the row's entries whatever
    // their keys.
    if (key) {
        PageFile::Change attempt(writable());
        if (removeInPlace(*key, row)) {
            attempt.commit();
            return;
        }
    }
    rebuild(row, std::nullopt);
}

void IndexTree::writeWhole(uint32_t page, const IndexPage& content)
{
    Page out;
    // Callers split or refuse content that is too long before they come here, so a page that does
    // not fit is a programming error rather than bad data.
    if (!buildIndexPage(content, def_.page, out))
        throw std::logic_error("an index page was written that does not fit");
    writable().write(page, out);
}

// After the last entry under path[changed] changed, the node entries above
// that name it.
bool IndexTree::propagateLast(std::vector<Step>& path, std::size_t changed)
{
    // path[l] is the parent of path[l + 1]: for a leaf at index 2 this visits 1, then 0.
    for (std::size_t l = changed; l-- > 0;) {
        Step& up = path[l];
        const IndexPageImage& child = path[l + 1].image;
        if (child.size() == 0)
            return false;
        IndexPageEntry last = child.entry(child.size() - 1);
        IndexPageImage& node = up.image;
        if (node.keyIs(up.slot, last.key) && node.row(up.slot) == last.row)
            return true;
        last.child = node.child(up.slot);
        const bool lastOfNode = up.slot + 1 == node.size();
        // The edit is made on a copy, because erase may succeed and insert then fail; node must
        // still hold the old entry when the page is built anew below.
        IndexPageImage edited = node;
        if (!(edited.erase(up.slot) && edited.insert(up.slot, last))) {
            IndexPage whole = parseIndexPage(node.page());
            whole.entries[up.slot] = last;
            Page built;
            if (!buildIndexPage(whole, def_.page, built, node.sharesPrefix()))
                return false;
            edited = IndexPageImage(std::move(built));
        }
        writable().write(up.page, edited.page());
        node = std::move(edited);
        // Only a node's last entry is repeated in its parent, so a change to an earlier slot ends
        // here.
        if (!lastOfNode)
            return true;
    }
    return true;
}

bool IndexTree::addInPlace(const Bytes& key, RowId row)
{
    std::vector<Step> path;
    if (!descend(key, row, path))
        return false;
    Step& leaf = path.back();
    const std::size_t pos = leaf.image.lowerBound(key, row);
    // The entry is already there; this counts as done, so adding it again changes nothing.
    if (pos < leaf.image.size() && leaf.image.compare(pos, key, row) == 0)
        return true;
    const bool appended = pos == leaf.image.size();
    // An insert fails on a full leaf or one with a shared prefix. The second kind may still fit
    // when the page is built anew, so the split comes only after that.
    if (!leaf.image.insert(pos, IndexPageEntry{key, row, 0})) {
        IndexPage whole = parseIndexPage(leaf.image.page());
        whole.entries.insert(whole.entries.begin() + long(pos), IndexPageEntry{key, row, 0});
        Page built;
        if (!buildIndexPage(whole, def_.page, built, leaf.image.sharesPrefix()))
            return split(path, std::move(whole), appended);
        leaf.image = IndexPageImage(std::move(built));
    }
    writable().write(leaf.page, leaf.image.page());
    return !appended || propagateLast(path, path.size() - 1);
}

// The leaf at the path's end, with the new entry in `whole`, into two.
bool IndexTree::split(std::vector<Step>& path, IndexPage whole, bool appended)
{
    PageFile& file = writable();
    Step& leaf = path.back();
    auto& es = whole.entries;
    // An append keeps the old page full and starts a new one; otherwise the
    // entries are shared half and half.
    const std::size_t keep = appended ? es.size() - 1 : es.size() / 2;
    // With 9 entries, an append leaves 8 and 1, any other insert 4 and 5.
    IndexPage right;
    right.type = kPageIndexLeaf;
    right.entries.assign(es.begin() + long(keep), es.end());
    IndexPage left = whole;
    left.entries.resize(keep);
    // A single entry too big for the page would leave nothing on the left.
    if (left.entries.empty())
        return false;
    Step* parent = path.size() > 1 ? &path[path.size() - 2] : nullptr;
    IndexPage up;
    if (parent) {
        up = parseIndexPage(parent->image.page());
        auto& ue = up.entries;
        // The old slot now names the left half's last entry and a new one the right half's. Its
        // child is 0 for now, since no page is allocated yet and the number does not change the
        // size.
        ue[parent->slot] = IndexPageEntry{left.entries.back().key, left.entries.back().row, leaf.page};
        ue.insert(ue.begin() + long(parent->slot) + 1,
                  IndexPageEntry{right.entries.back().key, right.entries.back().row, 0});
        Page scratch;
        if (!buildIndexPage(up, def_.page, scratch))
            return false;
    }
    // Nothing is written before this point: a refusal leaves the tree as it was.
    Page scratch;
    if (!buildIndexPage(right, def_.page, scratch) || !buildIndexPage(left, def_.page, scratch))
        return false;
    const uint32_t q = allocator_->allocate();
    // The chain becomes old leaf, q, former next; right.next must be read before left.next is
    // overwritten.
    right.prev = leaf.page;
    right.next = left.next;
    left.next = q;
    writeWhole(q, right);
    if (usageMap_)
        UsageMap(file, usageMap_).add(q, *allocator_);
    if (right.next) {
        IndexPageImage after(file.read(right.next));
        after.setLinks(q, after.next());
        file.write(right.next, after.page());
    }
    writeWhole(leaf.page, left);
    if (parent) {
        up.entries[parent->slot + 1].child = q;
        Page built;
        // This cannot fail for size: the same entries fitted in the trial above, and only the
        // child number differs.
        buildIndexPage(up, def_.page, built);
        file.write(parent->page, built);
        parent->image = IndexPageImage(std::move(built));
        // The right half is now the parent's last entry, so the nodes above need it. With slot 2
        // of 3 entries the parent now has 4, and 2 + 2 == 4. The slot moves on, and propagation
        // starts from the parent.
        if (parent->slot + 2 == up.entries.size()) {
            parent->slot += 1;
            return propagateLast(path, path.size() - 2);
        }
        return true;
    }
    // The root was the only leaf: a new root above the two.
    IndexPage root;
    root.type = kPageIndexNode;
    root.entries.push_back({left.entries.back().key, left.entries.back().row, leaf.page});
    root.entries.push_back({right.entries.back().key, right.entries.back().row, q});
    if (!buildIndexPage(root, def_.page, scratch))
        throw UnsupportedError("An index key is too long for an index page.");
    const uint32_t r = allocator_->allocate();
    writeWhole(r, root);
    if (usageMap_)
        UsageMap(file, usageMap_).add(r, *allocator_);
    root_ = r;
    rootMoved_(r);
    return true;
}

bool IndexTree::removeInPlace(const Bytes& key, RowId row)
{
    PageFile& file = writable();
    std::vector<Step> path;
    if (!descend(key, row, path))
        return false;
    Step& leaf = path.back();
    const std::size_t i = leaf.image.lowerBound(key, row);
    const std::size_t n = leaf.image.size();
    if (i >= n || leaf.image.compare(i, key, row) != 0)
        return false;
    const bool last = i + 1 == n;
    // A leaf with other entries just loses one. A leaf that is also the root may become empty, as
    // an empty index keeps one page.
    if (n > 1 || path.size() == 1) {
        if (!leaf.image.erase(i)) {
            IndexPage whole = parseIndexPage(leaf.image.page());
            whole.entries.erase(whole.entries.begin() + long(i));
            Page built;
            if (!buildIndexPage(whole, def_.page, built, leaf.image.sharesPrefix()))
                return false;
            leaf.image = IndexPageImage(std::move(built));
        }
        file.write(leaf.page, leaf.image.page());
        return !last || n == 1 || propagateLast(path, path.size() - 1);
    }
    // The leaf empties: its parent lets go of it and its neighbours close ranks.
    Step& parent = path[path.size() - 2];
    // Taking out the only entry would leave an empty node, so this case goes to the rebuild.
    if (parent.image.size() == 1)
        return false;
    const bool parentLast = parent.slot + 1 == parent.image.size();
    if (!parent.image.erase(parent.slot)) {
        IndexPage whole = parseIndexPage(parent.image.page());
        whole.entries.erase(whole.entries.begin() + long(parent.slot));
        Page built;
        if (!buildIndexPage(whole, def_.page, built, parent.image.sharesPrefix()))
            return false;
        parent.image = IndexPageImage(std::move(built));
    }
    file.write(parent.page, parent.image.page());
    const uint32_t prev = leaf.image.prev(), next = leaf.image.next();
    if (prev) {
        IndexPageImage before(file.read(prev));
        before.setLinks(before.prev(), next);
        file.write(prev, before.page());
    }
    if (next) {
        IndexPageImage after(file.read(next));
        after.setLinks(prev, after.next());
        file.write(next, after.page());
    }
    releasePage(leaf.page);
    if (!parentLast)
        return true;
    // With the leaf gone, the parent is the end of the path, and its new last entry must be named
    // above.
    path.pop_back();
    return propagateLast(path, path.size() - 1);
}

void IndexTree::releasePage(uint32_t page)
{
    if (usageMap_)
        UsageMap(writable(), usageMap_).remove(page);
    allocator_->release(page);
}

std::vector<uint32_t> IndexTree::pages() const
{
    std::vector<uint32_t> out;
    std::vector<uint32_t> todo{root_};
    // Bad or repeated numbers are passed over, so each page is listed once and rebuild releases
    // none twice.
    std::set<uint32_t> seen;
    while (!todo.empty()) {
        const uint32_t n = todo.back();
        todo.pop_back();
        if (n == 0 || n >= file_.pageCount() || !seen.insert(n).second)
            continue;
        const IndexPageImage p(file_.read(n));
        out.push_back(n);
        if (p.isNode()) {
            for (std::size_t i = 0; i < p.size(); ++i)
                todo.push_back(p.child(i));
            if (p.tail())
                todo.push_back(p.tail());
        }
    }
    return out;
}

void IndexTree::rebuild(std::optional<RowId> without, const std::optional<IndexEntry>& with)
{
    PageFile& file = writable();
    std::vector<IndexEntry> all = entries();
    const std::vector<IndexEntry> before = all;
    if (without)
        all.erase(std::remove_if(all.begin(), all.end(), [&](const IndexEntry& e) { return e.row == *without; }),
                  all.end());
    if (with) {
        auto less = [](const IndexEntry& a, const IndexEntry& b) {
            return compareEntries(a.key, a.row, b.key, b.row) < 0;
        };
        auto at = std::lower_bound(all.begin(), all.end(), *with, less);
        // lower_bound gives the first entry not less than *with; if *with is not less than that
        // one either, the two are equal and it is not added again.
        if (at == all.end() || less(*with, *at))
            all.insert(at, *with);
    }
    if (all.size() == before.size() &&
        std::equal(all.begin(), all.end(), before.begin(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key && a.row == b.row; }))
        return;

    // Leaves first, as full as they go.
    std::vector<IndexPage> leaves(1);
    // Starting with one leaf means that an index without entries still gets a page.
    leaves[0].type = kPageIndexLeaf;
    Page scratch;
    // Each entry is tried on the current leaf; when it does not fit it is taken off and opens the
    // next one.
    for (const auto& e : all) {
        IndexPage& cur = leaves.back();
        cur.entries.push_back(IndexPageEntry{e.key, e.row, 0});
        if (!buildIndexPage(cur, def_.page, scratch)) {
            cur.entries.pop_back();
            if (cur.entries.empty())
                throw UnsupportedError("An index key is too long for an index page.");
            IndexPage next;
            next.type = kPageIndexLeaf;
            next.entries.push_back(IndexPageEntry{e.key, e.row, 0});
            leaves.push_back(std::move(next));
        }
    }
    if (leaves.size() == 1 && file.read(root_)[0] == kPageIndexLeaf) {
        // One page: a single write replaces it whole.
        writeWhole(root_, leaves[0]);
        return;
    }
    // The old pages go back first, so that the new tree takes them again.
    for (uint32_t old : pages())
        releasePage(old);
    std::vector<IndexPage> level = std::move(leaves);
    uint8_t type = kPageIndexLeaf;
    uint32_t rootPage = 0;
    for (;;) {
        // All numbers of a level come first, because each page names the one after it.
        std::vector<uint32_t> numbers;
        for (std::size_t k = 0; k < level.size(); ++k)
            numbers.push_back(allocator_->allocate());
        for (std::size_t k = 0; k < level.size(); ++k) {
            level[k].type = type;
            level[k].prev = k > 0 ? numbers[k - 1] : 0;
            level[k].next = k + 1 < level.size() ? numbers[k + 1] : 0;
            if (!buildIndexPage(level[k], def_.page, scratch))
                throw UnsupportedError("An index page overflowed.");
            file.write(numbers[k], scratch);
            if (usageMap_)
                UsageMap(file, usageMap_).add(numbers[k], *allocator_);
        }
        if (level.size() == 1) {
            rootPage = numbers[0];
            break;
        }
        // The level above holds each page's last entry and its number.
        std::vector<IndexPage> up(1);
        up[0].type = kPageIndexNode;
        // If a node held two entries, five pages would give levels of 3, 2 and 1.
        for (std::size_t k = 0; k < level.size(); ++k) {
            const auto& last = level[k].entries.back();
            IndexPageEntry ne{last.key, last.row, numbers[k]};
            up.back().entries.push_back(ne);
            if (!buildIndexPage(up.back(), def_.page, scratch)) {
                up.back().entries.pop_back();
                IndexPage next;
                next.type = kPageIndexNode;
                next.entries.push_back(ne);
                up.push_back(std::move(next));
            }
        }
        level = std::move(up);
        type = kPageIndexNode;
    }
    // The old root was released above, so the new number is passed on even if the allocator gives
    // out the same one.
    root_ = rootPage;
    rootMoved_(rootPage);
}

}  // namespace jet
