/*
 * Keeps the bitmaps that say which pages belong to an owner, and hands out and takes back pages of
 * the file. A map object holds only the place of its row: each operation reads and checks the row
 * again, changes a copy of the page and writes that back. Adding a page may need new map pages,
 * which come from the allocator. The allocator works the same way on the global map in page 1, and
 * remembers between calls only the pages it found wrongly marked free.
 */
#include "UsageMap.h"

#include "DataPage.h"
#include "Format.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace jet {

using namespace format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

// Bits count from the lowest of each byte: bit 10 is mask 4 of byte 1.
bool bitAt(const uint8_t* bits, std::size_t i) { return (bits[i / 8] >> (i % 8)) & 1; }
void setBit(uint8_t* bits, std::size_t i) { bits[i / 8] = uint8_t(bits[i / 8] | (1 << (i % 8))); }
void clearBit(uint8_t* bits, std::size_t i) { bits[i / 8] = uint8_t(bits[i / 8] & ~(1 << (i % 8))); }

// The pages of a bitmap whose bit 0 stands for `base`, each checked against the file.
void collect(const uint8_t* bits, std::size_t bytes, uint64_t base, uint32_t pageCount, std::vector<uint32_t>& out)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        if (!bits[i])
            continue;
        for (int b = 0; b < 8; ++b) {
            if (!(bits[i] & (1 << b)))
                continue;
            // Computed in 64 bits so that a damaged, very large base cannot wrap round and pass
            // the check below. With base 16, bit 3 of byte 1 is page 16 + 8 + 3 = 27.
            const uint64_t page = base + i * 8 + std::size_t(b);
            if (page >= pageCount)
                damaged("a usage map names page " + std::to_string(page) + ", past the end of the file.");
            out.push_back(uint32_t(page));
        }
    }
}

// Exists in memory only; the caller allocates a page number and writes it.
Page emptyMapPage()
{
    Page mp(kPageSize, 0);
    mp[0] = kPageUsageMap;
    mp[kPageMarker] = kPageMarkerValue;
    return mp;
}

}  // namespace

// ---------------------------------------------------------------- UsageMap

UsageMap::UsageMap(const PageFile& file, uint32_t rowPointer)
    : file_(file), mapPage_(RowId::fromPointer(rowPointer).page), slot_(RowId::fromPointer(rowPointer).row)
{
}

UsageMap::UsageMap(PageFile& file, uint32_t rowPointer) : UsageMap(static_cast<const PageFile&>(file), rowPointer)
{
    // This pointer is all that sets a writable map apart; the other constructor leaves it null and
    // changes then throw.
    writable_ = &file;
}

PageFile& UsageMap::writable() const
{
    if (!writable_)
        throw std::logic_error("a usage map is changed through a read-only view");
    return *writable_;
}

// Returns the row together with its own copy of the page. Changes made through data() reach the
// file only when the caller writes that page to mapPage_.
UsageMap::Row UsageMap::readRow() const
{
    if (mapPage_ == 0 || mapPage_ >= file_.pageCount())
        damaged("a usage map lies on page " + std::to_string(mapPage_) + ", past the end of the file.");
    Row r;
    r.page = file_.read(mapPage_);
    // The page type is checked before the page is read as a table of row slots.
    if (r.page[0] != kPageData)
        damaged("a usage map lies on page " + std::to_string(mapPage_) + ", which is no data page.");
    DataPageView view(r.page);
    if (slot_ >= view.rowCount())
        damaged("a usage map row is missing.");
    const RowSlot s = view.slot(slot_);
    r.start = s.start;
    r.end = s.end;
    // The minimum length lets callers read the type and start page, and subtract kMapInlineBits
    // from the size without going below zero.
    if (s.dropped() || r.size() < kMapInlineBits)
        damaged("a usage map row is too short.");
    if (r.type() != kMapInline && r.type() != kMapReference)
        damaged("a usage map is of unknown kind " + std::to_string(r.type()) + ".");
    return r;
}

// Gives 0 both for an entry past the row's end and for an entry that is empty, so readers treat
// either as a range without pages. A number past the end of the file is damage instead.
uint32_t UsageMap::mapPageAt(const Row& row, std::size_t k) const
{
    const std::size_t at = kMapReferencePages + kMapReferenceSize * k;
    if (at + kMapReferenceSize > row.size())
        return 0;
    const uint32_t n = get32(row.data() + at);
    if (n == 0)
        return 0;
    if (n >= file_.pageCount())
        damaged("a usage map names page " + std::to_string(n) + ", past the end of the file.");
    return n;
}

std::vector<uint32_t> UsageMap::pages() const
{
    const Row row = readRow();
    std::vector<uint32_t> out;
    const uint32_t count = file_.pageCount();
    if (row.type() == kMapInline) {
        collect(row.data() + kMapInlineBits, row.size() - kMapInlineBits, get32(row.data() + kMapInlineStart), count,
                out);
        return out;
    }
    for (std::size_t k = 0; kMapReferencePages + kMapReferenceSize * (k + 1) <= row.size(); ++k) {
        const uint32_t n = mapPageAt(row, k);
        // An empty entry does not end the list; later ranges may still have map pages.
        if (n == 0)
            continue;
        Page mp = file_.read(n);
        if (mp[0] != kPageUsageMap)
            damaged("page " + std::to_string(n) + " should hold a usage map and does not.");
        // Ranges are visited in rising k and bits in rising order, which keeps the result
        // ascending.
        collect(mp.data() + kMapPageBits, kPageSize - kMapPageBits, uint64_t(k) * kMapPageCapacity, count, out);
    }
    return out;
}

bool UsageMap::contains(uint32_t page) const
{
    const Row row = readRow();
    if (row.type() == kMapInline) {
        const uint32_t first = get32(row.data() + kMapInlineStart);
        const std::size_t bits = (row.size() - kMapInlineBits) * 8;
        // The test against the first page must come before the subtraction, which is unsigned and
        // would wrap.
        return page >= first && page - first < bits && bitAt(row.data() + kMapInlineBits, page - first);
    }
    // The quotient picks the map page and the remainder the bit in it; add and remove split the
    // number the same way.
    const uint32_t n = mapPageAt(row, page / kMapPageCapacity);
    if (n == 0)
        return false;
    Page mp = file_.read(n);
    if (mp[0] != kPageUsageMap)
        damaged("page " + std::to_string(n) + " should hold a usage map and does not.");
    return bitAt(mp.data() + kMapPageBits, page % kMapPageCapacity);
}

// Ends in one of four ways: a bit set in the inline window, the window moved, the map turned into
// a reference map, or a bit set in a map page, made first if the range has none. Adding a page
// already held changes nothing in the set.
void UsageMap::add(uint32_t page, PageAllocator& allocator)
{
    PageFile& file = writable();
    Row row = readRow();
    const std::size_t size = row.size();
    if (row.type() == kMapInline) {
        const uint32_t first = get32(row.data() + kMapInlineStart);
        const std::size_t bits = (size - kMapInlineBits) * 8;
        if (page >= first && page - first < bits) {
            setBit(row.data() + kMapInlineBits, page - first);
            file.write(mapPage_, row.page);
            return;
        }
        // Out of the window: move the window if every page still fits,
        // else turn the map into one of map pages.
        std::vector<uint32_t> held = pages();
        // With the new page included the list cannot be empty, so the minimum and maximum below
        // exist.
        held.push_back(page);
        // The window starts on a multiple of 8. With a bitmap of 512 bits, pages 1003 and 1500
        // give lo = 1000 and a distance of 500, so the window moves; page 1512 would be one too
        // far.
        const uint32_t lo = *std::min_element(held.begin(), held.end()) & ~7u;
        const uint32_t hi = *std::max_element(held.begin(), held.end());
        if (hi - lo < bits) {
            // The old bits count from the old start page, so they are cleared and set anew from
            // the list.
            std::memset(row.data() + kMapInlineStart, 0, size - kMapInlineStart);
            put32(row.data() + kMapInlineStart, lo);
            for (uint32_t s : held)
                setBit(row.data() + kMapInlineBits, s - lo);
            file.write(mapPage_, row.page);
            return;
        }
        // All map pages are built in memory first. If one lies beyond what the row can refer to,
        // the throw below comes before anything is allocated or written.
        std::map<std::size_t, Page> mapPages;
        for (uint32_t s : held) {
            const std::size_t k = s / kMapPageCapacity;
            if (kMapReferencePages + kMapReferenceSize * (k + 1) > size)
                throw UnsupportedError("The database has grown past what its usage map can describe.");
            auto& mp = mapPages[k];
            // The lookup made an empty entry if this range is new; it gets its page header here.
            if (mp.empty())
                mp = emptyMapPage();
            setBit(mp.data() + kMapPageBits, s % kMapPageCapacity);
        }
        std::vector<std::pair<std::size_t, uint32_t>> numbers;
        // Map pages are written before the row that names them.
        for (auto& [k, mp] : mapPages) {
            const uint32_t n = allocator.allocate();
            file.write(n, mp);
            numbers.emplace_back(k, n);
        }
        row = readRow();  // the allocations did not touch it, but use what is there
        // Clears the whole row, so that no remains of the start page or bitmap are taken for page
        // numbers. Ranges left at 0 have no map page.
        std::memset(row.data(), 0, size);
        row.data()[kMapType] = kMapReference;
        for (auto [k, n] : numbers)
            put32(row.data() + kMapReferencePages + kMapReferenceSize * k, n);
        file.write(mapPage_, row.page);
        return;
    }
    const std::size_t k = page / kMapPageCapacity;
    if (kMapReferencePages + kMapReferenceSize * (k + 1) > size)
        throw UnsupportedError("The database has grown past what its usage map can describe.");
    uint32_t n = mapPageAt(row, k);
    // First page of this range: the map page is written with its bit already set, and only then
    // entered in the row.
    if (n == 0) {
        Page mp = emptyMapPage();
        setBit(mp.data() + kMapPageBits, page % kMapPageCapacity);
        n = allocator.allocate();
        file.write(n, mp);
        // Allocating may have written other pages, so the row is taken from the file again before
        // the change.
        row = readRow();
        put32(row.data() + kMapReferencePages + kMapReferenceSize * k, n);
        file.write(mapPage_, row.page);
        return;
    }
    Page mp = file.read(n);
    if (mp[0] != kPageUsageMap)
        damaged("page " + std::to_string(n) + " should hold a usage map and does not.");
    setBit(mp.data() + kMapPageBits, page % kMapPageCapacity);
    file.write(n, mp);
}

// Removing a page the map does not hold does nothing, and the file is written only when a bit
// changes. The map keeps its form: an inline window stays where it is, and a map page left without
// bits stays referred to.
void UsageMap::remove(uint32_t page)
{
    PageFile& file = writable();
    Row row = readRow();
    if (row.type() == kMapInline) {
        const uint32_t first = get32(row.data() + kMapInlineStart);
        const std::size_t bits = (row.size() - kMapInlineBits) * 8;
        if (page >= first && page - first < bits && bitAt(row.data() + kMapInlineBits, page - first)) {
            clearBit(row.data() + kMapInlineBits, page - first);
            file.write(mapPage_, row.page);
        }
        return;
    }
    const uint32_t n = mapPageAt(row, page / kMapPageCapacity);
    if (n == 0)
        return;
    Page mp = file.read(n);
    if (mp[0] != kPageUsageMap)
        damaged("page " + std::to_string(n) + " should hold a usage map and does not.");
    if (bitAt(mp.data() + kMapPageBits, page % kMapPageCapacity)) {
        clearBit(mp.data() + kMapPageBits, page % kMapPageCapacity);
        file.write(n, mp);
    }
}

Bytes UsageMap::emptyRow() { return Bytes(kMapRowSize, 0); }

Bytes UsageMap::inlineRow(const std::vector<uint32_t>& pages)
{
    Bytes row = emptyRow();
    if (pages.empty())
        return row;
    const std::size_t bits = (kMapRowSize - kMapInlineBits) * 8;
    const uint32_t hi = *std::max_element(pages.begin(), pages.end());
    // The window starts at page 0 when that reaches all pages, else at the lowest page rounded
    // down to a multiple of 8. With 512 bits, pages 605 and 610 give lo = 600 and set bits 5 and
    // 10.
    const uint32_t lo = hi < bits ? 0 : *std::min_element(pages.begin(), pages.end()) & ~7u;
    // No allocator is at hand here to supply map pages, so a wider spread cannot become a
    // reference map.
    if (hi - lo >= bits)
        throw std::logic_error("a new usage map's pages lie too far apart");
    put32(row.data() + kMapInlineStart, lo);
    for (uint32_t p : pages)
        setBit(row.data() + kMapInlineBits, p - lo);
    return row;
}

// ---------------------------------------------------------------- PageAllocator

namespace {

// Page 1 with the global map's row found in it; `inlineForm` false for a map
// of another form, which is left as it is.
struct GlobalMap {
    // A private copy: bits changed through bitmap() last only if the caller writes this page back.
    Page page;
    // Offsets of the row within the page, valid only for this copy's layout.
    std::size_t start = 0, end = 0;
    bool inlineForm = false;

    explicit GlobalMap(const PageFile& file) : page(file.read(kGlobalMapPage))
    {
        if (page[0] != kPageData)
            damaged("page 1 holds no map of free pages.");
        DataPageView view(page);
        if (view.rowCount() <= kGlobalMapRow)
            damaged("the map of free pages is missing.");
        const RowSlot s = view.slot(kGlobalMapRow);
        start = s.start;
        end = s.end;
        if (s.dropped() || end - start < kMapInlineBits)
            damaged("the map of free pages is too short.");
        inlineForm = page[start] == kMapInline;
    }
    // This and the three methods below make sense only when inlineForm is true.
    uint32_t first() const { return get32(page.data() + start + kMapInlineStart); }
    std::size_t bits() const { return (end - start - kMapInlineBits) * 8; }
    uint8_t* bitmap() { return page.data() + start + kMapInlineBits; }
    bool covers(uint32_t p) const { return p >= first() && p - first() < bits(); }
};

// Nothing reaches a page that is blank: a page of type 00 (as blanked here
// and by other writers) or a data page of nobody without rows.
bool blank(const Page& p)
{
    if (p[0] == kPageHeader)
        return true;
    return p[0] == kPageData && get32(p.data() + kDataOwner) == 0 && get16(p.data() + kDataRowCount) == 0;
}

// Grown in steps of this many pages, as Access grows it.
constexpr std::size_t kGlobalMapStep = 256;
// Pages marked free but not blank that one allocator looks at before it
// takes a new page instead.
constexpr std::size_t kLooked = 64;

}  // namespace

PageAllocator::PageAllocator(PageFile& file) : file_(file) {}

// Takes the first page that is marked free, lies inside the file and proves blank; failing that,
// the file grows by a page. The map is read anew on each call, so changes made by earlier calls
// are seen.
uint32_t PageAllocator::allocate()
{
    GlobalMap map(file_);
    const uint32_t count = file_.pageCount();
    if (map.inlineForm) {
        const uint32_t first = map.first();
        const uint8_t* bits = map.bitmap();
        const std::size_t n = map.bits();
        for (std::size_t i = 0; i < n; i += 8) {
            if (!bits[i / 8]) {
                continue;
            }
            for (std::size_t b = i; b < i + 8 && b < n; ++b) {
                const uint64_t page = uint64_t(first) + b;
                // Numbers past the end are marked free too, but such a page has to come from
                // appendPage.
                if (page >= count)
                    break;
                // The pages up to the catalog are not handed out, whatever the map says.
                if (page <= kCatalogPage || !bitAt(bits, b) || inUse_.count(uint32_t(page)))
                    continue;
                // Once kLooked pages have disappointed, no further candidate is read, and this
                // allocator takes its pages from the end of the file from then on.
                if (inUse_.size() >= kLooked)
                    break;
                if (!blank(file_.read(uint32_t(page)))) {
                    inUse_.insert(uint32_t(page));
                    continue;
                }
                // The bit is cleared in the file before the page is returned, so the next call
                // cannot hand it out again.
                clearBit(map.bitmap(), b);
                file_.write(kGlobalMapPage, map.page);
                file_.write(uint32_t(page), Page(kPageSize, 0));
                return uint32_t(page);
            }
        }
    }
    const uint32_t page = file_.appendPage();
    // The new page was past the end until now and may therefore be marked free; the mark has to go
    // now that it is in use.
    if (map.inlineForm && map.covers(page) && bitAt(map.bitmap(), page - map.first())) {
        clearBit(map.bitmap(), page - map.first());
        file_.write(kGlobalMapPage, map.page);
    }
    return page;
}

void PageAllocator::release(uint32_t page)
{
    if (page <= kCatalogPage || page >= file_.pageCount())
        throw std::logic_error("a page that is no page's to give is given back");
    // Blanked before it is marked free, because allocate accepts only blank pages. It stays blank
    // if the returns below leave it unmarked.
    file_.write(page, Page(kPageSize, 0));
    GlobalMap map(file_);
    if (!map.inlineForm || page < map.first())
        return;  // it stays blank and unreachable; a compaction takes it
    if (!map.covers(page)) {
        // A bigger bitmap where page 1 has room: pages in the file that it
        // now covers are in use, those past the end free.
        const uint32_t first = map.first();
        const uint32_t count = file_.pageCount();
        const std::size_t oldBits = map.bits();
        // Large enough for this page and for the rest of the file. With first 0, page 600 and 700
        // pages in the file, 700 rounds up to 768 bits.
        std::size_t want = std::max<std::size_t>(page - first + 1, count - first);
        want = (want + kGlobalMapStep - 1) / kGlobalMapStep * kGlobalMapStep;
        DataPage p1 = DataPage::parse(map.page);
        Bytes row(map.page.begin() + long(map.start), map.page.begin() + long(map.end));
        // The added bytes are zero, so the pages they cover count as in use until marked. In the
        // example above, bits 700 to 767 are then set as free.
        row.resize(kMapInlineBits + want / 8, 0);
        for (std::size_t b = oldBits; b < want; ++b)
            if (first + b >= count)
                setBit(row.data() + kMapInlineBits, b);
        p1.replace(kGlobalMapRow, row);
        // Only the copy in memory has grown so far, so returning leaves the map in the file as it
        // was.
        if (p1.used() > kPageSize)
            return;  // no room on page 1: the page stays blank and unreachable
        file_.write(kGlobalMapPage, p1.build());
        // The row's offsets belong to the old layout and must be found again before the bit is
        // set.
        map = GlobalMap(file_);
    }
    setBit(map.bitmap(), page - map.first());
    file_.write(kGlobalMapPage, map.page);
}

}  // namespace jet
