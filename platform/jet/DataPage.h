#pragma once
// A data page as its slots and row bytes, rebuilt whole when written: rows
// lie below the slot table in slot order, and a slot flagged deleted and
// overflow together owns no bytes.

#include "Engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jet {

inline constexpr uint16_t kRowDropped = format::kRowDeleted | format::kRowOverflow;

struct DataPage {
    uint32_t owner = 0;
    std::vector<uint16_t> flags;
    std::vector<Bytes> rows;

    static DataPage parse(const Page& p)
    {
        DataPage d;
        d.owner = get32(p.data() + format::kDataOwner);
        std::size_t n = Engine::rowCountOnPage(p);
        for (std::size_t s = 0; s < n; ++s) {
            std::size_t start, end;
            Engine::rowBounds(p, s, start, end);
            uint16_t f = get16(p.data() + format::kDataRowTable + 2 * s) & uint16_t(~format::kRowOffsetMask);
            d.flags.push_back(f);
            if ((f & kRowDropped) == kRowDropped)
                d.rows.emplace_back();
            else
                d.rows.emplace_back(p.begin() + long(start), p.begin() + long(end));
        }
        return d;
    }
    std::size_t used() const
    {
        std::size_t n = format::kDataRowTable + 2 * rows.size();
        for (const auto& r : rows)
            n += r.size();
        return n;
    }
    bool fits(std::size_t extraRow) const
    {
        return rows.size() < format::kMaxRowsPerPage && used() + extraRow + 2 <= format::kPageSize;
    }
    Page build() const
    {
        Page p(format::kPageSize, 0);
        p[0] = format::kPageData;
        p[1] = 0x01;
        put32(p.data() + format::kDataOwner, owner);
        put16(p.data() + format::kDataRowCount, uint16_t(rows.size()));
        std::size_t at = format::kPageSize;
        for (std::size_t s = 0; s < rows.size(); ++s) {
            at -= rows[s].size();
            if (!rows[s].empty())
                std::memcpy(p.data() + at, rows[s].data(), rows[s].size());
            put16(p.data() + format::kDataRowTable + 2 * s, uint16_t(at | flags[s]));
        }
        put16(p.data() + format::kDataFreeSpace, uint16_t(at - (format::kDataRowTable + 2 * rows.size())));
        return p;
    }
};


// Gives up the bytes of one row in place: the rows after it in slot order
// move up over it and the slot is flagged dropped with no length.
inline void dropRowInPlace(Page& p, std::size_t slot)
{
    std::size_t n = Engine::rowCountOnPage(p);
    if (slot >= n)
        return;
    std::size_t start, end;
    Engine::rowBounds(p, slot, start, end);
    const std::size_t len = end - start;
    std::size_t low = start;
    for (std::size_t s = slot + 1; s < n; ++s) {
        std::size_t a, b;
        Engine::rowBounds(p, s, a, b);
        low = std::min(low, a);
    }
    if (len > 0 && low < start)
        std::memmove(p.data() + low + len, p.data() + low, start - low);
    for (std::size_t s = slot + 1; s < n; ++s) {
        uint16_t v = get16(p.data() + format::kDataRowTable + 2 * s);
        put16(p.data() + format::kDataRowTable + 2 * s, uint16_t(((v & format::kRowOffsetMask) + len) | (v & ~format::kRowOffsetMask)));
    }
    uint16_t own = get16(p.data() + format::kDataRowTable + 2 * slot);
    put16(p.data() + format::kDataRowTable + 2 * slot, uint16_t(end | (own & ~format::kRowOffsetMask) | kRowDropped));
    put16(p.data() + format::kDataFreeSpace, uint16_t(get16(p.data() + format::kDataFreeSpace) + len));
}

}  // namespace jet
