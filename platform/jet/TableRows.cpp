/*
 * Walks and reads the rows of one table. Scans go through the pages named by the table's usage map
 * and pass over deleted slots; single reads start from a row id. A row that has moved is followed
 * through its pointers by locate, which leaves the page with the data in the caller's buffer. Both
 * paths end in decode, and callers see the row under its first id throughout.
 */
#include "TableRows.h"

#include "DataPage.h"
#include "Format.h"
#include "LongValues.h"
#include "RowCodec.h"
#include "UsageMap.h"

#include <algorithm>

namespace jet {

using namespace format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

// Four hops are followed; a fifth is reported as damage.
constexpr int kMaxHops = 4;
constexpr std::size_t kReadAhead = 256;

}  // namespace

void TableRows::forEachPage(const std::function<void(uint32_t, const Page&)>& visit) const
{
    const std::vector<uint32_t> pages = UsageMap(file_, def_.ownedPages).pages();
    Page p;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const uint32_t pageNo = pages[i];
        // Pages are announced in batches: for 600 pages at i = 0, 256 and 512, the last batch
        // holding 88. This stands before the skips below, so that a skipped page at a batch's
        // start does not lose the batch.
        if (i % kReadAhead == 0)
            file_.readAhead(std::span(pages).subspan(i, std::min(kReadAhead, pages.size() - i)));
        if (pageNo == 0)
            continue;
        file_.readOnce(pageNo, p);
        // The map alone is not relied on: a page of another kind or another table is passed over,
        // not reported.
        if (p[0] != kPageData || get32(p.data() + kDataOwner) != def_.page)
            continue;
        visit(pageNo, p);
    }
}

std::vector<RowId> TableRows::ids() const
{
    std::vector<RowId> out;
    forEachPage([&](uint32_t pageNo, const Page& page) {
        DataPageView view(page);
        // A moved row's slot is listed too, since its id stays the one to use.
        for (std::size_t s = 0; s < view.rowCount(); ++s)
            if (!view.slot(s).deleted())
                out.push_back(RowId{pageNo, uint16_t(s)});
    });
    return out;
}

void TableRows::forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const
{
    // A second buffer, because locate overwrites the page it is given while the scan still reads
    // slots from the current one.
    Page other;
    forEachPage([&](uint32_t pageNo, const Page& page) {
        DataPageView view(page);
        for (std::size_t s = 0; s < view.rowCount(); ++s) {
            const RowSlot slot = view.slot(s);
            if (slot.deleted())
                continue;
            const RowId id{pageNo, uint16_t(s)};
            if (slot.overflow()) {
                if (auto loc = locate(id, other))
                    visit(id, decode(std::span(other.data() + loc->start, loc->end - loc->start)));
                continue;
            }
            visit(id, decode(view.row(slot)));
        }
    });
}

// Gives nullopt when the id names no live row of this table, and throws when the row's pointers
// are damaged. On success `page` holds the row's data, and start and end are offsets in it, so
// they are valid only with that buffer.
std::optional<RowLocation> TableRows::locate(RowId id, Page& page) const
{
    if (id.page == 0 || !file_.tryRead(id.page, page))
        return std::nullopt;
    if (page[0] != kPageData || get32(page.data() + kDataOwner) != def_.page)
        return std::nullopt;
    RowSlot slot;
    {
        DataPageView view(page);
        if (id.row >= view.rowCount())
            return std::nullopt;
        slot = view.slot(id.row);
    }
    if (slot.deleted())
        return std::nullopt;
    RowLocation loc;
    // header stays at the slot the id names, while data moves along with each hop.
    loc.header = id;
    loc.data = id;
    loc.start = slot.start;
    loc.end = slot.end;
    // An overflow row holds a pointer to where its data moved; a bounded
    // number of hops, so that a damaged chain cannot loop.
    int hops = 0;
    while (slot.overflow()) {
        if (++hops > kMaxHops)
            damaged("the overflow pointers of a row form a cycle.");
        // Checked first, so that reading the pointer stays inside the row.
        if (loc.end - loc.start < kRowPointerSize)
            damaged("an overflow row is too short to hold its pointer.");
        // The low byte is the slot and the rest the page: 0x12305 gives page 0x123, slot 5. It
        // must be read before the next page replaces this one in the buffer.
        const RowId next = RowId::fromPointer(get32(page.data() + loc.start));
        if (next.page == 0 || next.page >= file_.pageCount())
            damaged("an overflow row points to page " + std::to_string(next.page) + ", past the end of the file.");
        file_.read(next.page, page);
        if (page[0] != kPageData)
            damaged("an overflow row points to page " + std::to_string(next.page) + ", which is no data page.");
        // Else a change to this row would change another table's row.
        if (get32(page.data() + kDataOwner) != def_.page)
            damaged("an overflow row points to page " + std::to_string(next.page) +
                    ", which holds another table's rows.");
        DataPageView view(page);
        if (next.row >= view.rowCount())
            damaged("an overflow row points to a row its page does not hold.");
        slot = view.slot(next.row);
        loc.data = next;
        loc.start = slot.start;
        loc.end = slot.end;
    }
    return loc;
}

std::vector<Value> TableRows::read(RowId id) const
{
    // A row on a page this change wrote (the next row of a table being
    // emptied) is decoded where it lies.
    if (const Page* written = file_.written(id.page); written && (*written)[0] == kPageData &&
                                                       get32(written->data() + kDataOwner) == def_.page) {
        const DataPageView view(*written);
        // A slot that is missing, deleted or moved is not settled here but falls through to
        // locate, which follows pointers and decides whether the row exists.
        if (id.row < view.rowCount()) {
            const RowSlot slot = view.slot(id.row);
            if (!slot.deleted() && !slot.overflow())
                return decode(view.row(slot));
        }
    }
    Page page;
    auto loc = locate(id, page);
    if (!loc)
        throw RowNotFoundError("Row handle referred to a deleted row or a row marked for deletion.");
    return decode(std::span(page.data() + loc->start, loc->end - loc->start));
}

std::vector<Value> TableRows::decode(std::span<const uint8_t> row) const
{
    // Long values are fetched from the same file while the row is decoded.
    return RowCodec(def_).decode(row, LongValueStore(file_));
}

}  // namespace jet
