/*
 * Turns long values into row fields and back, and gives up the rows they used. The first word of a
 * field carries the length and the form flags, so write picks a form by size and read and release
 * branch on those flags. Both row forms go through placeRow, which looks for a page with room
 * before allocating one; release hands each page it empties a little to gaveUpRow, which makes
 * that room findable again. The usage maps, the shared hints and lastPage_ carry this knowledge
 * from one call to the next. Writing and releasing need the store built with an allocator and
 * hints.
 */
#include "LongValues.h"

#include "DataPage.h"
#include "Format.h"

#include <algorithm>
#include <stdexcept>

namespace jet {

using namespace format;

namespace {

constexpr std::size_t kMaxInlineLongValue = 64;
// The most one long-value row holds: a page of one row, less a chain pointer.
constexpr std::size_t kMaxLongValueRow = kPageSize - kDataRowTable - kDataSlotSize - kRowPointerSize;
// A chained row's bytes: a little short of a full page, so that a page that
// gave up a few rows (whose slots stay) still takes a whole one.
constexpr std::size_t kChunk = kMaxLongValueRow - kLongValueChainData - 16;
// A page listed as having room that has less than this is taken off the list.
constexpr std::size_t kLeastRoom = 64;
// Pages with room looked at for one row before a new page is taken.
constexpr std::size_t kCandidates = 16;

bool isLongValuePage(const Page& p) { return p[0] == kPageData && get32(p.data() + kDataOwner) == kLongValueOwner; }

// Both maps must be present, page number zero meaning none; a column with just one is handled as
// if it had neither.
bool hasMaps(const Column& c) { return c.longValuePages != 0 && c.longValueFreePages != 0; }

}  // namespace

// Picks the form from the flags in the first word. The length there is the authority: longer rows
// are cut to it, and rows that fall short are reported as damage.
Bytes LongValueStore::read(std::span<const uint8_t> field) const
{
    ByteReader r(field, "a long value");
    const uint32_t head = r.u32(0);
    const std::size_t length = head & kLongValueLengthMask;
    if (head & kLongValueInline) {
        auto s = r.slice(kLongValueHeader, length);
        return Bytes(s.begin(), s.end());
    }
    uint32_t ptr = r.u32(kLongValuePointer);
    if (head & kLongValueSinglePage) {
        Bytes row = readRowAt(file_, ptr);
        if (row.size() < length)
            throw DamagedError("a long value is longer than the row that holds it.");
        row.resize(length);
        return row;
    }
    Bytes out;
    std::set<uint32_t> seen;
    // A length of zero ends this before the pointer is looked at. Since a chain row may carry no
    // data, progress is not assured by size alone; the set of visited pointers is what stops a
    // loop.
    while (out.size() < length) {
        if (ptr == 0)
            throw DamagedError("a long value's page chain ends early.");
        if (!seen.insert(ptr).second)
            throw DamagedError("a long value's page chain loops.");
        Bytes row = readRowAt(file_, ptr);
        if (row.size() < kLongValueChainData)
            throw DamagedError("a long value's chain row is too short.");
        ptr = get32(row.data() + kLongValueChainNext);
        // The last row may hold more than is still needed, so the surplus is ignored.
        const std::size_t take = std::min(row.size() - kLongValueChainData, length - out.size());
        out.insert(out.end(), row.begin() + long(kLongValueChainData), row.begin() + long(kLongValueChainData + take));
    }
    return out;
}

Bytes LongValueStore::write(const Column& column, const Bytes& data)
{
    // The flags share a word with the length, so a longer value would spill into them.
    if (data.size() > kLongValueLengthMask)
        throw InvalidValueError("The value is too large.");
    Bytes field(kLongValueHeader, 0);
    if (data.size() <= kMaxInlineLongValue) {
        put32(field.data(), uint32_t(data.size()) | kLongValueInline);
        field.insert(field.end(), data.begin(), data.end());
        return field;
    }
    if (data.size() <= kMaxLongValueRow) {
        const RowId at = placeRow(column, data);
        put32(field.data(), uint32_t(data.size()) | kLongValueSinglePage);
        put32(field.data() + kLongValuePointer, at.pointer());
        return field;
    }
    // Rounded up: 2 * kChunk + 1 bytes make three rows. The loop below writes k = 2 first, with
    // one byte and a next pointer of 0, then k = 1 and k = 0, whose pointer goes into the field.
    const std::size_t chunks = (data.size() + kChunk - 1) / kChunk;
    uint32_t next = 0;
    for (std::size_t k = chunks; k-- > 0;) {
        const std::size_t from = k * kChunk, n = std::min(kChunk, data.size() - from);
        Bytes row(kLongValueChainData, 0);
        put32(row.data() + kLongValueChainNext, next);
        row.insert(row.end(), data.begin() + long(from), data.begin() + long(from + n));
        next = placeRow(column, row).pointer();
    }
    // Neither form flag is set, which is how read and release recognise a chain.
    put32(field.data(), uint32_t(data.size()));
    put32(field.data() + kLongValuePointer, next);
    return field;
}

// Tries the column's last used page, then the pages known to have room, and allocates only when
// none takes the row.
RowId LongValueStore::placeRow(const Column& column, const Bytes& row)
{
    if (!writable_)
        throw std::logic_error("a long value is written through a read-only store");
    PageFile& file = *writable_;
    // Puts the row on the page when it is a long-value page with room.
    auto tryPage = [&](uint32_t pageNo, bool& full) -> std::optional<RowId> {
        // Starts as true so that a page number out of range, or a page of another kind, is dropped
        // from the caller's list. A page that fits kLeastRoom but not this row reports false and
        // stays listed for smaller rows.
        full = true;
        if (pageNo == 0 || pageNo >= file.pageCount())
            return std::nullopt;
        Page p = file.read(pageNo);
        if (!isLongValuePage(p))
            return std::nullopt;
        DataPage dp = DataPage::parse(p);
        full = !dp.fits(kLeastRoom);
        if (!dp.fits(row.size()))
            return std::nullopt;
        const std::size_t slot = dp.add(row);
        file.write(pageNo, dp.build());
        lastPage_[column.number] = pageNo;
        return RowId{pageNo, uint16_t(slot)};
    };
    bool full = false;
    if (auto last = lastPage_.find(column.number); last != lastPage_.end())
        if (auto at = tryPage(last->second, full))
            return *at;
    if (hasMaps(column)) {
        UsageMap withRoom(file, column.longValueFreePages);
        std::vector<uint32_t> pages = withRoom.pages();
        std::size_t looked = 0;
        // Walks a copy of the list from its end, so removing a page from the map does not disturb
        // the loop.
        for (auto it = pages.rbegin(); it != pages.rend() && looked < kCandidates; ++it, ++looked) {
            if (auto at = tryPage(*it, full))
                return *at;
            if (full)
                withRoom.remove(*it);
        }
    } else {
        for (auto it = hints_->pagesWithRoom.begin(); it != hints_->pagesWithRoom.end();) {
            if (auto at = tryPage(*it, full))
                return *at;
            it = full ? hints_->pagesWithRoom.erase(it) : std::next(it);
        }
    }
    const uint32_t pageNo = allocator_->allocate();
    DataPage dp = DataPage::empty(kLongValueOwner);
    dp.add(row);
    file.write(pageNo, dp.build());
    if (hasMaps(column)) {
        UsageMap(file, column.longValuePages).add(pageNo, *allocator_);
        UsageMap(file, column.longValueFreePages).add(pageNo, *allocator_);
    }
    lastPage_[column.number] = pageNo;
    // The row is the first on an empty page, hence slot 0.
    return RowId{pageNo, 0};
}

void LongValueStore::release(const Column& column, std::span<const uint8_t> field)
{
    if (!writable_)
        throw std::logic_error("a long value is given up through a read-only store");
    if (field.size() < kLongValueHeader)
        return;
    const uint32_t head = get32(field.data());
    if (head & kLongValueInline)
        return;
    const bool single = (head & kLongValueSinglePage) != 0;
    uint32_t p = get32(field.data() + kLongValuePointer);
    try {
        std::size_t hops = 0;
        while (p != 0 && hops++ < 100000) {
            const RowId r = RowId::fromPointer(p);
            const Bytes row = readRowAt(file_, p);
            // A single row starts with the value's own bytes, not a pointer, so it must not be
            // followed. The next pointer is taken before the row is dropped.
            const uint32_t next = single ? 0 : (row.size() >= kLongValueChainData ? get32(row.data()) : 0);
            // A damaged pointer may name another table's row: only rows on
            // long-value pages are given up.
            Page page = writable_->read(r.page);
            if (!isLongValuePage(page))
                break;
            dropRowInPlace(page, r.row);
            writable_->write(r.page, page);
            gaveUpRow(column, r.page, page);
            p = next;
        }
    } catch (const DamagedError&) {
        // A damaged old value is left where it is; the row that held it is written.
    }
}

// Expects the page as it stands after the row was dropped. Without maps even an empty page is
// kept, as a hint, rather than released.
void LongValueStore::gaveUpRow(const Column& column, uint32_t pageNo, const Page& content)
{
    if (!DataPage::parse(content).hasLiveRows() && hasMaps(column)) {
        UsageMap(*writable_, column.longValuePages).remove(pageNo);
        UsageMap(*writable_, column.longValueFreePages).remove(pageNo);
        allocator_->release(pageNo);
        hints_->pagesWithRoom.erase(pageNo);
        // tryPage checks the kind of page but not its column, so a remembered number could lead a
        // row onto this page after it had been reused for another column.
        for (auto it = lastPage_.begin(); it != lastPage_.end();)
            it = it->second == pageNo ? lastPage_.erase(it) : std::next(it);
        return;
    }
    if (hasMaps(column)) {
        UsageMap withRoom(*writable_, column.longValueFreePages);
        if (!withRoom.contains(pageNo))
            withRoom.add(pageNo, *allocator_);
    } else {
        hints_->pagesWithRoom.insert(pageNo);
    }
}

}  // namespace jet
