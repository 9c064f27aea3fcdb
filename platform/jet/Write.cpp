// Writing rows. Every change is one change of the page file (PageFile::
// Change): under the exclusive lock it re-reads the table definition,
// checks everything it can before the first write, writes its pages, and
// commits; the page layer puts all of it in the file or none of it, so a
// change that fails half-way (a damaged index page, a duplicate found late)
// leaves nothing behind. Pages are still written new data first (long
// values, a moved row, new index pages), then what points to it.
//
// Data page invariants kept here: slots are never reused (a stale row id
// must not name another row), rows lie below the slot table in slot order,
// and a slot flagged deleted and overflow (0xC000) owns no bytes; a slot
// flagged only deleted (0x8000) may be the data of an overflow row and keeps
// its bytes.

#include "Engine.h"
#include "DataPage.h"
#include "Index.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace jet {

using namespace format;

namespace {

// A value of exactly 64 bytes still goes inline. One of 65 gets a row on a long-value page, and
// the table's row keeps just the header with its pointer.
constexpr std::size_t kMaxInlineLongValue = 64;
// A value stored whole on one page has no next pointer in its row but is held to the same limit,
// so it leaves those four bytes unused.
constexpr std::size_t kMaxLongValueRow = kPageSize - kDataRowTable - 2 - 4;  // one row, pointer included

const char* const kTooLong =
    "The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less data.";
const char* const kDuplicate =
    "The changes you requested to the table were not successful because they would create duplicate values in the "
    "index, primary key, or relationship. Change the data in the field or fields that contain duplicate data, remove "
    "the index, or redefine the index to permit duplicate entries and try again.";

}  // namespace

// The writer for one change: holds the lock and the fresh definition.
class Writer {
public:
    // The initializer list starts the change before the body runs, so the definition is compared
    // and read under the lock. Moving from the cached definition leaves the caller's TableDef
    // hollow until the destructor hands it back. A definition of several pages goes through
    // currentDef, because the comparison here covers one page.
    Writer(Engine& e, TableDef& cached) : e_(e), change_(e.file), cached_(cached)
    {
        e.requireWritable();
        e.forgetHintsOfOtherFiles();
        // The definition as it is now: the cached one when its page is
        // unchanged since this process last read or wrote it.
        if (cached.generation == e.file.generation() && cached.pages.size() == 1 &&
            cached.raw == e.file.read(cached.page))
            def_ = std::move(cached);
        else
            def_ = e.currentDef(cached);
    }
    // Runs on success and on failure alike and returns the definition to the caller's cache. After
    // a failure the emptied raw bytes cannot equal the page, so the next Writer takes the
    // currentDef path and the counters and root pages changed in memory are not believed.
    ~Writer()
    {
        cached_ = std::move(def_);
        if (!committed_) {
            // What this change set in memory went with it: read again next time.
            cached_.raw.clear();
            // These hints may name pages that this change appended and that went away with it.
            e_.lastDataPage.clear();
            e_.longValuePagesWithRoom.clear();
        }
    }

    // The flag is set after the page layer's commit returns. If that call throws, the destructor
    // still treats the change as failed.
    void commit()
    {
        change_.commit();
        committed_ = true;
    }

    // The order matters: complete and newKeys settle the values and keys, checkUnique may still
    // refuse, and encodeRow is the first step that can write, since it puts long values on their
    // pages. placeRow then yields the row id that the index entries need.
    RowId insert(const std::vector<Value>& given)
    {
        std::vector<Value> values = complete(given, true);
        auto keys = newKeys(values);
        checkUnique(keys, std::nullopt);
        std::vector<Bytes> lval;
        Bytes row = encodeRow(values);
        RowId id = placeRow(row, 0);
        // Raised before writeDefinitionHead, which copies this count to the page and into the
        // index entries there.
        def_.rowCount += 1;
        writeDefinitionHead();
        // An index that leaves the row out has no key here, so changeIndex gets neither a removal
        // nor an addition and returns at once.
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i)
            changeIndex(i, std::nullopt, keys[i] ? std::optional(std::pair(*keys[i], id)) : std::nullopt);
        commit();
        return id;
    }

    // The row id survives an update. When the new bytes do not fit, the data moves and the slot
    // named by the id keeps a pointer, so index entries are written with the id and not with the
    // place of the data.
    void update(RowId id, const std::vector<Value>& given)
    {
        Page page;
        auto loc = e_.locate(def_, id, page);
        if (!loc)
            throw RowNotFoundError("Row handle referred to a deleted row or a row marked for deletion.");
        // A copy is taken because the page is about to be rewritten, while the old bytes are
        // needed later to release their long values.
        Bytes oldBytes(page.begin() + long(loc->start), page.begin() + long(loc->end));
        auto oldKeys = oldKeysOf(oldBytes);
        std::vector<Value> values = complete(given, false);
        // An AutoNumber given no value keeps the number it has.
        bool autoNulled = false;
        for (std::size_t i = 0; i < values.size(); ++i)
            autoNulled = autoNulled || (values[i].isNull() && def_.columns[i].isAutoNumber());
        // The old row is decoded only when an AutoNumber column came in as NULL. complete was told
        // this is no insert, so it drew no new number for it.
        if (autoNulled) {
            std::vector<Value> old = e_.decodeRow(def_, oldBytes);
            for (std::size_t i = 0; i < values.size(); ++i)
                if (values[i].isNull() && def_.columns[i].isAutoNumber())
                    values[i] = old[i];
        }
        auto keys = newKeys(values);
        // Passing the id lets the row keep its own unique key: the entry found for this row does
        // not count as a duplicate.
        checkUnique(keys, id);
        Bytes row = encodeRow(values);

        // When the two ids are equal, the data sits in the row's own slot. Otherwise that slot
        // holds a pointer and the page returned by locate is the one with the data.
        if (loc->data == loc->header) {
            DataPage dp = DataPage::parse(page);
            dp.rows[id.row] = row;
            if (dp.used() <= kPageSize) {
                e_.file.write(id.page, dp.build());
            } else {
                // Move the data to a page with room; the slot keeps a pointer.
                RowId target = placeRow(row, kRowDeleted, id.page);
                // The page is read again because dp already contains the row that is too long to
                // be built.
                Page hp = e_.file.read(id.page);
                DataPage head = DataPage::parse(hp);
                head.rows[id.row].assign(4, 0);
                put32(head.rows[id.row].data(), target.pointer());
                // The header slot must be live and marked as a pointer, whereas the moved data was
                // placed with the deleted flag so that it does not count as a row in its own
                // right.
                head.flags[id.row] = uint16_t((head.flags[id.row] | kRowOverflow) & ~kRowDeleted);
                e_.file.write(id.page, head.build());
            }
        } else {
            // The data had already moved earlier. If the new bytes fit there, only that page
            // changes and the pointer stays as it is.
            DataPage dp = DataPage::parse(page);
            dp.rows[loc->data.row] = row;
            if (dp.used() <= kPageSize) {
                e_.file.write(loc->data.page, dp.build());
            } else {
                // A second move points the header slot straight at the new place, so a row stays
                // one hop away from its id. Just the old data page is avoided, so the data may
                // land on the header's own page. Reading that page after placeRow keeps the row
                // that was just added.
                RowId target = placeRow(row, kRowDeleted, loc->data.page);
                Page hp = e_.file.read(id.page);
                DataPage head = DataPage::parse(hp);
                head.rows[id.row].assign(4, 0);
                put32(head.rows[id.row].data(), target.pointer());
                e_.file.write(id.page, head.build());
                // Dropped after the header slot points elsewhere. dropRow reads the page afresh,
                // so it also sees the new pointer should both slots share a page.
                dropRow(loc->data);
            }
        }
        // Comes after the new row is encoded and placed. Pointers that also occur in the new row
        // are spared.
        releaseLongValues(oldBytes, &row);
        writeDefinitionHead();
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i)
            changeIndex(i, id, keys[i] ? std::optional(std::pair(*keys[i], id)) : std::nullopt, oldKeys[i].first,
                        oldKeys[i].second);
        commit();
    }

    // Taking a row out runs in the reverse order of adding one: first the index entries that name
    // it, then its slot, then moved data, and last its long values.
    void remove(RowId id)
    {
        Page page;
        auto loc = e_.locate(def_, id, page);
        if (!loc)
            throw RowNotFoundError("Row handle referred to a deleted row or a row marked for deletion.");
        Bytes oldBytes(page.begin() + long(loc->start), page.begin() + long(loc->end));
        auto oldKeys = oldKeysOf(oldBytes);
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i)
            changeIndex(i, id, std::nullopt, oldKeys[i].first, oldKeys[i].second);
        if (loc->data == loc->header) {
            dropRowInPlace(page, id.row);  // the page as locate read it under this lock
            e_.file.write(id.page, page);
        } else {
            // The pointer slot goes first and the data it names follows below, so no live slot
            // points at dropped data.
            dropRow(id);
        }
        if (loc->data != loc->header)
            dropRow(loc->data);
        releaseLongValues(oldBytes, nullptr);
        // A stored count that is already 0 stays 0, since taking one away would wrap it round to a
        // huge number.
        if (def_.rowCount > 0)
            def_.rowCount -= 1;
        writeDefinitionHead();
        commit();
    }

private:
    // ------------------------------------------------------------ values

    std::vector<Value> complete(const std::vector<Value>& given, bool inserting)
    {
        // Values are matched to columns by position, so a short or long list is refused before
        // anything is read from it.
        if (given.size() != def_.columns.size())
            throw InvalidValueError("Table '" + def_.name + "' has " + std::to_string(def_.columns.size()) +
                                    " columns; " + std::to_string(given.size()) + " values were given.");
        std::vector<Value> out;
        for (std::size_t i = 0; i < given.size(); ++i) {
            const Column& c = def_.columns[i];
            // Conversion comes before the NULL tests below. Empty text given for an AutoNumber
            // column turns into NULL here and then draws a number like a missing value.
            Value v = coerce(c, given[i]);
            // nextAutoNumber holds the last number used, so it is raised before use: at 41 the new
            // row gets 42 and 42 is stored. Drawing stops once the counter reaches the largest
            // signed 32-bit number.
            if (v.isNull() && inserting && c.isAutoNumber() && c.type == ColumnType::Long) {
                if (def_.nextAutoNumber >= 0x7fffffffu)
                    throw InvalidValueError("The AutoNumber of table '" + def_.name + "' has run out.");
                // The counter is raised in memory here and reaches the file through
                // writeDefinitionHead.
                v = Value::longInt(int32_t(++def_.nextAutoNumber));
            } else if (v.kind() == Value::Kind::Long && c.isAutoNumber() && v.asLong() > 0 &&
                       uint32_t(v.asLong()) > def_.nextAutoNumber) {
                // A number given by the caller pulls the counter up with it, in updates too: with
                // the counter at 41, a given 100 makes the next drawn number 101. Zero, negative
                // and lower numbers leave it alone.
                def_.nextAutoNumber = uint32_t(v.asLong());
            }
            // As with AutoNumber, only an insert fills in a missing GUID; an update that gives
            // NULL stores NULL.
            if (v.isNull() && inserting && c.isAutoGuid() && c.type == ColumnType::Guid) {
                std::random_device rd;
                Guid g;
                for (auto& b : g.bytes)
                    b = uint8_t(rd());
                // These two lines mark the bytes as a random (version 4) GUID. The version sits in
                // byte 7 because the third group is stored low byte first. For example 0xb3
                // becomes 0x43 in byte 7, and 0xf1 becomes 0xb1 in byte 8.
                g.bytes[7] = uint8_t((g.bytes[7] & 0x0f) | 0x40);
                g.bytes[8] = uint8_t((g.bytes[8] & 0x3f) | 0x80);
                v = Value::guid(g);
            }
            out.push_back(std::move(v));
        }
        return out;
    }

    static Value coerce(const Column& c, const Value& v)
    {
        using K = Value::Kind;
        // NULL has no kind to match, so it passes for a column of any type.
        if (v.isNull())
            return v;
        // Accepts the exact kind, or text that is parsed for the column's type. There is no
        // conversion between number kinds: a Long value given to an Integer column throws even
        // when it would fit.
        auto want = [&](K k) {
            if (v.kind() == k)
                return v;
            if (v.kind() == K::Text)
                return valueFromText(c.type, v.asText());
            throw InvalidValueError(std::string("A value of the wrong kind was given for column '") + c.name + "' (" +
                                    columnTypeName(c.type) + ").");
        };
        switch (c.type) {
        case ColumnType::Boolean: return want(K::Boolean);
        case ColumnType::Byte: return want(K::Byte);
        case ColumnType::Integer: return want(K::Integer);
        case ColumnType::Long: return want(K::Long);
        case ColumnType::Currency: return want(K::Currency);
        case ColumnType::Single: return want(K::Single);
        case ColumnType::Double: return want(K::Double);
        case ColumnType::DateTime: return want(K::DateTime);
        case ColumnType::Guid: return want(K::Guid);
        case ColumnType::Decimal: return want(K::Decimal);
        case ColumnType::Text:
        case ColumnType::Memo:
            // Text columns take any kind by way of its text form, so a Long 12 is stored as "12".
            if (v.kind() != K::Text)
                return Value::text(v.toText());
            return v;
        case ColumnType::Binary:
        case ColumnType::Ole: return want(K::Binary);
        }
        throw UnsupportedError(std::string("The engine cannot write a column of type ") + std::to_string(int(c.type)) + ".");
    }

    // ------------------------------------------------------------ rows

    Bytes encodeRow(const std::vector<Value>& values)
    {
        // Row layout: the column count, the fixed-size area, the variable data, the end-of-data
        // offset, the variable offsets in reverse, the number of variable columns, and the bit
        // mask. With a 4-byte fixed area and variable values of 3 and 2 bytes, the values start at
        // 6 and 9, and the words after them are 11, 9, 6 and 2. longValuePointers reads this
        // layout back from the end.
        const uint16_t numCols = std::max<uint16_t>(def_.maxColumns, uint16_t(def_.columns.empty() ? 0 : def_.columns.back().number + 1));
        std::size_t fixedEnd = 0;
        // Stays -1 when no column is variable, which makes the list of variable values below
        // empty.
        int maxVar = -1;
        for (const auto& c : def_.columns) {
            if (c.isFixed())
                fixedEnd = std::max(fixedEnd, std::size_t(c.fixedOffset) + c.fixedSize());
            else
                maxVar = std::max(maxVar, int(c.varIndex));
        }
        Bytes row(2 + fixedEnd, 0);
        put16(row.data(), numCols);
        // One bit for each column number, rounded up to whole bytes: 9 columns take 2 bytes.
        Bytes mask((numCols + 7) / 8, 0);
        std::vector<Bytes> var(std::size_t(maxVar + 1));
        for (std::size_t i = 0; i < def_.columns.size(); ++i) {
            const Column& c = def_.columns[i];
            const Value& v = values[i];
            // A Boolean has no bytes of its own: its mask bit is the value. NULL and false are
            // therefore stored alike. For the other types the bit says that a value is present.
            if (c.type == ColumnType::Boolean) {
                if (!v.isNull() && v.asBool())
                    mask[c.number / 8] |= uint8_t(1 << (c.number % 8));
                continue;
            }
            // A NULL leaves its bit clear, its fixed bytes zero, or its variable value empty with
            // equal start and end offsets.
            if (v.isNull())
                continue;
            mask[c.number / 8] |= uint8_t(1 << (c.number % 8));
            Bytes data = encodeValue(c, v);
            if (c.isFixed()) {
                // Longer data would run into the next column's bytes. Shorter data is allowed and
                // leaves zeros behind it.
                if (data.size() > c.fixedSize())
                    throw InvalidValueError(kTooLong);
                if (!data.empty())
                    std::memcpy(row.data() + 2 + c.fixedOffset, data.data(), data.size());
            } else {
                var[c.varIndex] = std::move(data);
            }
        }
        // The section is written even when the definition counts variable columns but lists none.
        // It then holds just the end offset and a count of 0.
        if (def_.varColumns > 0 || maxVar >= 0) {
            std::vector<uint16_t> offsets;
            for (const auto& d : var) {
                offsets.push_back(uint16_t(row.size()));
                row.insert(row.end(), d.begin(), d.end());
                // Tested after each value, so the next offset is cut to 16 bits only once the data
                // before it has passed the limit.
                if (row.size() > kMaxRowSize)
                    throw InvalidValueError("Record is too large.");
            }
            ByteWriter w(row);
            w.u16(uint16_t(row.size()));  // end of data
            // Written last to first, so the offset of variable column 0 lies right before the
            // count and a reader can step backwards from the mask.
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                w.u16(*it);
            w.u16(uint16_t(var.size()));
        }
        row.insert(row.end(), mask.begin(), mask.end());
        if (row.size() > kMaxRowSize)
            throw InvalidValueError("Record is too large.");
        return row;
    }

    Bytes encodeValue(const Column& c, const Value& v)
    {
        // Relies on coerce having matched the kind to the column, since the accessors throw on
        // another kind. NULL and Boolean do not get here, as encodeRow deals with them first.
        Bytes out;
        ByteWriter w(out);
        switch (c.type) {
        case ColumnType::Byte: w.u8(v.asByte()); break;
        case ColumnType::Integer: w.u16(uint16_t(v.asInteger())); break;
        case ColumnType::Long: w.u32(uint32_t(v.asLong())); break;
        case ColumnType::Currency: w.u64(uint64_t(v.asCurrency().units)); break;
        case ColumnType::Single: {
            float f = v.asSingle();
            uint32_t b;
            // Copies the bits of the float unchanged into an integer, so that they go out through
            // the same writer as the whole numbers.
            std::memcpy(&b, &f, 4);
            w.u32(b);
            break;
        }
        case ColumnType::Double:
        case ColumnType::DateTime: {
            double d = c.type == ColumnType::Double ? v.asDouble() : v.asDateTime().days;
            uint64_t b;
            std::memcpy(&b, &d, 8);
            w.u64(b);
            break;
        }
        case ColumnType::Guid: out.assign(v.asGuid().bytes.begin(), v.asGuid().bytes.end()); break;
        case ColumnType::Decimal: {
            const Decimal& d = v.asDecimal();
            // Anything above bit 95 is refused, so the first of the four words written below is
            // zero.
            if (d.magnitude >> 96)
                throw InvalidValueError("The decimal value is too large for its column.");
            // The scale is not stored with the value, so a different one would change the number:
            // 12345 means 123.45 at scale 2 and 12.345 at scale 3.
            if (d.scale != c.scale)
                throw InvalidValueError("The decimal value's scale does not match its column.");
            w.u8(d.negative ? 0x80 : 0x00);
            // The words go out with the most significant first: a magnitude of 2^32 + 5 is written
            // as 0, 0, 1, 5.
            for (int k = 3; k >= 0; --k)
                w.u32(uint32_t(d.magnitude >> (32 * k)));
            break;
        }
        case ColumnType::Text: {
            std::u16string s = utf8ToUtf16(v.asText());
            // The limit is in bytes at two per UTF-16 unit, counted before any compression. A
            // length of 20 admits 10 units, and a character outside the basic plane uses two of
            // them. A length of 0 sets no limit.
            if (c.length && s.size() * 2 > c.length)
                throw InvalidValueError(kTooLong);
            out = encodeStoredText(s, c.compressedUnicode());
            break;
        }
        case ColumnType::Binary:
            if (c.length && v.asBinary().size() > c.length)
                throw InvalidValueError(kTooLong);
            out = v.asBinary();
            break;
        case ColumnType::Memo:
            // This may write pages while the row is still being encoded, which is why encodeRow
            // has to come after the checks for bad values and duplicates.
            out = writeLongValue(encodeStoredText(utf8ToUtf16(v.asText()), c.compressedUnicode()));
            break;
        case ColumnType::Ole: out = writeLongValue(v.asBinary()); break;
        default: throw UnsupportedError("The engine cannot write this column type.");
        }
        return out;
    }

    // A long value: inline when small, else on long-value pages, the last
    // chunk written first so every pointer names data already on disk.
    Bytes writeLongValue(const Bytes& data)
    {
        // The length shares its 32-bit word with the flag bits, so a longer value would spill into
        // them.
        if (data.size() > kLongValueLengthMask)
            throw InvalidValueError("The value is too large.");
        Bytes field(kLongValueHeader, 0);
        // Empty data takes this path too and becomes a bare header with length 0.
        if (data.size() <= kMaxInlineLongValue) {
            put32(field.data(), uint32_t(data.size()) | kLongValueInline);
            field.insert(field.end(), data.begin(), data.end());
            return field;
        }
        // The whole value is one row here, so it carries no next pointer. The flag tells
        // releaseLongValues not to read its first four bytes as one.
        if (data.size() <= kMaxLongValueRow) {
            RowId at = placeLongValueRow(data);
            put32(field.data(), uint32_t(data.size()) | kLongValueSinglePage);
            put32(field.data() + 4, at.pointer());
            return field;
        }
        // A little short of a full page, so a page that gave up a few rows
        // (whose slots stay) still takes a whole chunk.
        const std::size_t chunk = kMaxLongValueRow - 4 - 16;
        // Rounds up, so one byte more than a full chunk makes two. If a chunk were 4000 bytes,
        // 9000 bytes would make three: the last 1000 are written first with next pointer 0, then
        // the middle, then the start, whose pointer goes into the field.
        std::size_t chunks = (data.size() + chunk - 1) / chunk;
        uint32_t next = 0;
        for (std::size_t k = chunks; k-- > 0;) {
            std::size_t from = k * chunk, n = std::min(chunk, data.size() - from);
            Bytes row(4, 0);
            put32(row.data(), next);
            row.insert(row.end(), data.begin() + long(from), data.begin() + long(from + n));
            next = placeLongValueRow(row).pointer();
        }
        // With neither flag set, the field means a chain of chunks that ends at a next pointer of
        // 0.
        put32(field.data(), uint32_t(data.size()));
        put32(field.data() + 4, next);
        return field;
    }

    // Adds the row as the last slot of a long-value page with room, or of a new page, and returns
    // its place. It takes either a whole value or one chunk with its next pointer.
    RowId placeLongValueRow(const Bytes& row)
    {
        // This change's last page first, then pages freed earlier.
        std::vector<uint32_t> candidates;
        if (lvalPage_ != 0)
            candidates.push_back(lvalPage_);
        // Copied to a list because the loop below erases from this set.
        for (uint32_t p : e_.longValuePagesWithRoom)
            candidates.push_back(p);
        for (uint32_t pageNo : candidates) {
            if (pageNo >= e_.file.pageCount())
                continue;
            Page p = e_.file.read(pageNo);
            bool lval = p[0] == kPageData && get32(p.data() + kDataOwner) == kLongValueOwner;
            // A hint is no proof of what the page holds now. Unless it is a data page owned by the
            // long-value marker, it is passed over and not written.
            DataPage dp = lval ? DataPage::parse(p) : DataPage{};
            if (lval && dp.fits(row.size())) {
                dp.rows.push_back(row);
                dp.flags.push_back(0);
                e_.file.write(pageNo, dp.build());
                lvalPage_ = pageNo;
                return RowId{pageNo, uint16_t(dp.rows.size() - 1)};
            }
            // A page without room leaves the hints until releaseLongValues frees something on it
            // again. One value too big for it is enough to remove it.
            if (pageNo != lvalPage_)
                e_.longValuePagesWithRoom.erase(pageNo);
        }
        DataPage dp;
        // The owner marker sets these pages apart from the table's own rows. The page joins none
        // of the table's usage maps here.
        dp.owner = kLongValueOwner;
        dp.rows.push_back(row);
        dp.flags.push_back(0);
        lvalPage_ = e_.allocatePage();
        e_.file.write(lvalPage_, dp.build());
        return RowId{lvalPage_, 0};
    }

    // Gives up the rows behind the old row's long values, following each chain to its end. With no
    // new row, as in a removal, nothing is kept.
    void releaseLongValues(const Bytes& oldRow, const Bytes* newRow)
    {
        // The old row's long values on pages, unless the new row keeps them.
        for (const auto& ptr : longValuePointers(oldRow)) {
            bool kept = false;
            if (newRow)
                for (const auto& q : longValuePointers(*newRow))
                    kept = kept || q == ptr;
            if (kept)
                continue;
            try {
                uint32_t p = ptr.second;
                std::size_t hops = 0;
                // The hop limit ends the walk when a damaged chain loops back on itself.
                while (p != 0 && hops++ < 100000) {
                    RowId r = RowId::fromPointer(p);
                    Bytes row = e_.readRowPointer(p);
                    // The next pointer has to be taken before the row is dropped below, since its
                    // bytes go then. A single-page value has none, and a row under four bytes ends
                    // the chain.
                    uint32_t next = ptr.first ? 0 : (row.size() >= 4 ? get32(row.data()) : 0);
                    // A damaged pointer may name another table's row: only
                    // rows on long-value pages are given up.
                    Page page = e_.file.read(r.page);
                    if (get32(page.data() + kDataOwner) != kLongValueOwner)
                        break;
                    dropRowInPlace(page, r.row);
                    e_.file.write(r.page, page);
                    // The page has room again, so later long values may be offered to it.
                    e_.longValuePagesWithRoom.insert(r.page);
                    p = next;
                }
            } catch (const DamagedError&) {
                // A damaged old value is left where it is; the row itself is written.
            }
        }
    }

    // (single page?, pointer) of each long value on pages in an encoded row.
    std::vector<std::pair<bool, uint32_t>> longValuePointers(const Bytes& row)
    {
        std::vector<std::pair<bool, uint32_t>> out;
        bool any = false;
        for (const auto& c : def_.columns)
            any = any || c.isLongValue();
        // Most of the work is skipped when the table has no long-value column.
        if (!any || row.size() < 4)
            return out;
        try {
            ByteReader r(row, "a row");
            uint16_t numCols = r.u16(0);
            // The mask size comes from the column count stored in the row itself, not from the
            // definition. A column whose number lies beyond that count is skipped below as having
            // no value.
            std::size_t maskSize = (numCols + 7u) / 8u, maskAt = row.size() - maskSize;
            std::size_t varCount = r.u16(maskAt - 2);
            for (const auto& c : def_.columns) {
                if (!c.isLongValue() || c.varIndex >= varCount || c.number >= numCols ||
                    !(row[maskAt + c.number / 8] & (1 << (c.number % 8))))
                    continue;
                // Steps back from the mask: the count is 2 bytes before it, the offset of variable
                // column 0 is 4 before, that of column 1 is 6 before. A value ends where the next
                // one starts, and the last one ends at the end-of-data word.
                std::size_t start = r.u16(maskAt - 4 - 2 * c.varIndex);
                std::size_t end = r.u16(maskAt - 4 - 2 * (c.varIndex + 1));
                // Too short to hold a length and a pointer, so there is nothing to follow.
                if (end < start + kLongValueHeader)
                    continue;
                uint32_t head = r.u32(start);
                if (head & kLongValueInline)
                    continue;
                out.emplace_back((head & kLongValueSinglePage) != 0, r.u32(start + 4));
            }
        } catch (const DamagedError&) {
        }
        return out;
    }

    // Puts a row on the table's last data page when it has room, else on a
    // new page that joins the table's usage maps.
    RowId placeRow(const Bytes& row, uint16_t flags, uint32_t avoid = 0)
    {
        // Looks for a page in three steps: the one this change used last, the engine's hint for
        // the table, then the table's owned pages from the end backwards. Only that one candidate
        // is tried before a new page is taken.
        if (row.size() > kMaxRowSize)
            throw InvalidValueError("Record is too large.");
        if (lastPage_ == 0) {
            auto hint = e_.lastDataPage.find(def_.page);
            if (hint != e_.lastDataPage.end() && hint->second < e_.file.pageCount())
                lastPage_ = hint->second;
        }
        if (lastPage_ == 0) {
            std::vector<uint32_t> pages = e_.mapPages(def_.ownedPages);
            for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
                Page p = e_.file.read(*it);
                if (p[0] == kPageData && get32(p.data() + kDataOwner) == def_.page) {
                    lastPage_ = *it;
                    break;
                }
            }
        }
        if (lastPage_ != 0 && lastPage_ != avoid) {
            Page p = e_.file.read(lastPage_);
            // The page may come from a hint, so its type and owner are checked before a row is
            // added to it.
            bool ours = p[0] == kPageData && get32(p.data() + kDataOwner) == def_.page;
            DataPage dp = ours ? DataPage::parse(p) : DataPage{};
            if (ours && dp.fits(row.size())) {
                dp.rows.push_back(row);
                dp.flags.push_back(flags);
                e_.file.write(lastPage_, dp.build());
                return RowId{lastPage_, uint16_t(dp.rows.size() - 1)};
            }
        }
        // Also reached when the last page is the one to avoid, even if other pages of the table
        // have room.
        DataPage dp;
        dp.owner = def_.page;
        dp.rows.push_back(row);
        dp.flags.push_back(flags);
        uint32_t page = e_.allocatePage();
        e_.file.write(page, dp.build());
        // Entered in the owned map so that the search above can find the page again once the hints
        // are gone.
        mapSet(def_.ownedPages, page);
        mapSet(def_.freePages, page);
        lastPage_ = page;
        e_.lastDataPage[def_.page] = page;
        return RowId{page, 0};
    }

    // Works on a fresh read of the page and so keeps whatever this change wrote there before. The
    // slot itself stays, as the page rules require.
    void dropRow(RowId id)
    {
        Page p = e_.file.read(id.page);
        dropRowInPlace(p, id.row);
        e_.file.write(id.page, p);
    }

    // ------------------------------------------------------------ usage maps

    void mapSet(uint32_t mapPointer, uint32_t page)
    {
        // The pointer packs page and slot: 0x1203 is slot 3 on page 0x12. The row found there is
        // either a bitmap over a window of pages, after a kind byte and the window's first page
        // number, or a list of map page numbers, where each map page covers kMapPageCapacity
        // pages.
        uint32_t mapPage = mapPointer >> 8;
        std::size_t slot = mapPointer & 0xff;
        Page p = e_.file.read(mapPage);
        if (p[0] != kPageData || slot >= Engine::rowCountOnPage(p))
            damaged("a usage map row is missing.");
        std::size_t start, end;
        Engine::rowBounds(p, slot, start, end);
        if (end - start < 5)
            damaged("a usage map row is too short.");
        uint8_t* row = p.data() + start;
        const std::size_t bits = (end - start - kMapInlineBits) * 8;
        if (row[0] == kMapInline) {
            uint32_t first = get32(row + 1);
            // The lower bound is tested first because the unsigned subtraction would wrap below
            // it. With a window starting at 64, page 77 is bit 13, which is bit 5 of byte 1.
            if (page >= first && page - first < bits) {
                row[kMapInlineBits + (page - first) / 8] |= uint8_t(1 << ((page - first) % 8));
                e_.file.write(mapPage, p);
                return;
            }
            // Out of the window: move the window if every page still fits,
            // else turn the map into one of map pages.
            std::vector<uint32_t> set = e_.mapPages(mapPointer);
            set.push_back(page);
            // Rounded down to a multiple of 8, so 77 gives a window from 72. The window must reach
            // from there to the highest page in the set, the new one included.
            uint32_t lo = *std::min_element(set.begin(), set.end()) & ~7u;
            uint32_t hi = *std::max_element(set.begin(), set.end());
            if (hi - lo < bits) {
                // The old bits counted from the old first page, so they are wiped and set again
                // from the new one.
                std::memset(row + 1, 0, end - start - 1);
                put32(row + 1, lo);
                for (uint32_t s : set)
                    row[kMapInlineBits + (s - lo) / 8] |= uint8_t(1 << ((s - lo) % 8));
                e_.file.write(mapPage, p);
                return;
            }
            std::map<std::size_t, Page> mapPages;
            for (uint32_t s : set) {
                std::size_t k = s / kMapPageCapacity;
                // The row keeps its size, so it can hold only as many map page numbers as fit
                // after the kind byte: 17 in a row of 69 bytes. This is tested while the map pages
                // are still in memory, before any of them is written.
                if (1 + 4 * (k + 1) > end - start)
                    throw UnsupportedError("The database has grown past what its usage map can describe.");
                auto& mp = mapPages[k];
                if (mp.empty()) {
                    mp.assign(kPageSize, 0);
                    mp[0] = kPageUsageMap;
                    mp[1] = 0x01;
                }
                std::size_t bit = s % kMapPageCapacity;
                mp[kMapPageBits + bit / 8] |= uint8_t(1 << (bit % 8));
            }
            std::vector<std::pair<std::size_t, uint32_t>> numbers;
            for (auto& [k, mp] : mapPages) {
                // The map pages are written while the row still has its old form, and the row is
                // switched over afterwards.
                uint32_t n = e_.allocatePage();
                e_.file.write(n, mp);
                numbers.emplace_back(k, n);
            }
            p = e_.file.read(mapPage);  // the appends did not touch it, but read what is there
            row = p.data() + start;
            // Entries left at zero mean that no map page exists yet for that range, which is the
            // case handled further down.
            std::memset(row, 0, end - start);
            row[0] = kMapReference;
            for (auto [k, n] : numbers)
                put32(row + 1 + 4 * k, n);
            e_.file.write(mapPage, p);
            return;
        }
        if (row[0] != kMapReference)
            damaged("a usage map is of unknown kind.");
        std::size_t k = page / kMapPageCapacity, bit = page % kMapPageCapacity;
        if (1 + 4 * (k + 1) > end - start)
            throw UnsupportedError("The database has grown past what its usage map can describe.");
        uint32_t n = get32(row + 1 + 4 * k);
        // The first page in this range: a map page with just this bit is written, and then its
        // number goes into the row. The row's page is read again after the allocation, so this
        // write keeps whatever is there by then.
        if (n == 0) {
            Page mp(kPageSize, 0);
            mp[0] = kPageUsageMap;
            mp[1] = 0x01;
            mp[kMapPageBits + bit / 8] |= uint8_t(1 << (bit % 8));
            n = e_.allocatePage();
            e_.file.write(n, mp);
            p = e_.file.read(mapPage);
            put32(p.data() + start + 1 + 4 * k, n);
            e_.file.write(mapPage, p);
            return;
        }
        Page mp = e_.file.read(n);
        if (mp[0] != kPageUsageMap)
            damaged("a usage map page is missing.");
        mp[kMapPageBits + bit / 8] |= uint8_t(1 << (bit % 8));
        e_.file.write(n, mp);
    }

    // The counterpart of mapSet, but it returns quietly where mapSet throws: a missing row, a
    // short row or a page outside the map has no bit to clear. It does not move the window or give
    // up a map page.
    void mapClear(uint32_t mapPointer, uint32_t page)
    {
        uint32_t mapPage = mapPointer >> 8;
        std::size_t slot = mapPointer & 0xff;
        Page p = e_.file.read(mapPage);
        if (p[0] != kPageData || slot >= Engine::rowCountOnPage(p))
            return;
        std::size_t start, end;
        Engine::rowBounds(p, slot, start, end);
        if (end - start < 5)
            return;
        uint8_t* row = p.data() + start;
        if (row[0] == kMapInline) {
            uint32_t first = get32(row + 1);
            if (page >= first && page - first < (end - start - kMapInlineBits) * 8) {
                row[kMapInlineBits + (page - first) / 8] &= uint8_t(~(1 << ((page - first) % 8)));
                e_.file.write(mapPage, p);
            }
            return;
        }
        std::size_t k = page / kMapPageCapacity, bit = page % kMapPageCapacity;
        if (row[0] != kMapReference || 1 + 4 * (k + 1) > end - start)
            return;
        uint32_t n = get32(row + 1 + 4 * k);
        if (n == 0 || n >= e_.file.pageCount())
            return;
        Page mp = e_.file.read(n);
        if (mp[0] != kPageUsageMap)
            return;
        mp[kMapPageBits + bit / 8] &= uint8_t(~(1 << (bit % 8)));
        e_.file.write(n, mp);
    }

    // ------------------------------------------------------------ definition

    void writeDefinitionHead()
    {
        // The definition's first page as read under this lock.
        Page p(def_.raw.begin(), def_.raw.begin() + long(kPageSize));
        // The page is built from the raw bytes in memory and not read again, so a change made to
        // this page elsewhere must be in those bytes too or it is lost here.
        put32(p.data() + kTdefRowCount, def_.rowCount);
        put32(p.data() + kTdefNextAutoNumber, def_.nextAutoNumber);
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) {
            // The entry of each real index repeats the table's row count four bytes in. Entries
            // that lie past the first page are not touched.
            std::size_t at = kTdefBlockEnd + i * kTdefRealIndexEntrySize + 4;
            if (at + 4 <= kPageSize)
                put32(p.data() + at, def_.rowCount);
        }
        e_.file.write(def_.page, p);
        put32(def_.raw.data() + kTdefRowCount, def_.rowCount);
        put32(def_.raw.data() + kTdefNextAutoNumber, def_.nextAutoNumber);
    }

    // Writes a value into the definition at a position of its joined bytes.
    void writeDefinitionField(std::size_t at, uint32_t value)
    {
        // The raw bytes must follow. remove calls writeDefinitionHead after the index changes, and
        // that builds the first page from them, so a new root page missing here would be
        // overwritten with the old one.
        put32(def_.raw.data() + at, value);
        std::size_t pageIndex = 0, off = at;
        if (at >= kPageSize) {
            // The joined bytes hold the first page whole and later pages without their header.
            // With 4096-byte pages and an 8-byte header, position 5000 would be 904 bytes into the
            // second page's share, at offset 912 of that page.
            pageIndex = 1 + (at - kPageSize) / (kPageSize - kTdefHeaderSize);
            off = kTdefHeaderSize + (at - kPageSize) % (kPageSize - kTdefHeaderSize);
        }
        // The four bytes are written with a single put32 on one page, so a field that crosses a
        // page end cannot be handled.
        if (pageIndex >= def_.pages.size() || off + 4 > kPageSize)
            throw UnsupportedError("An index definition straddles two definition pages.");
        Page p = e_.file.read(def_.pages[pageIndex]);
        put32(p.data() + off, value);
        e_.file.write(def_.pages[pageIndex], p);
    }

    // ------------------------------------------------------------ indexes

    // An index that ignores NULLs holds no entry for a row whose key columns are all NULL.
    bool leftOut(const RealIndex& ri, const std::vector<Value>& values) const
    {
        // Without this flag a row gets an entry even when its key columns are all NULL.
        if (!(ri.flags & kIndexIgnoreNulls))
            return false;
        for (const auto& ic : ri.columns)
            for (std::size_t k = 0; k < def_.columns.size(); ++k)
                if (def_.columns[k].number == ic.columnNumber && !values[k].isNull())
                    return false;
        return true;
    }

    // The result runs parallel to realIndexes, with no key where the row gets no entry. It is
    // called before the first write, and an UnsupportedError from indexKey is let through, so a
    // key that cannot be encoded stops the change early.
    std::vector<std::optional<Bytes>> newKeys(const std::vector<Value>& values)
    {
        std::vector<std::optional<Bytes>> keys;
        for (const auto& ri : def_.realIndexes) {
            if (leftOut(ri, values))
                keys.emplace_back(std::nullopt);
            else
                keys.emplace_back(e_.indexKey(def_, ri, values));
        }
        return keys;
    }

    // Each index's key for a stored row, and whether the index holds it at
    // all; a key the engine cannot encode is left to be found by row pointer.
    std::vector<std::pair<std::optional<Bytes>, bool>> oldKeysOf(const Bytes& row)
    {
        std::vector<std::pair<std::optional<Bytes>, bool>> out;
        if (def_.realIndexes.empty())
            return out;
        // Keys are not stored with the row, so they are worked out again from its decoded values.
        std::vector<Value> values = e_.decodeRow(def_, row);
        for (const auto& ri : def_.realIndexes) {
            if (leftOut(ri, values)) {
                // The flag separates two cases without a key: false means the index has no entry
                // to remove, true below means it has one that must be found by its row.
                out.emplace_back(std::nullopt, false);
                continue;
            }
            try {
                out.emplace_back(e_.indexKey(def_, ri, values), true);
            } catch (const UnsupportedError&) {
                out.emplace_back(std::nullopt, true);
            }
        }
        return out;
    }

    // Rows left out of an index have no key and are skipped, so a unique index that ignores NULLs
    // admits many rows with an all-NULL key.
    void checkUnique(const std::vector<std::optional<Bytes>>& keys, std::optional<RowId> self)
    {
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) {
            if (!def_.realIndexes[i].unique() || !keys[i])
                continue;
            if (holdsKey(def_.realIndexes[i], *keys[i], self))
                throw InvalidValueError(kDuplicate);
        }
    }

    // Whether another row than `self` has this key: down the tree to the
    // first entry of the key, then along the leaves while the key lasts.
    bool holdsKey(const RealIndex& ri, const Bytes& key, std::optional<RowId> self)
    {
        // The row id of zeros sorts before other rows with the same key, so the walk lands where
        // the run of equal keys begins.
        std::vector<PathStep> path;
        if (!descend(ri, key, RowId{0, 0}, path)) {
            // The tree has a shape descend does not walk, so the full list of entries is searched
            // instead.
            for (const auto& e : e_.indexEntries(def_, ri))
                if (e.key == key && (!self || e.row != *self))
                    return true;
            return false;
        }
        IndexPage leaf = std::move(path.back().content);
        // Remembers the leaves linked to so far, so that damaged links running in a circle end the
        // search.
        std::set<uint32_t> seen;
        for (;;) {
            for (const auto& e : leaf.entries) {
                if (e.key < key)
                    continue;
                // Entries are sorted, so the first greater key ends the search. An equal key that
                // belongs to the row itself is passed over and the scan goes on, into the next
                // leaf if need be.
                if (e.key != key)
                    return false;
                if (!self || e.row != *self)
                    return true;
            }
            if (leaf.next == 0 || !seen.insert(leaf.next).second || leaf.next >= e_.file.pageCount())
                return false;
            leaf = parseIndexPage(e_.file.read(leaf.next));
        }
    }

    // Changes one index for one row: `remove` drops the row's entry (its old
    // key, when the engine can encode it, finds it in the tree), `add` adds
    // one. Edits touch the leaf and the pages above it; shapes the editor does
    // not handle (a parent that would overflow or empty, Access's tail pages)
    // fall back to writing the index whole.
    void changeIndex(std::size_t i, std::optional<RowId> remove, std::optional<std::pair<Bytes, RowId>> add,
                     const std::optional<Bytes>& oldKey = std::nullopt, bool oldHadEntry = true)
    {
        RealIndex& ri = def_.realIndexes[i];
        if (remove && add && oldKey && *oldKey == add->first && *remove == add->second)
            return;  // same key, same row
        // True means that there is nothing left to remove, either because nothing was asked or
        // because the index had no entry. An entry with an unknown key stays false and goes on to
        // rewriteIndex, which finds it by row.
        bool removed = !remove || !oldHadEntry;
        if (!removed && oldKey)
            removed = deleteEntry(ri, *oldKey, *remove);
        if (removed && (!add || insertEntry(ri, add->first, add->second)))
            return;
        // If the old entry is already out and just the insert failed, the rewrite is asked to add
        // without removing.
        rewriteIndex(ri, removed ? std::nullopt : remove, add);
    }

    // Order by key bytes, then by row pointer. The second part gives equal keys in a non-unique
    // index a fixed place, which both descend and the insert position depend on.
    static bool entryLess(const Bytes& ak, RowId ar, const Bytes& bk, RowId br)
    {
        if (ak != bk)
            return ak < bk;
        return ar.pointer() < br.pointer();
    }

    // One page on the way from the root, which comes first in a path, to the leaf, which comes
    // last. The content is a copy in memory, so an edit counts only once it is written back to the
    // page.
    struct PathStep {
        uint32_t page;
        IndexPage content;
        std::size_t slot;  // the entry taken down, in a node
    };

    // Walks from the root to the leaf where the entry is or belongs. Node entries name the last
    // entry of their child, so the first one not less than the target is taken: with 10, 20 and
    // 30, a search for 15 goes to 20's child. On false the path may be partly filled.
    bool descend(const RealIndex& ri, const Bytes& key, RowId row, std::vector<PathStep>& path)
    {
        std::set<uint32_t> seen;
        uint32_t n = ri.rootPage;
        for (;;) {
            // Guards against damaged trees: a page number out of range, a page met twice, or a
            // tree that is too deep.
            if (n == 0 || n >= e_.file.pageCount() || !seen.insert(n).second || path.size() > 16)
                return false;
            IndexPage p = parseIndexPage(e_.file.read(n));
            if (p.type == kPageIndexLeaf) {
                path.push_back({n, std::move(p), 0});
                return true;
            }
            if (p.tail != 0 || p.entries.empty())
                return false;
            std::size_t s = 0;
            // Stops at the last entry even if that is smaller too, so a key above the whole index,
            // such as 35 over 10, 20 and 30, ends in the last leaf.
            while (s + 1 < p.entries.size() && entryLess(p.entries[s].key, p.entries[s].row, key, row))
                ++s;
            uint32_t child = p.entries[s].child;
            path.push_back({n, std::move(p), s});
            n = child;
        }
    }

    // Turns a partial path into an empty one, so callers have a single test for a tree they cannot
    // edit.
    std::vector<PathStep> pathTo(const RealIndex& ri, const Bytes& key, RowId row)
    {
        std::vector<PathStep> path;
        if (!descend(ri, key, row, path))
            path.clear();
        return path;
    }

    // Returns false without writing when the entries do not fit on a page.
    bool writeIndexPage(uint32_t n, const IndexPage& p)
    {
        Page out;
        if (!buildIndexPage(p, def_.page, out))
            return false;
        e_.file.write(n, out);
        return true;
    }

    // After a page's last entry changed, the entries above that name it.
    bool propagateLast(std::vector<PathStep>& path, std::size_t level)
    {
        // Starts one level above the changed page. If a leaf's last key goes from 20 to 25, its
        // entry in the parent becomes 25. The walk goes on upwards only while the changed entry is
        // itself the last in its node. It reads the last entry of the page below, so that page
        // must not be empty.
        for (std::size_t l = level; l-- > 0;) {
            PathStep& up = path[l];
            const IndexPageEntry& last = path[l + 1].content.entries.back();
            IndexPageEntry& e = up.content.entries[up.slot];
            if (e.key == last.key && e.row == last.row)
                return true;
            e.key = last.key;
            e.row = last.row;
            if (!writeIndexPage(up.page, up.content))
                return false;
            if (up.slot + 1 != up.content.entries.size())
                return true;
        }
        return true;
    }

    // Adds the entry to its leaf in place when it fits, and otherwise splits the leaf in two. A
    // false result sends changeIndex to the full rewrite.
    bool insertEntry(RealIndex& ri, const Bytes& key, RowId row)
    {
        std::vector<PathStep> path = pathTo(ri, key, row);
        if (path.empty())
            return false;
        PathStep& leaf = path.back();
        auto& es = leaf.content.entries;
        std::size_t pos = 0;
        while (pos < es.size() && entryLess(es[pos].key, es[pos].row, key, row))
            ++pos;
        es.insert(es.begin() + long(pos), IndexPageEntry{key, row, 0});
        const bool last = pos + 1 == es.size();
        Page out;
        if (buildIndexPage(leaf.content, def_.page, out)) {
            e_.file.write(leaf.page, out);
            // Nodes name their child's last entry, so an entry placed before the end changes
            // nothing above.
            return !last || propagateLast(path, path.size() - 1);
        }
        // Split: an append keeps the old page full and starts a new one;
        // otherwise the entries are shared half and half.
        std::size_t keep = last ? es.size() - 1 : es.size() / 2;
        IndexPage right;
        right.type = kPageIndexLeaf;
        right.entries.assign(es.begin() + long(keep), es.end());
        IndexPage left = leaf.content;
        left.entries.resize(keep);
        if (left.entries.empty())
            return false;
        PathStep* parent = path.size() > 1 ? &path[path.size() - 2] : nullptr;
        IndexPage up;
        if (parent) {
            // The parent is tried out on a copy before a page is allocated or written. If it
            // cannot take a second entry, the method gives up with the file still as it was.
            up = parent->content;
            auto& ue = up.entries;
            ue[parent->slot] = IndexPageEntry{left.entries.back().key, left.entries.back().row, leaf.page};
            // The child number is 0 for now because the new page does not exist yet; it is filled
            // in once the page is written.
            ue.insert(ue.begin() + long(parent->slot) + 1, IndexPageEntry{right.entries.back().key, right.entries.back().row, 0});
            Page scratch;
            if (!buildIndexPage(up, def_.page, scratch))
                return false;
        }
        const uint32_t q = e_.allocatePage();
        // The new leaf goes between the old one and its successor. right.next must take the old
        // link before left.next is overwritten.
        right.prev = leaf.page;
        right.next = left.next;
        left.next = q;
        if (!writeIndexPage(q, right))
            return false;
        if (ri.usageMap)
            mapSet(ri.usageMap, q);
        // The former successor must point back to the new leaf instead of the old one.
        if (right.next) {
            IndexPage after = parseIndexPage(e_.file.read(right.next));
            after.prev = q;
            writeIndexPage(right.next, after);
        }
        if (!writeIndexPage(leaf.page, left))
            return false;
        if (parent) {
            up.entries[parent->slot + 1].child = q;
            writeIndexPage(parent->page, up);
            parent->content = std::move(up);
            // The parent gained one entry, so slot + 2 equals its size when the split leaf was its
            // last child: slot 2 of 3 entries becomes slot 2 of 4. The parent then ends in a
            // different entry, and the nodes above it have to follow.
            if (parent->slot + 2 == parent->content.entries.size()) {
                parent->slot += 1;
                path.back().content = std::move(right);
                return propagateLast(path, path.size() - 2);
            }
            return true;
        }
        // The root was the only leaf: a new root above the two.
        IndexPage root;
        // The old root keeps its page number and becomes the left child, so the definition must be
        // pointed at the new root.
        root.type = kPageIndexNode;
        root.entries.push_back({left.entries.back().key, left.entries.back().row, leaf.page});
        root.entries.push_back({right.entries.back().key, right.entries.back().row, q});
        const uint32_t r = e_.allocatePage();
        if (!writeIndexPage(r, root))
            return false;
        if (ri.usageMap)
            mapSet(ri.usageMap, r);
        // The root page number is changed in the file and in memory together; later walks in this
        // change start from the memory copy.
        writeDefinitionField(ri.defOffset + 38, r);
        ri.rootPage = r;
        return true;
    }

    // Takes out the one entry with this key and row. It looks only in the leaf that descend
    // reaches, and an entry that is not there gives false, so changeIndex falls back to the
    // rewrite.
    bool deleteEntry(RealIndex& ri, const Bytes& key, RowId row)
    {
        std::vector<PathStep> path = pathTo(ri, key, row);
        if (path.empty())
            return false;
        PathStep& leaf = path.back();
        auto& es = leaf.content.entries;
        auto it = std::find_if(es.begin(), es.end(), [&](const IndexPageEntry& e) { return e.row == row && e.key == key; });
        if (it == es.end())
            return false;
        const bool last = it + 1 == es.end();
        es.erase(it);
        // A leaf that is also the root may become empty and stays as the empty index. Any other
        // leaf that runs empty has to leave the tree.
        if (!es.empty() || path.size() == 1) {
            if (!writeIndexPage(leaf.page, leaf.content))
                return false;
            // The test for an empty leaf must come before propagateLast, which reads the leaf's
            // last entry.
            return !last || es.empty() || propagateLast(path, path.size() - 1);
        }
        // The leaf empties: its parent lets go of it and its neighbours close ranks.
        PathStep& parent = path[path.size() - 2];
        // Removing the parent's one entry would leave an empty node, which descend refuses to
        // walk. Nothing has been written at this point.
        if (parent.content.entries.size() == 1)
            return false;
        const bool parentLast = parent.slot + 1 == parent.content.entries.size();
        parent.content.entries.erase(parent.content.entries.begin() + long(parent.slot));
        if (!writeIndexPage(parent.page, parent.content))
            return false;
        // In a chain of leaves 4, 5 and 6, emptying 5 makes 4 point on to 6 and 6 point back to 4,
        // so a scan along the leaves does not step on the released page.
        if (leaf.content.prev) {
            IndexPage before = parseIndexPage(e_.file.read(leaf.content.prev));
            before.next = leaf.content.next;
            writeIndexPage(leaf.content.prev, before);
        }
        if (leaf.content.next) {
            IndexPage after = parseIndexPage(e_.file.read(leaf.content.next));
            after.prev = leaf.content.prev;
            writeIndexPage(leaf.content.next, after);
        }
        releaseIndexPage(ri, leaf.page);
        if (parentLast) {
            parent.slot = parent.content.entries.size() - 1;
            path.pop_back();
            // The parent's new last entry is the one now above it.
            if (path.size() > 1) {
                PathStep& grand = path[path.size() - 2];
                IndexPageEntry& e = grand.content.entries[grand.slot];
                e.key = parent.content.entries.back().key;
                e.row = parent.content.entries.back().row;
                if (!writeIndexPage(grand.page, grand.content))
                    return false;
            }
        }
        return true;
    }

    // A page no index reaches any more: out of the index's map, into the
    // global map of free pages.
    void releaseIndexPage(const RealIndex& ri, uint32_t n)
    {
        Page p = e_.file.read(n);
        // The page is turned into a data page with owner 0 and no rows, so it no longer reads as
        // part of an index and the owner checks do not take it for a table's page.
        p[0] = kPageData;
        put32(p.data() + kDataOwner, 0);
        put16(p.data() + kDataRowCount, 0);
        e_.file.write(n, p);
        if (ri.usageMap)
            mapClear(ri.usageMap, n);
        e_.releasePage(n);
    }

    void rewriteIndex(RealIndex& ri, std::optional<RowId> remove, std::optional<std::pair<Bytes, RowId>> add)
    {
        std::vector<IndexEntry> entries = e_.indexEntries(def_, ri);
        std::vector<IndexEntry> before = entries;
        // Matches by row alone, which is what lets an entry go whose key could not be encoded.
        if (remove)
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const IndexEntry& e) { return e.row == *remove; }),
                          entries.end());
        if (add) {
            IndexEntry ne{add->first, add->second};
            auto less = [](const IndexEntry& a, const IndexEntry& b) { return entryLess(a.key, a.row, b.key, b.row); };
            // The binary search needs the list in entryLess order, and it keeps the list sorted
            // for writeIndex, which does not sort.
            entries.insert(std::upper_bound(entries.begin(), entries.end(), ne, less), ne);
        }
        if (entries.size() == before.size() &&
            std::equal(entries.begin(), entries.end(), before.begin(),
                       [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key && a.row == b.row; }))
            return;
        writeIndex(ri, entries);
    }

    // Builds the whole tree anew from sorted entries, from the leaves up, then switches the
    // definition to the new root and releases the old pages. An empty list gives one empty leaf.
    void writeIndex(RealIndex& ri, const std::vector<IndexEntry>& entries)
    {
        // Leaves first, as full as they go.
        std::vector<IndexPage> leaves(1);
        leaves[0].type = kPageIndexLeaf;
        Page scratch;
        for (const auto& e : entries) {
            IndexPage& cur = leaves.back();
            cur.entries.push_back(IndexPageEntry{e.key, e.row, 0});
            // The fit is found by trial: an entry that makes the page overflow is taken back and
            // opens the next leaf. If it was alone on the page, it cannot fit anywhere.
            if (!buildIndexPage(cur, def_.page, scratch)) {
                cur.entries.pop_back();
                if (cur.entries.empty())
                    throw UnsupportedError("An index key is too long for an index page.");
                IndexPage next;
                next.type = kPageIndexLeaf;
                next.entries.push_back(IndexPageEntry{e.key, e.row, 0});
                leaves.push_back(std::move(next));
            }
        }
        Page root = e_.file.read(ri.rootPage);
        // The root keeps its page number, so the definition and the index's usage map need no
        // change.
        if (leaves.size() == 1 && root[0] == kPageIndexLeaf) {
            // One page: a single write replaces it whole.
            Page out;
            buildIndexPage(leaves[0], def_.page, out);
            e_.file.write(ri.rootPage, out);
            return;
        }
        // Gathered now, because the walk starts from the root page number that is replaced below.
        std::vector<uint32_t> oldPages = indexPages(ri);
        std::vector<IndexPage> level = std::move(leaves);
        uint8_t type = kPageIndexLeaf;
        uint32_t rootPage = 0;
        for (;;) {
            std::vector<uint32_t> numbers;
            // The whole level gets its numbers before a page is written, since each page names its
            // right neighbour.
            for (std::size_t k = 0; k < level.size(); ++k)
                numbers.push_back(e_.allocatePage());
            for (std::size_t k = 0; k < level.size(); ++k) {
                level[k].type = type;
                level[k].prev = k > 0 ? numbers[k - 1] : 0;
                level[k].next = k + 1 < level.size() ? numbers[k + 1] : 0;
                Page out;
                if (!buildIndexPage(level[k], def_.page, out))
                    throw UnsupportedError("An index page overflowed.");
                e_.file.write(numbers[k], out);
                if (ri.usageMap)
                    mapSet(ri.usageMap, numbers[k]);
            }
            if (level.size() == 1) {
                rootPage = numbers[0];
                break;
            }
            // The level above holds each page's last entry and its number.
            std::vector<IndexPage> up(1);
            up[0].type = kPageIndexNode;
            // Three leaves that end in 10, 20 and 30 give node entries 10, 20 and 30 with those
            // leaves as children. Nodes are filled by the same trial as the leaves, and the loop
            // repeats until a level is a single page, the root.
            for (std::size_t k = 0; k < level.size(); ++k) {
                const auto& last = level[k].entries.back();
                IndexPageEntry ne{last.key, last.row, numbers[k]};
                up.back().entries.push_back(ne);
                if (!buildIndexPage(up.back(), def_.page, scratch)) {
                    up.back().entries.pop_back();
                    IndexPage next;
                    next.type = kPageIndexNode;
                    next.entries.push_back(ne);
                    up.push_back(std::move(next));
                }
            }
            level = std::move(up);
            type = kPageIndexNode;
        }
        // The definition is switched after the new pages are written, and the old ones are
        // released only after that.
        writeDefinitionField(ri.defOffset + 38, rootPage);
        ri.rootPage = rootPage;
        for (uint32_t old : oldPages)
            releaseIndexPage(ri, old);
    }

    // Lists the pages reachable from the root, tail pages included, in no particular order.
    // Numbers out of range or met before are skipped, so a damaged tree cannot make the walk
    // endless or list a page twice.
    std::vector<uint32_t> indexPages(const RealIndex& ri)
    {
        std::vector<uint32_t> out;
        std::vector<uint32_t> todo{ri.rootPage};
        std::set<uint32_t> seen;
        while (!todo.empty()) {
            uint32_t n = todo.back();
            todo.pop_back();
            if (n == 0 || n >= e_.file.pageCount() || !seen.insert(n).second)
                continue;
            IndexPage p = parseIndexPage(e_.file.read(n));
            out.push_back(n);
            if (p.type == kPageIndexNode) {
                for (const auto& e : p.entries)
                    todo.push_back(e.child);
                if (p.tail)
                    todo.push_back(p.tail);
            }
        }
        return out;
    }

    Engine& e_;
    // Built before the constructor body reads the definition and destroyed after the destructor
    // body has handed it back.
    PageFile::Change change_;
    bool committed_ = false;
    TableDef& cached_;
    // The working copy; counters and root pages are changed here during the change and reach the
    // caller's object in the destructor.
    TableDef def_;
    // 0 means that no data page has been looked up yet in this change.
    uint32_t lastPage_ = 0;
    // Lets the chunks of one change fill the same page one after another; 0 until the first is
    // placed.
    uint32_t lvalPage_ = 0;
};

// The Writer is a temporary that lives to the end of the statement, so its destructor has refilled
// def by the time the caller gets the row id. The same holds for update and remove.
RowId Engine::insert(TableDef& def, const std::vector<Value>& values)
{
    requireWritable();
    return Writer(*this, def).insert(values);
}

void Engine::update(TableDef& def, RowId id, const std::vector<Value>& values)
{
    requireWritable();
    Writer(*this, def).update(id, values);
}

// The id is looked up again inside the Writer under the lock, so a row that was deleted in the
// meantime gives RowNotFoundError.
void Engine::remove(TableDef& def, RowId id)
{
    requireWritable();
    Writer(*this, def).remove(id);
}

}  // namespace jet
