// Reading: table definitions, the catalog, usage maps, rows and long values.
//
// Row layout (Jet 4), from the row's first byte: column count (2), the fixed
// columns at their offsets, the variable columns; then from the row's end
// backwards: the null mask, the variable-column count (2), that many offsets
// (2 each, first column last in memory) and the end-of-data offset. A table
// without variable columns has neither count nor offsets.

#include "Engine.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace jet {

using namespace format;

void damaged(const std::string& what) { throw DamagedError(what); }

// Opening the base page file comes first; the lock then covers the one read made here. Only the
// page's type byte is checked at this point: whether the catalog has the columns the engine needs
// is found out in catalog().
Engine::Engine(const std::string& path, const std::string& password, OpenMode mode) : file(path, password, mode)
{
    // The catalog must be readable for the file to count as a database at all.
    PageFile::Lock lock(file, false);
    Page p = file.read(kCatalogPage);
    if (p[0] != kPageTableDef)
        damaged("the catalog's table definition is missing.");
}

void Engine::requireWritable() const
{
    if (file.readOnly())
        throw ReadOnlyError();
}

// ---------------------------------------------------------------- definitions

TableDef Engine::readTableDef(uint32_t first, const std::string& name) const
{
    // Works in two stages: the chained pages are joined into def.raw, then the cursor "at" walks
    // that buffer block by block. The blocks must be read in their stored order, because the names
    // vary in length and the start of what follows them is known only once they are passed.
    TableDef def;
    def.name = name;
    def.page = first;
    def.generation = file.generation();
    const uint32_t pages = file.pageCount();
    // The links come from the file, so a page seen twice must end the walk; without this a cycle
    // would grow def.raw forever.
    std::set<uint32_t> seen;
    uint32_t next = first;
    while (next != 0) {
        if (next >= pages)
            damaged("the definition of table '" + name + "' names page " + std::to_string(next) +
                    ", past the end of the file.");
        if (!seen.insert(next).second)
            damaged("the definition pages of table '" + name + "' form a cycle.");
        Page p = file.read(next);
        if (p[0] != kPageTableDef)
            damaged("page " + std::to_string(next) + " of table '" + name + "' is not a table definition.");
        // The first page goes in whole, so offsets counted from the page's start also hold in
        // def.raw. Later pages lose their 8-byte header, which keeps an entry that spans a page
        // break in one piece: byte 4096 of def.raw is byte 8 of the second page.
        if (def.raw.empty())
            def.raw.insert(def.raw.end(), p.begin(), p.end());
        else
            def.raw.insert(def.raw.end(), p.begin() + kTdefHeaderSize, p.end());
        def.pages.push_back(next);
        next = get32(p.data() + kTdefNextPage);
    }

    const std::string what = "The definition of table '" + name + "'";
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
    // Both counts are 32-bit numbers from the file; the limit keeps the block sizes and loops
    // built on them small.
    if (realCount > 1000 || logicalCount > 1000)
        damaged("table '" + name + "' claims too many indexes.");

    // The fixed block is followed by one 12-byte entry for each stored index, skipped here. With
    // two of them the columns start at 63 + 24 = 87.
    std::size_t at = kTdefBlockEnd + std::size_t(realCount) * kTdefRealIndexEntrySize;
    r.need(at, std::size_t(columnCount) * kTdefColumnSize);
    for (uint16_t i = 0; i < columnCount; ++i, at += kTdefColumnSize) {
        Column c;
        c.type = ColumnType(r.u8(at + kColType));
        c.number = r.u16(at + kColNumber);
        c.varIndex = r.u16(at + kColVarIndex);
        c.precision = r.u8(at + kColPrecision);
        c.scale = r.u8(at + kColScale);
        // Shares its bytes with precision and scale, and the column's type decides which reading
        // counts. Bytes 09 04 give precision 9 and scale 4, or sort order 0x0409.
        c.sortOrder = r.u16(at + kColPrecision);
        c.flags = r.u8(at + kColFlags);
        c.extFlags = r.u8(at + kColExtFlags);
        c.fixedOffset = r.u16(at + kColFixedOffset);
        c.length = r.u16(at + kColLength);
        def.columns.push_back(c);
    }
    // Names lie in the order of the column entries just read, so they must be matched before the
    // sort by number further down. The length counts bytes, not characters: "Id" has length 4 and
    // moves the cursor by 6.
    for (auto& c : def.columns) {
        uint16_t len = r.u16(at);
        c.name = utf16ToUtf8(utf16FromBytes(r.slice(at + 2, len)));
        at += 2 + len;
    }
    r.need(at, std::size_t(realCount) * kTdefRealIndexDefSize);
    for (uint32_t i = 0; i < realCount; ++i, at += kTdefRealIndexDefSize) {
        RealIndex ri;
        // An offset into def.raw, not into a page: it may fall in the part that came from a
        // continuation page.
        ri.defOffset = at;
        // Ten slots of three bytes, a column number and then its order, fill bytes 4 to 33, right
        // up to the usage map pointer at 34. Slot 2 has its column at 10 and its order at 12.
        // Unused slots are dropped, and the rest keep their order as the key's columns.
        for (std::size_t k = 0; k < kIndexColumnSlots; ++k) {
            uint16_t col = r.u16(at + 4 + 3 * k);
            uint8_t order = r.u8(at + 6 + 3 * k);
            if (col != 0xffff)
                ri.columns.push_back(IndexColumn{col, (order & 0x01) != 0});
        }
        ri.usageMap = r.u32(at + 34);
        ri.rootPage = r.u32(at + 38);
        ri.flags = r.u8(at + 46);
        def.realIndexes.push_back(ri);
    }
    r.need(at, std::size_t(logicalCount) * kTdefLogicalIndexSize);
    for (uint32_t i = 0; i < logicalCount; ++i, at += kTdefLogicalIndexSize) {
        LogicalIndex li;
        li.number = r.u32(at + 4);
        li.realIndex = r.u32(at + 8);
        li.type = r.u8(at + 23);
        // From here on realIndex can serve as a subscript into def.realIndexes, which holds
        // exactly realCount entries.
        if (li.realIndex >= realCount)
            damaged("an index of table '" + name + "' names a missing stored index.");
        def.logicalIndexes.push_back(li);
    }
    for (auto& li : def.logicalIndexes) {
        uint16_t len = r.u16(at);
        li.name = utf16ToUtf8(utf16FromBytes(r.slice(at + 2, len)));
        at += 2 + len;
    }
    // Puts columns in order of number, with equal numbers left as stored. A column's position here
    // need not equal its number, since numbers may have gaps; the null mask goes by number,
    // decoded values by position.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    // A coarse bound by page size; decodeRow() still checks each fixed column against the actual
    // row. Booleans are exempt because their value sits in the null mask and takes no bytes among
    // the fixed columns.
    for (const auto& c : def.columns) {
        if (c.isFixed() && c.type != ColumnType::Boolean && size_t(c.fixedOffset) + c.length > kPageSize)
            damaged("a column of table '" + name + "' lies outside any row.");
    }
    return def;
}

std::vector<CatalogEntry> Engine::catalog() const
{
    // Held across both the definition and the scan, so that the rows are decoded with the
    // definition they belong to.
    PageFile::Lock lock(file, false);
    TableDef def = readTableDef(kCatalogPage, "MSysObjects");
    int cId = -1, cParent = -1, cName = -1, cType = -1, cFlags = -1;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const auto& n = def.columns[i].name;
        if (n == "Id") cId = int(i);
        else if (n == "ParentId") cParent = int(i);
        else if (n == "Name") cName = int(i);
        else if (n == "Type") cType = int(i);
        else if (n == "Flags") cFlags = int(i);
    }
    // ParentId and Flags may be missing: their index stays -1 and asInt() then yields 0. The three
    // tested here have no such fallback.
    if (cId < 0 || cName < 0 || cType < 0)
        damaged("the catalog lacks its Id, Name or Type column.");
    std::vector<bool> want(def.columns.size(), false);
    for (int c : {cId, cParent, cName, cType, cFlags})
        if (c >= 0)
            want[std::size_t(c)] = true;

    std::vector<CatalogEntry> out;
    scanPages(def, [&](uint32_t pageNo, const Page& page) {
        std::size_t n = rowCountOnPage(page);
        for (std::size_t s = 0; s < n; ++s) {
            uint16_t slot = get16(page.data() + kDataRowTable + 2 * s);
            // A deleted row keeps its slot, so s remains the right row number for those after it.
            if (slot & kRowDeleted)
                continue;
            Page other;
            auto loc = locate(def, RowId{pageNo, uint16_t(s)}, other);
            if (!loc)
                continue;
            // locate() leaves in "other" the page that holds the row's bytes, which for an
            // overflow row is not the page being scanned. The start and end offsets apply to that
            // page alone.
            const Page& src = loc->data.page == pageNo ? page : other;
            auto values = decodeRow(def, std::span(src.data() + loc->start, loc->end - loc->start));
            CatalogEntry e;
            e.row = RowId{pageNo, uint16_t(s)};
            // Reads a number whatever its stored width. NULL, a missing column or another kind of
            // value gives 0.
            auto asInt = [&](int c) -> int64_t {
                if (c < 0) return 0;
                const Value& v = values[std::size_t(c)];
                switch (v.kind()) {
                case Value::Kind::Long: return v.asLong();
                case Value::Kind::Integer: return v.asInteger();
                case Value::Kind::Byte: return v.asByte();
                default: return 0;
                }
            };
            e.id = int32_t(asInt(cId));
            e.parentId = int32_t(asInt(cParent));
            e.type = int16_t(asInt(cType));
            e.flags = int32_t(asInt(cFlags));
            const Value& nv = values[std::size_t(cName)];
            if (nv.kind() == Value::Kind::Text)
                e.name = nv.asText();
            out.push_back(std::move(e));
        }
    });
    return out;
}

std::optional<CatalogEntry> Engine::findTable(const std::string& name) const
{
    // Rereads the whole catalog on each call and returns a copy of the first match. Type 1 is a
    // table, so another kind of object with the same name is passed over.
    for (auto& e : catalog())
        if (e.type == 1 && sameName(e.name, name))
            return e;
    return std::nullopt;
}

TableDef Engine::currentDef(const TableDef& known) const
{
    // Even in the same file the definition is read afresh, as its row count, next auto number or
    // index roots may have changed since "known" was read.
    if (known.generation == file.generation())
        return readTableDef(known.page, known.name);
    // Another file took the path's place: the table is found again by name.
    auto e = findTable(known.name);
    if (!e)
        throw NotFoundError("The Microsoft Jet database engine cannot find the input table or query '" + known.name +
                            "'. Make sure it exists and that its name is spelled correctly.");
    // Takes page and spelling from the catalog. readTableDef() stamps the result with the current
    // generation, so the next call takes the short way above.
    return readTableDef(e->tdefPage(), e->name);
}

void Engine::forgetHintsOfOtherFiles()
{
    // Must run before either hint is used: a page number learnt in a replaced file could name any
    // kind of page in the new one.
    if (hintsGeneration_ == file.generation())
        return;
    lastDataPage.clear();
    longValuePagesWithRoom.clear();
    hintsGeneration_ = file.generation();
}

// ---------------------------------------------------------------- usage maps

Bytes Engine::readRowPointer(uint32_t pointer) const
{
    // The low byte is the slot, the rest the page: 0x00012305 is slot 5 of page 291. Page 0 is the
    // file's header and holds no rows, so a zero pointer is refused as well.
    uint32_t pageNo = pointer >> 8;
    std::size_t slot = pointer & 0xff;
    if (pageNo == 0 || pageNo >= file.pageCount())
        damaged("a row pointer names page " + std::to_string(pageNo) + ", past the end of the file.");
    Page p = file.read(pageNo);
    if (p[0] != kPageData)
        damaged("a row pointer names page " + std::to_string(pageNo) + ", which is no data page.");
    if (slot >= rowCountOnPage(p))
        damaged("a row pointer names a row that page " + std::to_string(pageNo) + " does not hold.");
    std::size_t start, end;
    rowBounds(p, slot, start, end);
    // Returns a copy, since the page buffer ends with this call.
    return Bytes(p.begin() + long(start), p.begin() + long(end));
}

std::vector<uint32_t> Engine::mapPages(uint32_t mapPointer) const
{
    Bytes row = readRowPointer(mapPointer);
    ByteReader r(row, "a usage map");
    std::vector<uint32_t> pages;
    const uint32_t count = file.pageCount();
    uint8_t type = r.u8(0);
    if (type == kMapInline) {
        uint32_t start = r.u32(1);
        for (std::size_t i = kMapInlineBits; i < row.size(); ++i)
            for (int b = 0; row[i] && b < 8; ++b)
                if (row[i] & (1 << b)) {
                    // Bit b of byte i counts on from the start page: start 100, byte 7, bit 3
                    // gives 100 + 2 * 8 + 3 = 119. The sum is made in 64 bits so that a start near
                    // the 32-bit limit cannot wrap round and pass the check below.
                    uint64_t page = uint64_t(start) + (i - kMapInlineBits) * 8 + std::size_t(b);
                    if (page >= count)
                        damaged("a usage map names page " + std::to_string(page) + ", past the end of the file.");
                    pages.push_back(uint32_t(page));
                }
    } else if (type == kMapReference) {
        // An entry's position decides which pages it covers, so a zero entry is skipped yet still
        // takes up its range. Fewer than four bytes left at the end are ignored.
        for (std::size_t i = 1; i + 4 <= row.size(); i += 4) {
            uint32_t mapPage = r.u32(i);
            if (mapPage == 0)
                continue;
            if (mapPage >= count)
                damaged("a usage map names page " + std::to_string(mapPage) + ", past the end of the file.");
            Page mp = file.read(mapPage);
            if (mp[0] != kPageUsageMap)
                damaged("page " + std::to_string(mapPage) + " should hold a usage map and does not.");
            // Each map page covers 32736 pages. The second entry (i = 5) therefore has base 32736,
            // and its first bit stands for page 32736.
            uint64_t base = uint64_t((i - 1) / 4) * kMapPageCapacity;
            for (std::size_t k = kMapPageBits; k < kPageSize; ++k)
                for (int b = 0; mp[k] && b < 8; ++b)
                    if (mp[k] & (1 << b)) {
                        uint64_t page = base + (k - kMapPageBits) * 8 + std::size_t(b);
                        if (page >= count)
                            damaged("a usage map names page " + std::to_string(page) + ", past the end of the file.");
                        pages.push_back(uint32_t(page));
                    }
        }
    } else {
        damaged("a usage map is of unknown kind " + std::to_string(type) + ".");
    }
    return pages;
}

// ---------------------------------------------------------------- rows

std::size_t Engine::rowCountOnPage(const Page& page)
{
    std::size_t n = get16(page.data() + kDataRowCount);
    // A row pointer has one byte for the slot, hence the limit of 255. Code that reads a slot
    // after comparing its number with this count stays inside the page.
    if (n > kMaxRowsPerPage || kDataRowTable + 2 * n > kPageSize)
        damaged("a data page claims " + std::to_string(n) + " rows.");
    return n;
}

void Engine::rowBounds(const Page& page, std::size_t slot, std::size_t& start, std::size_t& end)
{
    std::size_t n = rowCountOnPage(page);
    // Rows are packed downwards from the page's end, so a row ends where the slot before it
    // starts, and slot 0 ends at 4096. Slots 4000 and 0x4f00 put row 1 at 3840 to 4000 once the
    // flags are masked off. The caller must have checked slot against the row count.
    start = get16(page.data() + kDataRowTable + 2 * slot) & kRowOffsetMask;
    end = slot == 0 ? kPageSize : (get16(page.data() + kDataRowTable + 2 * (slot - 1)) & kRowOffsetMask);
    // Keeps a row clear of the page header and slot table. An empty row, with start equal to end,
    // passes.
    if (start < kDataRowTable + 2 * n || start > end || end > kPageSize)
        damaged("a row lies outside its page.");
}

std::optional<RowLocation> Engine::locate(const TableDef& def, RowId id, Page& page) const
{
    // An id that names no live row of this table gives an empty result, because the caller may
    // hold an old one. A bad pointer found inside the file, further down, is damage and throws.
    if (id.page == 0 || !file.tryRead(id.page, page))
        return std::nullopt;
    if (page[0] != kPageData || get32(page.data() + kDataOwner) != def.page)
        return std::nullopt;
    if (id.row >= rowCountOnPage(page))
        return std::nullopt;
    uint16_t slot = get16(page.data() + kDataRowTable + 2 * id.row);
    if (slot & kRowDeleted)
        return std::nullopt;
    RowLocation loc;
    loc.header = id;
    loc.data = id;
    rowBounds(page, id.row, loc.start, loc.end);
    // An overflow row holds a pointer to where its data moved; follow a
    // bounded number of hops so a damaged chain cannot loop.
    int hops = 0;
    while (slot & kRowOverflow) {
        // Four hops are followed; the fifth throws.
        if (++hops > 4)
            damaged("the overflow pointers of a row form a cycle.");
        if (loc.end - loc.start < 4)
            damaged("an overflow row is too short to hold its pointer.");
        // The pointer is copied out before the next read overwrites the same page buffer. On
        // return "page" therefore holds the page of loc.data, which may not be that of loc.header.
        uint32_t ptr = get32(page.data() + loc.start);
        RowId next = RowId::fromPointer(ptr);
        if (next.page == 0 || next.page >= file.pageCount())
            damaged("an overflow row points to page " + std::to_string(next.page) + ", past the end of the file.");
        file.read(next.page, page);
        if (page[0] != kPageData)
            damaged("an overflow row points to page " + std::to_string(next.page) + ", which is no data page.");
        // Else a change to this row would change another table's row.
        if (get32(page.data() + kDataOwner) != def.page)
            damaged("an overflow row points to page " + std::to_string(next.page) + ", which holds another table's rows.");
        if (next.row >= rowCountOnPage(page))
            damaged("an overflow row points to a row its page does not hold.");
        slot = get16(page.data() + kDataRowTable + 2 * next.row);
        loc.data = next;
        rowBounds(page, next.row, loc.start, loc.end);
    }
    return loc;
}


std::vector<Value> Engine::decodeRow(const TableDef& def, std::span<const uint8_t> row) const
{
    // Gives one value for each entry of def.columns, in the same order, so callers can pick values
    // by column position.
    ByteReader r(row, "a row");
    const std::size_t len = row.size();
    const uint16_t numCols = r.u16(0);
    // One bit a column, rounded up: 9 columns take 2 bytes. The count is the row's own and may be
    // lower than the definition's.
    const std::size_t maskSize = (std::size_t(numCols) + 7) / 8;
    if (maskSize + 2 > len)
        damaged("a row is shorter than its null mask.");
    const std::size_t maskAt = len - maskSize;
    // A set bit means a value is there; column 10 is bit 2 of byte 1. Columns past the row's own
    // count read as absent.
    auto present = [&](uint16_t number) {
        if (number >= numCols)
            return false;
        return (row[maskAt + number / 8] & (1 << (number % 8))) != 0;
    };
    std::size_t varCount = 0;
    std::size_t varTableAt = 0;  // position of the offset of variable column 0
    std::size_t fixedEnd = maskAt;
    if (def.varColumns > 0) {
        if (maskAt < 6)
            damaged("a row is too short for its variable columns.");
        varCount = r.u16(maskAt - 2);
        // The 6 covers the column count, the variable count and the end-of-data offset, 2 bytes
        // each. In a 40-byte row with 5 columns and 2 variable ones, the mask is at 39, the count
        // at 37, the offsets at 35 and 33, and the end of data at 31.
        if (maskAt < 6 + 2 * varCount)
            damaged("a row claims more variable columns than it can hold.");
        varTableAt = maskAt - 4;
        std::size_t eodAt = maskAt - 4 - 2 * varCount;
        std::size_t eod = r.u16(eodAt);
        if (eod > eodAt)
            damaged("a column length runs past its row.");
        // Fixed columns must stop where the first variable value starts, or at the end of data
        // when the row has none.
        fixedEnd = varCount > 0 ? r.u16(varTableAt) : eod;
        if (fixedEnd > eod)
            damaged("a column length runs past its row.");
    }

    std::vector<Value> out;
    out.reserve(def.columns.size());
    for (const Column& c : def.columns) {
        // Comes before the NULL test because a Boolean's mask bit is its value: it reads as true
        // or false, never as NULL.
        if (c.type == ColumnType::Boolean) {
            out.push_back(Value::boolean(present(c.number)));
            continue;
        }
        if (!present(c.number)) {
            out.push_back(Value::null());
            continue;
        }
        std::span<const uint8_t> data;
        if (c.isFixed()) {
            // Fixed offsets count from after the 2-byte column count: a Long at offset 4 takes
            // bytes 6 to 9 of the row.
            std::size_t at = 2 + std::size_t(c.fixedOffset), n = c.fixedSize();
            if (at + n > fixedEnd)
                damaged("a column length runs past its row.");
            data = row.subspan(at, n);
        } else {
            // The row holds fewer variable columns than the definition, so this one has no offset
            // to read. The test also keeps the subtractions below inside the row.
            if (c.varIndex >= varCount) {
                out.push_back(Value::null());
                continue;
            }
            std::size_t start = r.u16(varTableAt - 2 * c.varIndex);
            // A value ends where the next one starts. For the last column this reads the
            // end-of-data offset, which lies right after the offsets in that direction. Offsets
            // 10, 14 and 20 give values of 4 and 6 bytes.
            std::size_t end = r.u16(varTableAt - 2 * (c.varIndex + 1));
            std::size_t limit = maskAt - 4 - 2 * varCount;
            if (start > end || end > limit)
                damaged("a column length runs past its row.");
            data = row.subspan(start, end - start);
        }
        ByteReader d(data, "a column value");
        switch (c.type) {
        case ColumnType::Byte: out.push_back(Value::byte(d.u8(0))); break;
        case ColumnType::Integer: out.push_back(Value::integer(int16_t(d.u16(0)))); break;
        case ColumnType::Long: out.push_back(Value::longInt(int32_t(d.u32(0)))); break;
        case ColumnType::Currency: out.push_back(Value::currency(Currency{int64_t(d.u64(0))})); break;
        case ColumnType::Single: out.push_back(Value::single(d.f32(0))); break;
        case ColumnType::Double: out.push_back(Value::real(d.f64(0))); break;
        case ColumnType::DateTime: out.push_back(Value::dateTime(DateTime{d.f64(0)})); break;
        case ColumnType::Guid: {
            Guid g;
            auto s = d.slice(0, 16);
            std::copy(s.begin(), s.end(), g.bytes.begin());
            out.push_back(Value::guid(g));
            break;
        }
        case ColumnType::Decimal: {
            Decimal dec;
            dec.negative = (d.u8(0) & 0x80) != 0;
            // Shifts in four words, highest first. Words 0, 0, 0, 12345 with a column scale of 2
            // mean 123.45; the scale comes from the definition, as the row does not store it.
            for (int w = 0; w < 4; ++w)
                dec.magnitude = (dec.magnitude << 32) | d.u32(1 + 4 * std::size_t(w));
            dec.scale = c.scale;
            out.push_back(Value::decimal(dec));
            break;
        }
        case ColumnType::Text:
            out.push_back(Value::text(decodeStoredTextUtf8(data)));
            break;
        case ColumnType::Binary:
            out.push_back(Value::binary(Bytes(data.begin(), data.end())));
            break;
        // The row holds just a descriptor for Memo and Ole columns, so decoding one may read
        // further pages.
        case ColumnType::Memo:
            out.push_back(Value::text(decodeStoredTextUtf8(readLongValue(data))));
            break;
        case ColumnType::Ole:
            out.push_back(Value::binary(readLongValue(data)));
            break;
        // A type not listed above comes back as its raw bytes instead of failing the whole row.
        default:
            out.push_back(Value::binary(Bytes(data.begin(), data.end())));
            break;
        }
    }
    return out;
}

Bytes Engine::readLongValue(std::span<const uint8_t> field) const
{
    ByteReader r(field, "a long value");
    uint32_t head = r.u32(0);
    // The top two bits tell the form, the low 30 the length. Head 0x80000005 is an inline value of
    // 5 bytes, which start at byte 12 of the field.
    std::size_t length = head & kLongValueLengthMask;
    if (head & kLongValueInline) {
        auto s = r.slice(kLongValueHeader, length);
        return Bytes(s.begin(), s.end());
    }
    uint32_t ptr = r.u32(4);
    if (head & kLongValueSinglePage) {
        Bytes row = readRowPointer(ptr);
        if (row.size() < length)
            damaged("a long value is longer than the row that holds it.");
        // The row may be longer than the value; the surplus is cut off.
        row.resize(length);
        return row;
    }
    Bytes out;
    std::set<uint32_t> seen;
    // With neither form bit set the value is spread over chained rows. A length of 10000 over rows
    // with 4000 data bytes takes 4000, 4000 and 2000. The last row's link is not followed, and a
    // length of 0 reads no row at all.
    while (out.size() < length) {
        if (ptr == 0)
            damaged("a long value's page chain ends early.");
        if (!seen.insert(ptr).second)
            damaged("a long value's page chain loops.");
        Bytes row = readRowPointer(ptr);
        // Without this the subtraction below would wrap to a huge size.
        if (row.size() < 4)
            damaged("a long value's chain row is too short.");
        ptr = get32(row.data());
        std::size_t take = std::min(row.size() - 4, length - out.size());
        out.insert(out.end(), row.begin() + 4, row.begin() + 4 + long(take));
    }
    return out;
}

void Engine::scanPages(const TableDef& def, const std::function<void(uint32_t, const Page&)>& visit) const
{
    std::vector<uint32_t> pages = mapPages(def.ownedPages);
    // One buffer serves every page, so a visitor must copy whatever it wants to keep after it
    // returns.
    Page p;
    constexpr std::size_t kAhead = 256;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const uint32_t pageNo = pages[i];
        // Announces the coming pages in batches: 600 pages give batches of 256, 256 and 88.
        if (i % kAhead == 0)
            file.readAhead(std::span(pages).subspan(i, std::min(kAhead, pages.size() - i)));
        if (pageNo == 0)
            continue;
        file.readOnce(pageNo, p);
        // A listed page of another type or owner is passed over, not reported as damage.
        if (p[0] != kPageData || get32(p.data() + kDataOwner) != def.page)
            continue;
        visit(pageNo, p);
    }
}

// ---------------------------------------------------------------- columns

std::size_t Column::fixedSize() const
{
    // For these types the size follows from the type, whatever length the definition states, so
    // that decodeRow() cuts out exactly the bytes it then reads. Other types use the stored
    // length.
    switch (type) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Decimal: return 17;
    default: return length;
    }
}

// Decides which place counts for a column: fixedOffset when set, varIndex when not.
bool Column::isFixed() const { return (flags & kColFlagFixed) != 0; }
bool Column::isAutoNumber() const { return (flags & kColFlagAutoLong) != 0; }
bool Column::isAutoGuid() const { return (flags & kColFlagAutoGuid) != 0; }
bool Column::compressedUnicode() const { return (extFlags & kColExtCompressed) != 0; }
bool RealIndex::unique() const { return (flags & kIndexUnique) != 0; }

const Column* TableDef::findColumn(const std::string& n) const
{
    // The result points into this definition's columns and is good only while they stay unchanged;
    // an unknown name gives null.
    for (const auto& c : columns)
        if (sameName(c.name, n))
            return &c;
    return nullptr;
}

}  // namespace jet
