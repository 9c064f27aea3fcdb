/*
 * Turns index pages into entry lists and back, encodes column values as keys that sort correctly
 * when compared byte by byte, and walks whole index trees. parseIndexPage is the one decoder: the
 * listing of entries and the structure check both read pages through it, so its checks on entry
 * bounds guard both. Keys are built one column after another into a single buffer, each column's
 * bytes carrying their own direction, so a reader needs no column types to compare two entries.
 * The listing goes down to the first leaf and then follows the sibling links, while the check
 * visits the tree through child pointers and compares the links with what it found.
 */
#include "Index.h"

#include "Engine.h"
#include "GeneralSortOrder.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace jet {

using namespace format;

// Entry lengths are not stored: each set bit in the mask gives the offset where one entry ends and
// the next starts. The result owns copies of the key bytes, so the page buffer can go away
// afterwards. A page with no mask bits gives an empty entry list, which callers must expect.
IndexPage parseIndexPage(const Bytes& page)
{
    IndexPage out;
    out.type = page[0];
    if (out.type != kPageIndexNode && out.type != kPageIndexLeaf)
        damaged("an index names page that is no index page.");
    out.prev = get32(page.data() + kIndexPrevPage);
    out.next = get32(page.data() + kIndexNextPage);
    out.tail = get32(page.data() + kIndexTailPage);
    std::size_t prefixLen = get16(page.data() + kIndexPrefixLength);
    // The bytes after the key: 4 for the row, plus 4 for the child page in a node.
    const std::size_t trailer = out.type == kPageIndexNode ? 8 : 4;
    std::size_t start = 0;
    Bytes prefix;
    for (std::size_t i = 0; i < kIndexEntryMaskSize; ++i) {
        uint8_t m = page[kIndexEntryMask + i];
        if (!m)
            continue;
        for (int b = 0; b < 8; ++b) {
            if (!(m & (1 << b)))
                continue;
            // Offsets count from the start of the entry area, lowest bit first: bit 2 of mask byte
            // 1 gives 1 * 8 + 2 = 10, so the entry ends before offset 10.
            std::size_t end = i * 8 + std::size_t(b);
            if (kIndexFirstEntry + end > kPageSize || end < start)
                damaged("an index entry lies outside its page.");
            // Entry bytes: the shared prefix (after the first entry), then what the page holds.
            const std::size_t pre = out.entries.empty() ? 0 : prefix.size();
            const uint8_t* stored = page.data() + kIndexFirstEntry + start;
            const std::size_t storedLen = end - start;
            const std::size_t total = pre + storedLen;
            // Reads the entry as if prefix and stored bytes were joined, without building it. The
            // prefix may reach into the row or child bytes, so the trailer must be read through
            // this as well.
            auto at = [&](std::size_t k) { return k < pre ? prefix[k] : stored[k - pre]; };
            if (out.entries.empty()) {
                if (prefixLen > total)
                    damaged("an index page's shared prefix is longer than its first entry.");
                // Taken from the first entry, which is stored whole. With a prefix of 3, a later
                // leaf entry that stores 7 bytes has 10 in total: a 6-byte key and the 4-byte row.
                prefix.assign(stored, stored + prefixLen);
            }
            if (total < trailer)
                damaged("an index entry is too short.");
            IndexPageEntry e;
            std::size_t k = total - trailer;
            e.key.resize(k);
            for (std::size_t q = 0; q < k; ++q)
                e.key[q] = at(q);
            uint32_t rowPage = (uint32_t(at(k)) << 16) | (uint32_t(at(k + 1)) << 8) | at(k + 2);
            e.row = RowId{rowPage, at(k + 3)};
            if (trailer == 8)
                e.child = (uint32_t(at(k + 4)) << 24) | (uint32_t(at(k + 5)) << 16) | (uint32_t(at(k + 6)) << 8) | at(k + 7);
            out.entries.push_back(std::move(e));
            start = end;
        }
    }
    return out;
}

// Entries are written in the order given, so the caller must pass them sorted. On false the page
// is partly filled and must not be used. An empty entry list is valid and leaves the mask all
// zero.
bool buildIndexPage(const IndexPage& content, uint32_t owner, Bytes& page)
{
    page.assign(kPageSize, 0);
    page[0] = content.type;
    page[1] = 0x01;
    put32(page.data() + kIndexOwner, owner);
    put32(page.data() + kIndexPrevPage, content.prev);
    put32(page.data() + kIndexNextPage, content.next);
    put32(page.data() + kIndexTailPage, content.tail);
    // Entries are written whole, without a shared prefix, as Access writes
    // them; readers handle both.
    const std::size_t prefix = 0;
    const std::size_t trailer = content.type == kPageIndexNode ? 8 : 4;
    std::size_t at = 0;
    for (const auto& e : content.entries) {
        std::size_t n = e.key.size() + trailer;
        // Two limits apply: the bytes must fit the page, and the end offset needs a bit of its own
        // in the mask, so it must stay below the number of mask bits.
        if (kIndexFirstEntry + at + n > kPageSize || at + n >= kIndexEntryMaskSize * 8)
            return false;
        uint8_t* p = page.data() + kIndexFirstEntry + at;
        if (!e.key.empty())
            std::memcpy(p, e.key.data(), e.key.size());
        p += e.key.size();
        // Only the low 24 bits of the page number and the low 8 of the slot are kept. Page 300 is
        // written as 00 01 2C.
        p[0] = uint8_t(e.row.page >> 16);
        p[1] = uint8_t(e.row.page >> 8);
        p[2] = uint8_t(e.row.page);
        p[3] = uint8_t(e.row.row);
        if (trailer == 8)
            for (int s = 0; s < 4; ++s)
                p[4 + s] = uint8_t(e.child >> (24 - 8 * s));
        at += n;
        // Marks the end of this entry, not its start, so it comes after the advance: an end offset
        // of 10 sets bit 2 of byte 1.
        page[kIndexEntryMask + at / 8] |= uint8_t(1 << (at % 8));
    }
    put16(page.data() + kIndexPrefixLength, uint16_t(prefix));
    put16(page.data() + kIndexFreeSpace, uint16_t(kPageSize - kIndexFirstEntry - at));
    return true;
}

namespace {

void flip(Bytes& b, std::size_t from)
{
    for (std::size_t i = from; i < b.size(); ++i)
        b[i] = uint8_t(~b[i]);
}

void appendBigEndian(Bytes& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void appendIndexKey(Bytes& out, const Column& c, bool asc, const Value& v)
{
    const uint8_t startFlag = asc ? 0x7f : 0x80;
    const uint8_t nullFlag = asc ? 0x00 : 0xff;
    if (c.type == ColumnType::Boolean) {
        bool t = !v.isNull() && v.asBool();
        out.push_back(startFlag);
        // True sorts before false in an ascending index: true gives 00 and false FF, and
        // descending swaps them. Null is keyed as false and never gets the null flag.
        out.push_back(t == asc ? 0x00 : 0xff);
        return;
    }
    if (v.isNull()) {
        out.push_back(nullFlag);
        return;
    }
    out.push_back(startFlag);
    const std::size_t from = out.size();
    // Flipping the sign bit puts negative numbers below positive ones in unsigned byte order: as
    // 2-byte values, -1 (FF FF) becomes 7F FF and 5 (00 05) becomes 80 05. Descending then inverts
    // the value bytes but not the start flag, which already differs by direction.
    auto integer = [&](uint64_t bits, int bytes) {
        appendBigEndian(out, bits, bytes);
        out[from] ^= 0x80;
        if (!asc)
            flip(out, from);
    };
    // Floating-point bits sort by magnitude behind a sign bit. Negative values are inverted whole
    // so that larger magnitudes come first; others only get the top bit set. As 4-byte values, -2
    // gives 3F FF FF FF, -1 gives 40 7F FF FF and 1 gives BF 80 00 00.
    auto floating = [&](uint64_t bits, int bytes) {
        appendBigEndian(out, bits, bytes);
        if (out[from] & 0x80)
            flip(out, from);
        else
            out[from] ^= 0x80;
        if (!asc)
            flip(out, from);
    };
    switch (c.type) {
    case ColumnType::Byte:
        out.push_back(v.asByte());
        if (!asc)
            flip(out, from);
        return;
    case ColumnType::Integer: integer(uint16_t(v.asInteger()), 2); return;
    case ColumnType::Long: integer(uint32_t(v.asLong()), 4); return;
    case ColumnType::Currency: integer(uint64_t(v.asCurrency().units), 8); return;
    case ColumnType::Single: {
        float f = v.asSingle();
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        floating(bits, 4);
        return;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        double d = c.type == ColumnType::Double ? v.asDouble() : v.asDateTime().days;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        floating(bits, 8);
        return;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        // Keys in another sort order would be misplaced in the tree.
        if (!isGeneralSortOrder(c.sortOrder))
            throw UnsupportedError("The engine cannot index text in sort order " + std::to_string(c.sortOrder) +
                                   " (column '" + c.name + "'); it writes the General sort order only.");
        // The direction is passed on because the text encoder inverts its own bytes; flipping here
        // too would undo that.
        appendGeneralTextKey(out, utf8ToUtf16(v.asText()), asc);
        return;
    default:
        throw UnsupportedError(std::string("The engine cannot index a column of type ") + columnTypeName(c.type) + ".");
    }
}

// Returns the entries in leaf chain order, with prefixes already expanded. Damage found on the way
// is reported through damaged rather than by a shortened list.
std::vector<IndexEntry> Engine::indexEntries(const TableDef& def, const RealIndex& index) const
{
    std::vector<IndexEntry> out;
    const uint32_t count = file.pageCount();
    std::set<uint32_t> seen;
    uint32_t pageNo = index.rootPage;
    // Down the left edge to the first leaf.
    for (;;) {
        if (pageNo == 0 || pageNo >= count)
            damaged("an index of table '" + def.name + "' names page " + std::to_string(pageNo) +
                    ", past the end of the file.");
        if (!seen.insert(pageNo).second)
            damaged("the index pages of table '" + def.name + "' form a cycle.");
        IndexPage p = parseIndexPage(file.read(pageNo));
        if (p.type == kPageIndexLeaf)
            break;
        if (p.entries.empty()) {
            // A node without entries can still lead on through its tail page. With no tail either,
            // the index holds nothing.
            if (p.tail == 0)
                return out;
            pageNo = p.tail;
            continue;
        }
        pageNo = p.entries.front().child;
    }
    // The first leaf was recorded on the way down and is read again below, so keeping the set
    // would report it as a loop.
    seen.clear();
    while (pageNo != 0) {
        if (pageNo >= count)
            damaged("an index leaf chain of table '" + def.name + "' runs past the end of the file.");
        if (!seen.insert(pageNo).second)
            damaged("the index leaf chain of table '" + def.name + "' loops.");
        IndexPage p = parseIndexPage(file.read(pageNo));
        if (p.type != kPageIndexLeaf)
            damaged("an index leaf chain of table '" + def.name + "' reaches a page that is no leaf.");
        for (auto& e : p.entries)
            out.push_back(IndexEntry{std::move(e.key), e.row});
        pageNo = p.next;
    }
    return out;
}

// Values must be in the order of def.columns, as one position serves both lists. Index columns
// name a column by its number, which need not equal that position, hence the search.
Bytes Engine::indexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values) const
{
    Bytes key;
    for (const auto& ic : index.columns) {
        std::size_t pos = 0;
        while (pos < def.columns.size() && def.columns[pos].number != ic.columnNumber)
            ++pos;
        if (pos == def.columns.size() || pos >= values.size())
            damaged("an index of table '" + def.name + "' names a missing column.");
        appendIndexKey(key, def.columns[pos], ic.ascending, values[pos]);
    }
    return key;
}

// Returns an empty string when the structure holds, otherwise a description of a problem. Pages
// that cannot be parsed at all are still reported by parseIndexPage.
std::string Engine::checkIndex(const TableDef& def, const RealIndex& index) const
{
    std::vector<uint32_t> leaves;
    std::string problem;
    std::set<uint32_t> seen;
    std::function<void(uint32_t, int)> walk = [&](uint32_t n, int depth) {
        if (!problem.empty())
            return;
        // Recording each page catches cycles and also a page reached from two parents.
        if (depth > 16 || n == 0 || n >= file.pageCount() || !seen.insert(n).second) {
            problem = "bad page " + std::to_string(n);
            return;
        }
        IndexPage p = parseIndexPage(file.read(n));
        if (p.type == kPageIndexLeaf) {
            leaves.push_back(n);
            return;
        }
        for (const auto& e : p.entries) {
            IndexPage c = parseIndexPage(file.read(e.child));
            // A node entry must repeat the key and row of the last entry in its child, so changing
            // a child's last entry means updating its parent too.
            if (c.entries.empty() || c.entries.back().key != e.key || c.entries.back().row != e.row)
                problem = "node " + std::to_string(n) + " does not name the last entry of page " + std::to_string(e.child);
            walk(e.child, depth + 1);
        }
    };
    walk(index.rootPage, 0);
    if (!problem.empty())
        return problem;
    // The walk collected leaves from left to right, so each must link to its neighbours in that
    // list, with 0 at both ends. An empty leaf is accepted only when it is the sole one, as in an
    // index without rows.
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        IndexPage p = parseIndexPage(file.read(leaves[i]));
        uint32_t prev = i ? leaves[i - 1] : 0, next = i + 1 < leaves.size() ? leaves[i + 1] : 0;
        if (p.prev != prev || p.next != next)
            return "leaf " + std::to_string(leaves[i]) + " is chained out of tree order";
        if (p.entries.empty() && leaves.size() > 1)
            return "leaf " + std::to_string(leaves[i]) + " is empty";
    }
    (void)def;
    return "";
}

}  // namespace jet
