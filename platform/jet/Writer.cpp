/*
 * Carries out one row change on a table: insert, update or remove each end in commit(). An insert
 * or update first settles the values, derives and checks the index keys, and only then encodes and
 * stores the row, so a NULL or duplicate key is refused before a page is written. All three then
 * go on to the table counts and the index trees, and a remove changes the indexes before it drops
 * the row. The table definition is borrowed from the caller's cache for the writer's lifetime and
 * handed back by the destructor. Hints about pages with room outlive a writer, so each hinted page
 * is checked again before use.
 */
#include "Writer.h"

#include "Catalog.h"
#include "DataPage.h"
#include "Format.h"
#include "IndexKey.h"
#include "IndexTree.h"
#include "RowCodec.h"
#include "TableDefinition.h"
#include "TableRows.h"

#include <algorithm>
#include <random>

namespace jet {

using namespace format;

namespace {

const char* const kDuplicate =
    "The changes you requested to the table were not successful because they would create duplicate values in the "
    "index, primary key, or relationship. Change the data in the field or fields that contain duplicate data, remove "
    "the index, or redefine the index to permit duplicate entries and try again.";
const char* const kNullInKey = "Index or primary key cannot contain a Null value.";
const char* const kGone = "Row handle referred to a deleted row or a row marked for deletion.";

// Pages with room looked at for one row before a new page is taken.
constexpr std::size_t kCandidates = 16;

// The primary key mark sits on the logical index, not on the real one that holds the entries, so
// the logical indexes are searched for one that refers to this real index.
bool backsPrimaryKey(const TableDef& def, std::size_t realIndex)
{
    return std::any_of(def.logicalIndexes.begin(), def.logicalIndexes.end(), [&](const LogicalIndex& li) {
        return li.realIndex == realIndex && li.type == kLogicalIndexPrimaryKey;
    });
}

bool anyNull(const TableDef& def, const RealIndex& index, const std::vector<Value>& values)
{
    // Index columns name table columns by number, while values are in the order of def.columns, so
    // each number is looked up to find its position. One NULL is enough: for a key on two columns,
    // (5, NULL) counts.
    for (const auto& ic : index.columns)
        for (std::size_t k = 0; k < def.columns.size(); ++k)
            if (def.columns[k].number == ic.columnNumber && values[k].isNull())
                return true;
    return false;
}

// Long values for an update: a value that did not change keeps the field it
// has, so nothing is written or given up for it.
class KeepingLongValues : public LongValueWriter {
public:
    // Keeps references and a span, so the store, the codec and the old row's bytes must outlive
    // this object.
    KeepingLongValues(LongValueStore& store, const RowCodec& codec, std::span<const uint8_t> oldRow)
        : store_(store), codec_(codec), oldRow_(oldRow)
    {
    }
    // Compares the full stored content with the new data. On a match the old field is returned
    // byte for byte, which is how releaseLongValues later recognises that the value is still in
    // use.
    Bytes write(const Column& column, const Bytes& data) override
    {
        try {
            if (auto old = codec_.field(oldRow_, column); old && store_.read(*old) == data)
                return Bytes(old->begin(), old->end());
        } catch (const DamagedError&) {
            // A damaged old value is replaced.
        }
        return store_.write(column, data);
    }

private:
    LongValueStore& store_;
    const RowCodec& codec_;
    std::span<const uint8_t> oldRow_;
};

}  // namespace

void WriteHints::clear()
{
    lastDataPage.clear();
    longValues.pagesWithRoom.clear();
}

void WriteHints::forgetOtherFiles(uint64_t fileGeneration)
{
    if (generation != fileGeneration)
        clear();
    generation = fileGeneration;
}

// The cached definition is reused only when it spans one page, because raw is compared with that
// single page and could not show a change on a further one. When it is reused it is moved out, so
// the cache stays hollow until the destructor refills it.
Writer::Writer(PageFile& file, WriteHints& hints, TableDef& cached)
    : file_(file), hints_(hints), change_(file), allocator_(file), longValues_(file, allocator_, hints.longValues),
      cached_(cached)
{
    hints.forgetOtherFiles(file.generation());
    // The definition as it is now: the cached one when its page is
    // unchanged since this process last read or wrote it.
    if (cached.generation == file.generation() && cached.pages.size() == 1 && cached.raw == file.read(cached.page))
        def_ = std::move(cached);
    else
        def_ = currentDefinition(file, cached);
}

Writer::~Writer()
{
    cached_ = std::move(def_);
    // An empty raw never equals a page read from the file, so the next writer is forced to read
    // the definition again, including the AutoNumber counter and the row count.
    if (!committed_) {
        // What this change set in memory went with it: read again next time.
        cached_.raw.clear();
        hints_.clear();
    }
}

void Writer::commit()
{
    // The flag is set only once the commit has returned. If it throws, the destructor still treats
    // the change as not made.
    change_.commit();
    committed_ = true;
}

// ---------------------------------------------------------------- the changes

RowId Writer::insert(const std::vector<Value>& given)
{
    const std::vector<Value> values = complete(given, true);
    const auto keys = newKeys(values);
    // There is no earlier copy of this row to overlook, so any equal key in a unique index is a
    // duplicate.
    checkKeys(values, keys, std::nullopt);
    // Encoding may already write long values to pages of their own, so it comes after the checks.
    const Bytes row = RowCodec(def_).encode(values, longValues_);
    const RowId id = placeRow(row, 0);
    def_.rowCount += 1;
    writeTableCounts(file_, def_);
    changeIndexes(std::nullopt, {}, id, keys);
    commit();
    return id;
}

void Writer::update(RowId id, const std::vector<Value>& given)
{
    Page page;
    const TableRows rows(file_, def_);
    const RowLocation loc = locateLive(id, page);
    // A copy, because the old bytes are still needed for long values and index keys after the page
    // has been rewritten.
    const Bytes oldBytes(page.begin() + long(loc.start), page.begin() + long(loc.end));
    std::vector<Value> values = complete(given, false);
    bool autoNulled = false;
    // Notes whether the stored row must be decoded to get its AutoNumber back. With no such column
    // and no index, decoding is skipped and old stays empty.
    for (std::size_t i = 0; i < values.size(); ++i)
        autoNulled = autoNulled || (values[i].isNull() && def_.columns[i].isAutoNumber());
    std::vector<Value> old;
    if (autoNulled || !def_.realIndexes.empty())
        old = rows.decode(oldBytes);
    // An AutoNumber given no value keeps the number it has.
    for (std::size_t i = 0; autoNulled && i < values.size(); ++i)
        if (values[i].isNull() && def_.columns[i].isAutoNumber())
            values[i] = old[i];
    const auto keys = newKeys(values);
    // Passing id lets the row keep its own key without clashing with itself.
    checkKeys(values, keys, id);
    const RowCodec codec(def_);
    KeepingLongValues longValues(longValues_, codec, oldBytes);
    const Bytes row = codec.encode(values, longValues);

    // True when an earlier update already moved the data away, so that the slot at id holds only a
    // pointer.
    const bool moved = loc.data != loc.header;
    DataPage dp = DataPage::parse(page);
    // The size is tested after the replacement, in memory only. If the page is now too full, dp is
    // discarded and the file still holds the old row.
    dp.replace(loc.data.row, row);
    if (dp.used() <= kPageSize) {
        file_.write(loc.data.page, dp.build());
        if (row.size() < oldBytes.size())
            gaveUpRoom(loc.data.page);
    } else {
        // The data moves to a page with room; the row's own slot keeps a pointer to it.
        const RowId target = placeRow(row, kRowDeleted, loc.data.page);
        // Read after placeRow, which may have just put the data on this very page when the row had
        // moved before. An earlier copy would overwrite it.
        DataPage head = DataPage::parse(file_.read(id.page));
        Bytes pointer(kRowPointerSize, 0);
        put32(pointer.data(), target.pointer());
        head.replace(id.row, pointer);
        // The slot at id stays the row's visible identity, so it is marked as a pointer and not as
        // deleted. The moved data carries kRowDeleted instead, so it does not count as a second
        // row. A row that had already moved has these flags set.
        if (!moved)
            head.setFlags(id.row, uint16_t((head.flags(id.row) | kRowOverflow) & ~kRowDeleted));
        file_.write(id.page, head.build());
        if (moved)
            dropRow(loc.data);
        else
            gaveUpRoom(id.page);
    }
    // Must follow the encoding, since the new row's fields decide which old values are still in
    // use.
    releaseLongValues(oldBytes, &row);
    writeTableCounts(file_, def_);
    changeIndexes(id, oldKeys(old), id, keys);
    commit();
}

void Writer::remove(RowId id)
{
    Page page;
    const TableRows rows(file_, def_);
    const RowLocation loc = locateLive(id, page);
    const Bytes oldBytes(page.begin() + long(loc.start), page.begin() + long(loc.end));
    // The keys come from the stored values, as the index entries were made from those.
    if (!def_.realIndexes.empty())
        changeIndexes(id, oldKeys(rows.decode(oldBytes)), std::nullopt, {});
    if (loc.data == loc.header) {
        dropRowInPlace(page, id.row);  // the page as it was located under this lock
        file_.write(id.page, page);
        gaveUpRoom(id.page);
    } else {
        // Both the pointer slot and the data slot go. Each call reads its page afresh, so this
        // also holds if the two are on one page.
        dropRow(id);
        dropRow(loc.data);
    }
    releaseLongValues(oldBytes, nullptr);
    // The count is unsigned, so a stored count of zero is left at zero and does not wrap round.
    if (def_.rowCount > 0)
        def_.rowCount -= 1;
    writeTableCounts(file_, def_);
    commit();
}

RowLocation Writer::locateLive(RowId id, Page& page) const
{
    const auto loc = TableRows(file_, def_).locate(id, page);
    if (!loc)
        throw RowNotFoundError(kGone);
    return *loc;
}

// ---------------------------------------------------------------- values

std::vector<Value> Writer::complete(const std::vector<Value>& given, bool inserting)
{
    // Values are matched to columns by position, so a row must give one for every column, with
    // NULL where there is none.
    if (given.size() != def_.columns.size())
        throw InvalidValueError("Table '" + def_.name + "' has " + std::to_string(def_.columns.size()) +
                                " columns; " + std::to_string(given.size()) + " values were given.");
    std::vector<Value> out;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const Column& c = def_.columns[i];
        Value v = coerce(c, given[i]);
        // The counter holds the last number used. At 7, a NULL gets 8; an explicit 12 then raises
        // the counter to 12 and the next NULL gets 13. Zero, negative and lower numbers leave it
        // alone. The last number that can be given out is 2147483647. An update never draws a
        // number here, but an explicit one can still raise the counter.
        if (v.isNull() && inserting && c.isAutoNumber() && c.type == ColumnType::Long) {
            if (def_.nextAutoNumber >= 0x7fffffffu)
                throw InvalidValueError("The AutoNumber of table '" + def_.name + "' has run out.");
            v = Value::longInt(int32_t(++def_.nextAutoNumber));
        } else if (v.kind() == Value::Kind::Long && c.isAutoNumber() && v.asLong() > 0 &&
                   uint32_t(v.asLong()) > def_.nextAutoNumber) {
            def_.nextAutoNumber = uint32_t(v.asLong());
        }
        if (v.isNull() && inserting && c.isAutoGuid() && c.type == ColumnType::Guid) {
            std::random_device rd;
            Guid g;
            for (auto& b : g.bytes)
                b = uint8_t(rd());
            // Marks the random GUID as version 4 with the standard variant. The version is in byte
            // 7 because the third group is stored low byte first. For example, 0xab becomes 0x4b
            // here, and 0xff in byte 8 becomes 0xbf.
            g.bytes[7] = uint8_t((g.bytes[7] & 0x0f) | 0x40);
            g.bytes[8] = uint8_t((g.bytes[8] & 0x3f) | 0x80);
            v = Value::guid(g);
        }
        out.push_back(std::move(v));
    }
    return out;
}

// ---------------------------------------------------------------- indexes

std::vector<std::optional<Bytes>> Writer::newKeys(const std::vector<Value>& values) const
{
    // One entry per real index, in the same order, so that checkKeys and changeIndexes can use the
    // index's position. An empty entry means the index does not hold this row.
    std::vector<std::optional<Bytes>> keys;
    for (const auto& ri : def_.realIndexes) {
        if (leftOutOf(def_, ri, values))
            keys.emplace_back(std::nullopt);
        else
            keys.emplace_back(indexKey(def_, ri, values));
    }
    return keys;
}

// Each index's key for a stored row, and whether the index holds it at all;
// a key the engine cannot make is left to be found by the row's id.
std::vector<std::pair<std::optional<Bytes>, bool>> Writer::oldKeys(const std::vector<Value>& values) const
{
    // Three outcomes: (empty, false) for a row the index leaves out, (key, true) for a known
    // entry, and (empty, true) for an entry whose key cannot be made. newKeys has no such
    // fallback, so there the error stops the change.
    std::vector<std::pair<std::optional<Bytes>, bool>> out;
    for (const auto& ri : def_.realIndexes) {
        if (leftOutOf(def_, ri, values)) {
            out.emplace_back(std::nullopt, false);
            continue;
        }
        try {
            out.emplace_back(indexKey(def_, ri, values), true);
        } catch (const UnsupportedError&) {
            out.emplace_back(std::nullopt, true);
        }
    }
    return out;
}

// A primary key or a required index holds no NULL; a unique index holds no
// key twice, but as in Access any number of rows whose key columns are all
// NULL.
void Writer::checkKeys(const std::vector<Value>& values, const std::vector<std::optional<Bytes>>& keys,
                       std::optional<RowId> self) const
{
    for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) {
        const RealIndex& ri = def_.realIndexes[i];
        const bool primary = backsPrimaryKey(def_, i);
        if ((primary || (ri.flags & kIndexRequired)) && anyNull(def_, ri, values))
            throw InvalidValueError(kNullInKey);
        // Only rows whose key columns are all NULL escape the duplicate test. In a unique index on
        // two columns, a second (5, NULL) is still compared.
        if (!(primary || ri.unique()) || !keys[i] || allNull(def_, ri, values))
            continue;
        // self is the row being updated, whose own entry does not count.
        if (IndexTree(file_, def_, ri).holds(*keys[i], self))
            throw InvalidValueError(kDuplicate);
    }
}

void Writer::changeIndexes(std::optional<RowId> removed,
                           const std::vector<std::pair<std::optional<Bytes>, bool>>& before, std::optional<RowId> added,
                           const std::vector<std::optional<Bytes>>& after)
{
    for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) {
        IndexTree tree(file_, allocator_, def_, def_.realIndexes[i],
                       [&, i](uint32_t root) { writeIndexRoot(file_, def_, i, root); });
        // An insert passes an empty before and a remove an empty after, so removed and added must
        // be tested before either list is indexed.
        const bool hadEntry = removed && before[i].second;
        const std::optional<Bytes>& oldKey = removed ? before[i].first : std::nullopt;
        const std::optional<Bytes>& newKey = added ? after[i] : std::nullopt;
        if (hadEntry && oldKey && newKey && *oldKey == *newKey && *removed == *added)
            continue;  // same key, same row
        // oldKey may be empty here, and the entry is then found by the row's id. Such an entry is
        // removed and added again even if the key did not change, since that cannot be told.
        if (hadEntry)
            tree.remove(oldKey, *removed);
        if (newKey)
            tree.add(*newKey, *added);
    }
}

// ---------------------------------------------------------------- rows

RowId Writer::placeRow(const Bytes& row, uint16_t flags, uint32_t avoid)
{
    if (row.size() > kMaxRowSize)
        throw InvalidValueError("Record is too large.");
    // Puts the row on the page when it is one of the table's with room; `full`
    // says the page should leave the list of pages with room.
    auto tryPage = [&](uint32_t pageNo, bool& full) -> std::optional<RowId> {
        // Only looked at after a failed try on a listed page. The avoided page stays listed,
        // because the row being moved off it is about to free space there.
        full = pageNo != avoid;
        // Page 0 stands for no page known, and a hint can point past the end of the file.
        if (pageNo == 0 || pageNo == avoid || pageNo >= file_.pageCount())
            return std::nullopt;
        Page p = file_.read(pageNo);
        const DataPageView view(p);
        // The page must belong to this table, as a remembered number may now be used for something
        // else. The view rules out pages before they are parsed, and the parsed page is then asked
        // again.
        if (!view.holds(def_.page) || !view.fits(row.size()))
            return std::nullopt;
        DataPage dp = DataPage::parse(p);
        if (!dp.fits(row.size()))
            return std::nullopt;
        const std::size_t slot = dp.add(row, flags);
        file_.write(pageNo, dp.build());
        lastPage_ = pageNo;
        hints_.lastDataPage[def_.page] = pageNo;
        return RowId{pageNo, uint16_t(slot)};
    };
    bool full = false;
    if (lastPage_ == 0)
        if (auto hint = hints_.lastDataPage.find(def_.page); hint != hints_.lastDataPage.end())
            lastPage_ = hint->second;
    if (auto at = tryPage(lastPage_, full))
        return *at;
    if (def_.freePages != 0) {
        UsageMap withRoom(file_, def_.freePages);
        // A separate list of numbers, so pages can be taken out of the map while the loop runs. It
        // is walked from the back, and the page already tried above does not use up one of the
        // candidates.
        const std::vector<uint32_t> pages = withRoom.pages();
        std::size_t looked = 0;
        for (auto it = pages.rbegin(); it != pages.rend() && looked < kCandidates; ++it) {
            if (*it == lastPage_)
                continue;
            ++looked;
            if (auto at = tryPage(*it, full))
                return *at;
            if (full)
                withRoom.remove(*it);
        }
    }
    // No known page took the row, so it becomes slot 0 of a new one. The page is entered as owned
    // by the table and, where the table keeps such a list, as having room for later rows.
    const uint32_t pageNo = allocator_.allocate();
    DataPage dp = DataPage::empty(def_.page);
    dp.add(row, flags);
    file_.write(pageNo, dp.build());
    UsageMap(file_, def_.ownedPages).add(pageNo, allocator_);
    if (def_.freePages != 0)
        UsageMap(file_, def_.freePages).add(pageNo, allocator_);
    lastPage_ = pageNo;
    hints_.lastDataPage[def_.page] = pageNo;
    return RowId{pageNo, 0};
}

// A page of the table that gave up bytes is listed as having room again.
void Writer::gaveUpRoom(uint32_t page)
{
    // Zero means the table keeps no list of pages with room.
    if (def_.freePages == 0)
        return;
    UsageMap withRoom(file_, def_.freePages);
    if (!withRoom.contains(page))
        withRoom.add(page, allocator_);
}

void Writer::dropRow(RowId id)
{
    Page p = file_.read(id.page);
    dropRowInPlace(p, id.row);
    file_.write(id.page, p);
    gaveUpRoom(id.page);
}

// The old row's long values on pages, unless the new row keeps them.
void Writer::releaseLongValues(std::span<const uint8_t> oldRow, const Bytes* newRow)
{
    // For a remove, newRow is null and every long value of the old row is given up. For an update,
    // a field whose bytes are identical in both rows still refers to the same stored value, so
    // releasing it would take the value away from the new row.
    const RowCodec codec(def_);
    for (const auto& c : def_.columns) {
        if (!c.isLongValue())
            continue;
        try {
            const auto old = codec.field(oldRow, c);
            if (!old)
                continue;
            if (newRow) {
                const auto kept = codec.field(*newRow, c);
                if (kept && std::equal(old->begin(), old->end(), kept->begin(), kept->end()))
                    continue;
            }
            longValues_.release(c, *old);
        } catch (const DamagedError&) {
            // A damaged old row's values are left where they are; the change itself is made.
        }
    }
}

}  // namespace jet
