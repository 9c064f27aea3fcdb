/*
 * Reads, builds and edits the bytes of one index page. The image's constructor turns the entry
 * mask into a rising list of end offsets and checks it once, and the readers and the binary search
 * then work from that list. parseIndexPage copies a page out into separate entries and
 * buildIndexPage packs entries into a fresh page, while erase and insert shift bytes within the
 * image's own copy. Building and editing both finish in setEnds, which keeps mask and free-space
 * count in step.
 */
#include "IndexPage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jet {

using namespace format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

// The bytes that follow the key: 4 for the row in a leaf, 8 in a node, where the child's page
// number comes after it.
std::size_t trailerOf(uint8_t type)
{
    return kIndexEntryRowSize + (type == kPageIndexNode ? kIndexEntryChildSize : 0);
}

void putEntry(uint8_t* p, const IndexPageEntry& e, bool node)
{
    if (!e.key.empty())
        std::memcpy(p, e.key.data(), e.key.size());
    p += e.key.size();
    p[0] = uint8_t(e.row.page >> 16);
    p[1] = uint8_t(e.row.page >> 8);
    p[2] = uint8_t(e.row.page);
    p[3] = uint8_t(e.row.row);
    if (node)
        for (int s = 0; s < 4; ++s)
            p[kIndexEntryRowSize + std::size_t(s)] = uint8_t(e.child >> (24 - 8 * s));
}

// The mask and the free-space count for entries ending at `ends`.
void setEnds(Page& page, const std::vector<uint16_t>& ends)
{
    std::memset(page.data() + kIndexEntryMask, 0, kIndexEntryMaskSize);
    // One bit for each offset, lowest bit first: an end at 19 sets bit 3 of mask byte 2.
    for (uint16_t end : ends)
        page[kIndexEntryMask + end / 8] |= uint8_t(1 << (end % 8));
    const std::size_t used = ends.empty() ? 0 : ends.back();
    put16(page.data() + kIndexFreeSpace, uint16_t(kPageSize - kIndexFirstEntry - used));
}

}  // namespace

int compareEntries(std::span<const uint8_t> aKey, RowId aRow, std::span<const uint8_t> bKey, RowId bRow)
{
    const std::size_t n = std::min(aKey.size(), bKey.size());
    // memcmp compares unsigned bytes, as the key order wants; with nothing to compare it is not
    // called, since the spans may hold null pointers.
    if (int c = n ? std::memcmp(aKey.data(), bKey.data(), n) : 0; c != 0)
        return c < 0 ? -1 : 1;
    if (aKey.size() != bKey.size())
        return aKey.size() < bKey.size() ? -1 : 1;
    if (aRow.pointer() != bRow.pointer())
        return aRow.pointer() < bRow.pointer() ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- the view

IndexPageImage::IndexPageImage(Page page) : page_(std::move(page))
{
    if (type() != kPageIndexNode && type() != kPageIndexLeaf)
        damaged("an index names page that is no index page.");
    prefix_ = get16(page_.data() + kIndexPrefixLength);
    trailer_ = trailerOf(type());
    const uint8_t* mask = page_.data() + kIndexEntryMask;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kIndexEntryMaskSize; ++i)
        count += std::size_t(std::popcount(mask[i]));
    ends_.resize(count);
    std::size_t k = 0;
    // Clearing the lowest set bit each round yields ends in rising order: mask byte 2 holding 0x09
    // gives 16 and 19.
    for (std::size_t i = 0; i < kIndexEntryMaskSize; ++i)
        for (unsigned m = mask[i]; m != 0; m &= m - 1)
            ends_[k++] = uint16_t(i * 8 + std::size_t(std::countr_zero(m)));
    // Ends come in order from the mask; each entry must hold at least its
    // trailer and lie inside the page.
    if (count == 0)
        return;
    // The last end is the largest, so this one test covers every entry.
    if (kIndexFirstEntry + ends_.back() > kPageSize)
        damaged("an index entry lies outside its page.");
    // Later entries read their prefix out of the first one, so it must be that long.
    if (prefix_ > ends_[0])
        damaged("an index page's shared prefix is longer than its first entry.");
    if (ends_[0] < trailer_)
        damaged("an index entry is too short.");
    // A later entry counts the prefix as its own bytes. Without this check, length minus trailer
    // could wrap to a huge unsigned number in key() and row().
    for (std::size_t i = 1; i < count; ++i)
        if (std::size_t(ends_[i] - ends_[i - 1]) + prefix_ < trailer_)
            damaged("an index entry is too short.");
}

uint32_t IndexPageImage::prev() const { return get32(page_.data() + kIndexPrevPage); }
uint32_t IndexPageImage::next() const { return get32(page_.data() + kIndexNextPage); }
uint32_t IndexPageImage::tail() const { return get32(page_.data() + kIndexTailPage); }

// With a prefix of 5 and ends 20 and 32, entry 1 stores 12 bytes but is 17 long.
std::size_t IndexPageImage::length(std::size_t i) const { return (i ? prefix_ : 0) + ends_[i] - begin(i); }

uint8_t IndexPageImage::at(std::size_t i, std::size_t k) const
{
    if (i > 0 && k < prefix_)
        return page_[kIndexFirstEntry + k];
    // The prefix is not stored here, so k is moved back by it: with a prefix of 5, byte 7 of entry
    // 1 is the third byte stored for it.
    return page_[kIndexFirstEntry + begin(i) + k - (i ? prefix_ : 0)];
}

Bytes IndexPageImage::key(std::size_t i) const
{
    const std::size_t n = length(i) - trailer_;
    Bytes out(n);
    for (std::size_t k = 0; k < n; ++k)
        out[k] = at(i, k);
    return out;
}

RowId IndexPageImage::row(std::size_t i) const
{
    const std::size_t k = length(i) - trailer_;
    return RowId{(uint32_t(at(i, k)) << 16) | (uint32_t(at(i, k + 1)) << 8) | at(i, k + 2), at(i, k + 3)};
}

uint32_t IndexPageImage::child(std::size_t i) const
{
    if (!isNode())
        return 0;
    const std::size_t k = length(i) - trailer_ + kIndexEntryRowSize;
    return (uint32_t(at(i, k)) << 24) | (uint32_t(at(i, k + 1)) << 16) | (uint32_t(at(i, k + 2)) << 8) | at(i, k + 3);
}

IndexPageEntry IndexPageImage::entry(std::size_t i) const { return IndexPageEntry{key(i), row(i), child(i)}; }

int IndexPageImage::compare(std::size_t i, std::span<const uint8_t> key, RowId row) const
{
    const std::size_t n = length(i) - trailer_;
    // These entries lie in the page in one piece, so the key can be compared as a span; the others
    // need at() for each byte. Both ways must give the same order, or lowerBound would go wrong.
    if (i == 0 || prefix_ == 0)
        return compareEntries(std::span(page_.data() + kIndexFirstEntry + begin(i), n), this->row(i), key, row);
    for (std::size_t k = 0; k < n && k < key.size(); ++k)
        if (uint8_t a = at(i, k); a != key[k])
            return a < key[k] ? -1 : 1;
    if (n != key.size())
        return n < key.size() ? -1 : 1;
    const uint32_t mine = this->row(i).pointer();
    return mine == row.pointer() ? 0 : mine < row.pointer() ? -1 : 1;
}

bool IndexPageImage::keyIs(std::size_t i, std::span<const uint8_t> key) const
{
    const std::size_t n = length(i) - trailer_;
    if (n != key.size())
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (at(i, k) != key[k])
            return false;
    return true;
}

std::size_t IndexPageImage::lowerBound(std::span<const uint8_t> key, RowId row) const
{
    // Entries before lo are less than the target and those from hi on are not, which holds only if
    // the page is in order. For a target equal to entry 2 of 3: mid 1 moves lo to 2, mid 2 moves
    // hi to 2, and 2 is returned.
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(mid, key, row) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---------------------------------------------------------------- the whole form

IndexPage parseIndexPage(const Page& page)
{
    const IndexPageImage view(page);
    IndexPage out;
    out.type = view.type();
    out.prev = view.prev();
    out.next = view.next();
    out.tail = view.tail();
    out.entries.reserve(view.size());
    for (std::size_t i = 0; i < view.size(); ++i)
        out.entries.push_back(view.entry(i));
    return out;
}

namespace {

// Lays the entries out after the header, leaving out of every entry but the
// first the first `prefix` bytes, which all share; false when they do not fit.
bool layOut(const IndexPage& content, uint32_t owner, std::size_t prefix, Page& page)
{
    page.assign(kPageSize, 0);
    page[0] = content.type;
    page[kPageMarker] = kPageMarkerValue;
    put32(page.data() + kIndexOwner, owner);
    put32(page.data() + kIndexPrevPage, content.prev);
    put32(page.data() + kIndexNextPage, content.next);
    put32(page.data() + kIndexTailPage, content.tail);
    const bool node = content.type == kPageIndexNode;
    const std::size_t trailer = trailerOf(content.type);
    std::vector<uint16_t> ends;
    std::size_t at = 0;
    Bytes whole;
    for (const auto& e : content.entries) {
        const std::size_t skip = ends.empty() ? 0 : prefix;
        const std::size_t n = e.key.size() + trailer - skip;
        // Two limits apply: the end of the page, and the mask, which has no bit for an end at or
        // beyond kIndexEntryMaskSize * 8.
        if (kIndexFirstEntry + at + n > kPageSize || at + n >= kIndexEntryMaskSize * 8)
            return false;
        whole.assign(e.key.size() + trailer, 0);
        putEntry(whole.data(), e, node);
        std::memcpy(page.data() + kIndexFirstEntry + at, whole.data() + skip, n);
        at += n;
        ends.push_back(uint16_t(at));
    }
    put16(page.data() + kIndexPrefixLength, uint16_t(prefix));
    setEnds(page, ends);
    return true;
}

// The bytes of key that every entry's key starts with.
std::size_t sharedPrefix(const IndexPage& content)
{
    if (content.entries.size() < 2)
        return 0;
    // The count can only shrink: 11 22 33, then 11 22 44, then 11 55 bring it from 3 to 2 to 1.
    // Row bytes are not counted, even where they agree.
    const Bytes& first = content.entries.front().key;
    std::size_t n = first.size();
    for (const auto& e : content.entries) {
        std::size_t k = 0;
        while (k < n && k < e.key.size() && e.key[k] == first[k])
            ++k;
        n = k;
    }
    return n;
}

}  // namespace

bool buildIndexPage(const IndexPage& content, uint32_t owner, Page& page, bool mayShare)
{
    // Entries whole, so that later edits can be made in place; when they do
    // not fit so, with the prefix they share left out, as Access and other
    // writers do.
    if (layOut(content, owner, 0, page))
        return true;
    if (!mayShare)
        return false;
    const std::size_t prefix = sharedPrefix(content);
    return prefix > 0 && layOut(content, owner, prefix, page);
}

// ---------------------------------------------------------------- edits in place

void IndexPageImage::writeMask() { setEnds(page_, ends_); }

bool IndexPageImage::erase(std::size_t i)
{
    // With a shared prefix the stored bytes depend on the first entry, so moving entries alone
    // would not do; the caller rebuilds the page instead.
    if (sharesPrefix() || i >= size())
        return false;
    const std::size_t from = begin(i), to = ends_[i], used = ends_.back(), len = to - from;
    uint8_t* area = page_.data() + kIndexFirstEntry;
    std::memmove(area + from, area + to, used - to);
    std::memset(area + used - len, 0, len);
    ends_.erase(ends_.begin() + long(i));
    for (std::size_t k = i; k < ends_.size(); ++k)
        ends_[k] = uint16_t(ends_[k] - len);
    writeMask();
    return true;
}

bool IndexPageImage::insert(std::size_t i, const IndexPageEntry& entry)
{
    // i may equal size(), which appends. The caller must get i from lowerBound, as the order is
    // not checked here.
    if (sharesPrefix() || i > size())
        return false;
    const std::size_t n = entry.key.size() + trailer_;
    const std::size_t used = ends_.empty() ? 0 : ends_.back(), from = begin(i);
    if (kIndexFirstEntry + used + n > kPageSize || used + n >= kIndexEntryMaskSize * 8)
        return false;
    uint8_t* area = page_.data() + kIndexFirstEntry;
    std::memmove(area + from + n, area + from, used - from);
    putEntry(area + from, entry, isNode());
    // An 8-byte entry put at 1 among ends 10 and 22 gives 10, 18, 30.
    ends_.insert(ends_.begin() + long(i), uint16_t(from + n));
    for (std::size_t k = i + 1; k < ends_.size(); ++k)
        ends_[k] = uint16_t(ends_[k] + n);
    writeMask();
    return true;
}

// Only header fields change, so this works on a page with a shared prefix too; the tail link
// stays.
void IndexPageImage::setLinks(uint32_t prev, uint32_t next)
{
    put32(page_.data() + kIndexPrevPage, prev);
    put32(page_.data() + kIndexNextPage, next);
}

}  // namespace jet
