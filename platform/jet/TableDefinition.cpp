/*
 * Turns a table's chained definition pages into a TableDef, lays out the single page of a new
 * table, and patches counts and index roots in place. Reading joins the pages into one run of
 * bytes and walks it with one moving offset, so a section is found only by stepping over those
 * before it. The layout code appends the same sections in the same order. The write-back functions
 * change both the page and def.raw, because the counts are later written from those bytes.
 */
#include "TableDefinition.h"

#include "Format.h"
#include "GeneralSortOrder.h"
#include "Text.h"

#include <algorithm>
#include <set>

namespace jet {

using namespace format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

// Reads one name and moves `at` past it, ready for the next. The stored length counts bytes, not
// characters: "Id" is 4 bytes of UTF-16 after a 2-byte length, so `at` moves by 6.
std::string nameAt(const ByteReader& r, std::size_t& at)
{
    const uint16_t len = r.u16(at);
    std::string name = utf16ToUtf8(utf16FromBytes(r.slice(at + kTdefNameLength, len)));
    at += kTdefNameLength + len;
    return name;
}

void putName(ByteWriter& w, const std::string& name)
{
    const Bytes n = utf16Bytes(utf8ToUtf16(name));
    w.u16(uint16_t(n.size()));
    w.bytes(n);
}

}  // namespace

// ---------------------------------------------------------------- reading

TableDef readTableDefinition(const PageFile& file, uint32_t first, const std::string& name)
{
    TableDef def;
    def.name = name;
    def.page = first;
    def.generation = file.generation();
    const uint32_t pages = file.pageCount();
    std::set<uint32_t> seen;
    uint32_t next = first;
    while (next != 0) {
        // Checked before the read, so a damaged link is reported with the table's name.
        if (next >= pages)
            damaged("the definition of table '" + name + "' names page " + std::to_string(next) +
                    ", past the end of the file.");
        if (!seen.insert(next).second)
            damaged("the definition pages of table '" + name + "' form a cycle.");
        const Page p = file.read(next);
        if (p[0] != kPageTableDef)
            damaged("page " + std::to_string(next) + " of table '" + name + "' is not a table definition.");
        // The first page keeps its header, so offsets on that page are also offsets into raw.
        // Later pages drop theirs, so that a record split across two pages reads as one run;
        // writeIndexRoot reverses this mapping.
        if (def.raw.empty())
            def.raw.insert(def.raw.end(), p.begin(), p.end());
        else
            def.raw.insert(def.raw.end(), p.begin() + kTdefHeaderSize, p.end());
        def.pages.push_back(next);
        next = get32(p.data() + kTdefNextPage);
    }

    ByteReader r(def.raw, "a table definition");
    def.rowCount = r.u32(kTdefRowCount);
    def.nextAutoNumber = r.u32(kTdefNextAutoNumber);
    def.tableType = r.u8(kTdefTableType);
    def.maxColumns = r.u16(kTdefMaxColumns);
    def.varColumns = r.u16(kTdefVarColumns);
    const uint16_t columnCount = r.u16(kTdefColumns);
    const uint32_t logicalCount = r.u32(kTdefLogicalIndexes);
    const uint32_t realCount = r.u32(kTdefRealIndexes);
    def.ownedPages = r.u32(kTdefOwnedPages);
    def.freePages = r.u32(kTdefFreePages);
    // A damaged count is turned away before it is used to work out offsets or to drive the loops
    // below.
    if (realCount > 1000 || logicalCount > 1000)
        damaged("table '" + name + "' claims too many indexes.");

    std::size_t at = kTdefBlockEnd + std::size_t(realCount) * kTdefRealIndexEntrySize;
    // The column records are checked as a block, before the loop builds any column from them.
    r.need(at, std::size_t(columnCount) * kTdefColumnSize);
    for (uint16_t i = 0; i < columnCount; ++i, at += kTdefColumnSize) {
        Column c;
        c.type = ColumnType(r.u8(at + kColType));
        c.number = r.u16(at + kColNumber);
        c.varIndex = r.u16(at + kColVarIndex);
        c.precision = r.u8(at + kColPrecision);
        c.scale = r.u8(at + kColScale);
        // The sort order shares its two bytes with precision and scale. Both readings are kept,
        // and the column's type decides which one means something.
        c.sortOrder = r.u16(at + kColPrecision);
        c.flags = r.u8(at + kColFlags);
        c.extFlags = r.u8(at + kColExtFlags);
        c.fixedOffset = r.u16(at + kColFixedOffset);
        c.length = r.u16(at + kColLength);
        def.columns.push_back(c);
    }
    // The names follow in the order of the stored records, so they must be handed out before the
    // columns are sorted below.
    for (auto& c : def.columns)
        c.name = nameAt(r, at);
    r.need(at, std::size_t(realCount) * kTdefRealIndexDefSize);
    for (uint32_t i = 0; i < realCount; ++i, at += kTdefRealIndexDefSize) {
        RealIndex ri;
        ri.defOffset = at;
        for (std::size_t k = 0; k < kIndexColumnSlots; ++k) {
            const std::size_t slot = at + kRealIndexColumns + kRealIndexColumnSlotSize * k;
            const uint16_t col = r.u16(slot);
            const uint8_t order = r.u8(slot + kRealIndexColumnOrder);
            // Unused slots are dropped, so ri.columns holds just the real key columns, in key
            // order. They are named by column number, not by position in def.columns.
            if (col != kIndexColumnUnused)
                ri.columns.push_back(IndexColumn{col, (order & kIndexOrderAscending) != 0});
        }
        ri.usageMap = r.u32(at + kRealIndexUsageMap);
        ri.rootPage = r.u32(at + kRealIndexRootPage);
        ri.flags = r.u8(at + kRealIndexFlags);
        def.realIndexes.push_back(ri);
    }
    r.need(at, std::size_t(logicalCount) * kTdefLogicalIndexSize);
    for (uint32_t i = 0; i < logicalCount; ++i, at += kTdefLogicalIndexSize) {
        LogicalIndex li;
        li.number = r.u32(at + kLogicalIndexNumber);
        li.realIndex = r.u32(at + kLogicalIndexRealIndex);
        li.type = r.u8(at + kLogicalIndexType);
        // After this check li.realIndex can be used as a position in realIndexes.
        if (li.realIndex >= realCount)
            damaged("an index of table '" + name + "' names a missing stored index.");
        def.logicalIndexes.push_back(li);
    }
    for (auto& li : def.logicalIndexes)
        li.name = nameAt(r, at);
    // The long-value columns' maps, where the definition has them; an entry
    // that names no long-value column is passed over.
    while (at + 2 <= def.raw.size()) {
        const uint16_t number = r.u16(at);
        // Stops at the end mark, or where the remaining bytes cannot hold a whole entry.
        if (number == kTdefListEnd || at + kTdefColumnMapSize > def.raw.size())
            break;
        for (auto& c : def.columns)
            if (c.number == number && c.isLongValue()) {
                c.longValuePages = r.u32(at + kTdefColumnMapPages);
                c.longValueFreePages = r.u32(at + kTdefColumnMapFreePages);
            }
        at += kTdefColumnMapSize;
    }
    // From here on a column's position follows its number, and row values use the same order.
    // Numbers may have gaps after deletions, so position and number can differ: columns numbered
    // 0, 2 and 3 end up at positions 0, 1 and 2.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    for (const auto& c : def.columns) {
        // A Boolean is exempt because it has no bytes in the fixed part. For the others the sum is
        // taken as size_t, so two large 16-bit values cannot wrap round to a small one.
        if (c.isFixed() && c.type != ColumnType::Boolean && size_t(c.fixedOffset) + c.length > kPageSize)
            damaged("a column of table '" + name + "' lies outside any row.");
    }
    return def;
}

// ---------------------------------------------------------------- a new table

bool isFixedType(ColumnType t)
{
    // A Boolean counts as fixed here although it takes no bytes, so it never gets a variable slot.
    return t != ColumnType::Text && t != ColumnType::Binary && t != ColumnType::Memo && t != ColumnType::Ole;
}

uint16_t fixedSizeOf(ColumnType t)
{
    // Borrows Column::fixedSize through a temporary column. Its length is 0, so a type without a
    // size of its own, such as Text, gives 0.
    Column c;
    c.type = t;
    return uint16_t(c.fixedSize());
}

namespace {
bool isLongValue(const NewColumn& c) { return c.type == ColumnType::Memo || c.type == ColumnType::Ole; }
}  // namespace

std::size_t firstIndexMap(const NewTable& t)
{
    // The first two rows are the table's own maps. A table with one Memo column and three indexes
    // gives 2 + 2 = 4 here and 4 + 3 = 7 in mapRowsFor, so its index maps are maps[4] to maps[6].
    std::size_t n = 2;
    for (const auto& c : t.columns)
        if (isLongValue(c))
            n += 2;
    return n;
}

std::size_t mapRowsFor(const NewTable& t) { return firstIndexMap(t) + t.indexes.size(); }

// The order of the writes is the layout: moving or resizing one shifts all that follows and breaks
// the offsets the reader uses. Free space and length are written as 0 and filled in at the end,
// when the size is known. `maps` needs mapRowsFor(t) entries and `roots` one an index.
Page layoutTableDefinition(const NewTable& t, const std::vector<uint32_t>& maps, const std::vector<uint32_t>& roots)
{
    Bytes d;
    ByteWriter w(d);
    w.u8(kPageTableDef);
    w.u8(kPageMarkerValue);
    w.u16(0);  // free space, below
    w.u32(0);  // next definition page
    w.u32(0);  // length, below
    w.u32(kTdefMagic);
    w.u32(0);  // rows
    w.u32(0);  // last AutoNumber
    w.u8(0x01);  // AutoNumber increment
    w.zeros(3);
    w.u32(0);
    w.zeros(8);
    w.u8(t.tableType);
    // Counted ahead of the column records, because the count comes before them on the page.
    uint16_t varCount = 0;
    for (const auto& c : t.columns)
        if (!isFixedType(c.type))
            ++varCount;
    w.u16(uint16_t(t.columns.size()));  // the most columns a row holds
    w.u16(varCount);
    w.u16(uint16_t(t.columns.size()));
    w.u32(uint32_t(t.indexes.size()));  // logical
    w.u32(uint32_t(t.indexes.size()));  // real
    w.u32(maps[0]);
    w.u32(maps[1]);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        w.u32(0);
        w.u32(0);  // rows in the index, kept with the table's row count
        w.u32(0);
    }
    uint16_t fixedAt = 0, varAt = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        const bool fixed = isFixedType(c.type);
        w.u8(uint8_t(c.type));
        w.u32(kTdefMagic);
        // The position serves as the number, so a new table starts without gaps. NewIndex::columns
        // must use these same numbers.
        w.u16(uint16_t(i));  // number
        w.u16(fixed ? 0 : varAt);
        w.u16(uint16_t(i));  // index
        if (c.type == ColumnType::Decimal) {
            w.u8(18);  // precision
            w.u8(0);   // scale
        } else {
            w.u16(kGeneralSortOrder);
        }
        w.u16(0);
        w.u8(c.flags);
        w.u8(c.extFlags);
        w.u32(0);
        // Fixed columns are packed in order. For Long, Boolean, Double the offsets written are 0,
        // 0 and 4: the Boolean neither uses nor advances fixedAt, and the next fixed column would
        // start at 12.
        w.u16(fixed && c.type != ColumnType::Boolean ? fixedAt : 0);
        w.u16(c.length);
        if (fixed)
            fixedAt = uint16_t(fixedAt + (c.type == ColumnType::Boolean ? 0 : fixedSizeOf(c.type)));
        else
            ++varAt;
    }
    for (const auto& c : t.columns)
        putName(w, c.name);
    // Skips the table's own two maps. Each long-value column takes the next two in the loop near
    // the end, in the same column order firstIndexMap counted them.
    std::size_t lvMaps = 2;
    const std::size_t indexMaps = firstIndexMap(t);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        const auto& ix = t.indexes[i];
        w.u32(kRealIndexMagicValue);
        for (std::size_t k = 0; k < kIndexColumnSlots; ++k) {
            if (k < ix.columns.size()) {
                w.u16(ix.columns[k]);
                w.u8(kIndexOrderAscending);
            } else {
                w.u16(kIndexColumnUnused);
                w.u8(0x00);
            }
        }
        w.u32(maps[indexMaps + i]);
        w.u32(roots[i]);
        w.u32(0);
        w.u8(ix.flags);
        w.zeros(5);
    }
    // Logical indexes are listed by name, each keeping its number.
    std::vector<std::size_t> byName(t.indexes.size());
    for (std::size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    // Sorts positions rather than the indexes, because maps, roots and the stored indexes above
    // keep the order of t.indexes. With "Z" at 0 and "A" at 1, byName becomes 1, 0, and the first
    // entry written carries number 1 and real index 1.
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t a, std::size_t b) { return t.indexes[a].name < t.indexes[b].name; });
    for (std::size_t i : byName) {
        w.u32(kTdefMagic);
        w.u32(uint32_t(i));  // number
        w.u32(uint32_t(i));  // real index
        w.u8(0);
        w.u32(kLogicalIndexNone);  // no related index
        w.u32(0);
        w.u8(0);
        w.u8(0);
        w.u8(t.indexes[i].type);
        w.u32(0);
    }
    // Must use the same order as the entries, since the reader pairs names with entries by
    // position alone.
    for (std::size_t i : byName)
        putName(w, t.indexes[i].name);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (!isLongValue(t.columns[i]))
            continue;
        w.u16(uint16_t(i));
        w.u32(maps[lvMaps++]);
        w.u32(maps[lvMaps++]);
    }
    w.u16(kTdefListEnd);
    // The later code handles a single page, so a larger definition is refused before anything is
    // cut off by the resize.
    if (d.size() > kPageSize)
        throw UnsupportedError("The definition of table '" + t.name + "' does not fit on one page.");
    put16(d.data() + kTdefFreeSpace, uint16_t(kPageSize - d.size() - kTdefHeaderSize));
    // The length is taken before the padding, so it counts only the bytes in use.
    put32(d.data() + kTdefLength, uint32_t(d.size()));
    d.resize(kPageSize, 0);
    return d;
}

// ---------------------------------------------------------------- writing back

void writeTableCounts(PageFile& file, TableDef& def)
{
    // The definition's first page as read under this change's lock.
    Page p(def.raw.begin(), def.raw.begin() + long(kPageSize));
    put32(p.data() + kTdefRowCount, def.rowCount);
    put32(p.data() + kTdefNextAutoNumber, def.nextAutoNumber);
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
        // Each index has an entry of its own in the first block, and its row count is set to the
        // table's.
        const std::size_t at = kTdefBlockEnd + i * kTdefRealIndexEntrySize + kTdefRealIndexEntryRows;
        // With many indexes the entries can run past the first page. Those are left as they are,
        // since this function writes that page alone.
        if (at + 4 <= kPageSize)
            put32(p.data() + at, def.rowCount);
    }
    file.write(def.page, p);
    // Keeps raw equal to the page just written, so the next call starts from the current bytes.
    std::copy(p.begin(), p.end(), def.raw.begin());
}

void writeIndexRoot(PageFile& file, TableDef& def, std::size_t realIndex, uint32_t root)
{
    RealIndex& ri = def.realIndexes[realIndex];
    const std::size_t at = ri.defOffset + kRealIndexRootPage;
    std::size_t pageIndex = 0, off = at;
    if (at >= kPageSize) {
        // Turns an offset in the joined bytes into a page and a place on it. With 4096-byte pages
        // and 8-byte headers, offset 4100 gives page 1 + 4 / 4088 = 1 and place 8 + 4 = 12.
        pageIndex = 1 + (at - kPageSize) / (kPageSize - kTdefHeaderSize);
        off = kTdefHeaderSize + (at - kPageSize) % (kPageSize - kTdefHeaderSize);
    }
    // The four bytes must lie on one page, as only one is written. The check comes before any
    // change, so a refusal leaves both raw and the file as they were.
    if (pageIndex >= def.pages.size() || off + 4 > kPageSize)
        throw UnsupportedError("An index definition straddles two definition pages.");
    put32(def.raw.data() + at, root);
    Page p = file.read(def.pages[pageIndex]);
    put32(p.data() + off, root);
    file.write(def.pages[pageIndex], p);
    // Brings raw in line with the whole first page, which writeTableCounts later writes from raw.
    // A later page lost its header when joined, so the put32 above is enough for it.
    if (pageIndex == 0)
        std::copy(p.begin(), p.end(), def.raw.begin());
    ri.rootPage = root;
}

}  // namespace jet
