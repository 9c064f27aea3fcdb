/*
 * Turns a page's raw bytes into checked rows and back. DataPageView reads in place: its
 * constructor checks the row count, and slot() checks a row's bounds before row() cuts out its
 * span. DataPage::parse copies the rows into vectors that can be edited, and build() lays them out
 * afresh from the page's end downwards. dropRowInPlace shifts bytes and slots within the page
 * itself, and readRowAt follows a row pointer to a copy of one row.
 */
#include "DataPage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace jet {

using namespace format;

namespace {

uint16_t slotWord(const Page& p, std::size_t s) { return get16(p.data() + kDataRowTable + kDataSlotSize * s); }
void setSlotWord(Page& p, std::size_t s, uint16_t v) { put16(p.data() + kDataRowTable + kDataSlotSize * s, v); }

}  // namespace

DataPageView::DataPageView(const Page& page) : page_(page)
{
    count_ = get16(page.data() + kDataRowCount);
    // The second limit keeps the whole slot table inside the page, so slotWord() can read a slot
    // below count_ without a check of its own.
    if (count_ > kMaxRowsPerPage || kDataRowTable + kDataSlotSize * count_ > kPageSize)
        throw DamagedError("a data page claims " + std::to_string(count_) + " rows.");
}

uint32_t DataPageView::owner() const { return get32(page_.data() + kDataOwner); }

bool DataPageView::fits(std::size_t rowSize) const
{
    std::size_t low = kPageSize;
    bool dropped = false;
    for (std::size_t s = 0; s < count_; ++s) {
        const RowSlot r = slot(s);
        low = std::min(low, r.start);
        dropped = dropped || r.dropped();
    }
    const bool fresh = count_ < kMaxRowsPerPage;
    if (!fresh && !dropped)
        return false;
    const std::size_t table = kDataRowTable + kDataSlotSize * (count_ + (fresh ? 1 : 0));
    // The comparison of low with table comes first because the subtraction is unsigned and would
    // wrap to a huge room.
    return low >= table && low - table >= rowSize;
}

RowSlot DataPageView::slot(std::size_t s) const
{
    if (s >= count_)
        throw DamagedError("a row lies outside its page.");
    RowSlot r;
    const uint16_t word = slotWord(page_, s);
    r.flags = uint16_t(word & ~kRowOffsetMask);
    r.start = word & kRowOffsetMask;
    // The previous slot's start is this row's end, so even a dropped slot must keep a valid offset
    // for its successor.
    r.end = s == 0 ? kPageSize : (slotWord(page_, s - 1) & kRowOffsetMask);
    if (r.start < kDataRowTable + kDataSlotSize * count_ || r.start > r.end || r.end > kPageSize)
        throw DamagedError("a row lies outside its page.");
    return r;
}

std::span<const uint8_t> DataPageView::row(const RowSlot& s) const
{
    return std::span(page_.data() + s.start, s.end - s.start);
}

std::span<const uint8_t> DataPageView::row(std::size_t s) const { return row(slot(s)); }

DataPage DataPage::parse(const Page& p)
{
    DataPageView view(p);
    DataPage d;
    d.owner_ = view.owner();
    for (std::size_t s = 0; s < view.rowCount(); ++s) {
        const RowSlot slot = view.slot(s);
        d.flags_.push_back(slot.flags);
        // A dropped slot stays as an empty row, so the rows after it keep their slot numbers and
        // thus their row ids.
        if (slot.dropped())
            d.rows_.emplace_back();
        else
            d.rows_.emplace_back(p.begin() + long(slot.start), p.begin() + long(slot.end));
    }
    return d;
}

DataPage DataPage::empty(uint32_t owner)
{
    DataPage d;
    d.owner_ = owner;
    return d;
}

bool DataPage::hasLiveRows() const
{
    // A slot flagged only deleted may hold another row's moved data.
    return std::any_of(flags_.begin(), flags_.end(), [](uint16_t f) { return (f & kRowDropped) != kRowDropped; });
}

std::size_t DataPage::reusableSlot() const
{
    if (rows_.size() < kMaxRowsPerPage)
        return rows_.size();
    for (std::size_t s = 0; s < flags_.size(); ++s)
        if ((flags_[s] & kRowDropped) == kRowDropped)
            return s;
    // The same value means a fresh slot while it is below kMaxRowsPerPage and no slot once it
    // reaches it; fits() tells the two apart.
    return rows_.size();
}

std::size_t DataPage::used() const
{
    std::size_t n = kDataRowTable + kDataSlotSize * rows_.size();
    for (const auto& r : rows_)
        n += r.size();
    return n;
}

bool DataPage::fits(std::size_t rowSize) const
{
    const std::size_t s = reusableSlot();
    if (s >= kMaxRowsPerPage)
        return false;
    return used() + rowSize + (s == rows_.size() ? kDataSlotSize : 0) <= kPageSize;
}

std::size_t DataPage::add(Bytes row, uint16_t flags)
{
    const std::size_t s = reusableSlot();
    if (s == rows_.size()) {
        rows_.push_back(std::move(row));
        flags_.push_back(flags);
    } else {
        rows_[s] = std::move(row);
        flags_[s] = flags;
    }
    return s;
}

Page DataPage::build() const
{
    Page p(kPageSize, 0);
    p[0] = kPageData;
    p[kPageMarker] = kPageMarkerValue;
    put32(p.data() + kDataOwner, owner_);
    put16(p.data() + kDataRowCount, uint16_t(rows_.size()));
    std::size_t at = kPageSize;
    for (std::size_t s = 0; s < rows_.size(); ++s) {
        // The offset is unsigned and counts down, so used() must not exceed kPageSize. An empty
        // row leaves it unchanged and so starts where it ends.
        at -= rows_[s].size();
        if (!rows_[s].empty())
            std::memcpy(p.data() + at, rows_[s].data(), rows_[s].size());
        setSlotWord(p, s, uint16_t(at | flags_[s]));
    }
    put16(p.data() + kDataFreeSpace, uint16_t(at - (kDataRowTable + kDataSlotSize * rows_.size())));
    return p;
}

void dropRowInPlace(Page& p, std::size_t slot)
{
    DataPageView view(p);
    const std::size_t n = view.rowCount();
    if (slot >= n)
        return;
    const RowSlot own = view.slot(slot);
    const std::size_t len = own.end - own.start;
    std::size_t low = own.start;
    // slot() throws on a broken row, so the later slots are all checked before the first byte
    // moves.
    for (std::size_t s = slot + 1; s < n; ++s)
        low = std::min(low, view.slot(s).start);
    // Say slot 1 spans 3900 to 4000 and slot 2, the last, 3850 to 3900. Dropping slot 1 gives len
    // 100 and low 3850, so 50 bytes move from 3850 to 3950. The ranges can overlap, hence memmove.
    if (len > 0 && low < own.start)
        std::memmove(p.data() + low + len, p.data() + low, own.start - low);
    for (std::size_t s = slot + 1; s < n; ++s) {
        const uint16_t v = slotWord(p, s);
        setSlotWord(p, s, uint16_t(((v & kRowOffsetMask) + len) | (v & ~kRowOffsetMask)));
    }
    // Starting at its own end gives the slot zero length and keeps the next row's end right, 4000
    // in the example.
    setSlotWord(p, slot, uint16_t(own.end | own.flags | kRowDropped));
    put16(p.data() + kDataFreeSpace, uint16_t(get16(p.data() + kDataFreeSpace) + len));
}

Bytes readRowAt(const PageFile& file, uint32_t pointer)
{
    const RowId at = RowId::fromPointer(pointer);
    if (at.page == 0 || at.page >= file.pageCount())
        throw DamagedError("a row pointer names page " + std::to_string(at.page) + ", past the end of the file.");
    Page p = file.read(at.page);
    if (p[0] != kPageData)
        throw DamagedError("a row pointer names page " + std::to_string(at.page) + ", which is no data page.");
    DataPageView view(p);
    if (at.row >= view.rowCount())
        throw DamagedError("a row pointer names a row that page " + std::to_string(at.page) + " does not hold.");
    auto row = view.row(at.row);
    // The span points into the local page, so the bytes are copied out.
    return Bytes(row.begin(), row.end());
}

}  // namespace jet
