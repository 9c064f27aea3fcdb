/*
 * Builds the key bytes of a row for an index and decides whether the row belongs in that index at
 * all. Each index column is matched to its value by column number, and its encoded bytes are
 * appended to one buffer, so earlier columns outweigh later ones in a plain byte comparison.
 * Values must therefore be in the order of the table's column list. The test for leaving a row out
 * looks at the values themselves, not at the finished key.
 */
#include "IndexKey.h"

#include "Format.h"
#include "GeneralSortOrder.h"
#include "Text.h"

#include <cstring>

namespace jet {

using namespace format;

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

// Appends to whatever out already holds, and from marks where this value's bytes begin, so
// inverting for a descending column leaves earlier columns and the start flag alone.
void appendIndexKey(Bytes& out, const Column& c, bool asc, const Value& v)
{
    const uint8_t startFlag = asc ? kKeyStartAscending : kKeyStartDescending;
    const uint8_t nullFlag = asc ? kKeyNullAscending : kKeyNullDescending;
    if (c.type == ColumnType::Boolean) {
        bool t = !v.isNull() && v.asBool();
        out.push_back(startFlag);
        // The byte is 00 when the value matches the direction: ascending true gives 00 and false
        // FF. A null takes this path too and is keyed as false.
        out.push_back(t == asc ? 0x00 : 0xff);
        return;
    }
    // A null is its flag alone, with no value bytes after it.
    if (v.isNull()) {
        out.push_back(nullFlag);
        return;
    }
    out.push_back(startFlag);
    const std::size_t from = out.size();
    // The sign bit is flipped so that negatives sort first: as 2-byte values, -2 (FF FE) becomes
    // 7F FE, below 0, which becomes 80 00.
    auto integer = [&](uint64_t bits, int bytes) {
        appendBigEndian(out, bits, bytes);
        out[from] ^= 0x80;
        if (!asc)
            flip(out, from);
    };
    auto floating = [&](uint64_t bits, int bytes) {
        appendBigEndian(out, bits, bytes);
        // A set top bit means a negative number, whose bytes are all inverted because a larger
        // magnitude must sort lower. Testing after the bytes are appended works because they are
        // big-endian, with the sign in the first one.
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
        appendGeneralTextKey(out, utf8ToUtf16(v.asText()), asc);
        return;
    default:
        throw UnsupportedError(std::string("The engine cannot index a column of type ") + columnTypeName(c.type) + ".");
    }
}

namespace {

// The position in a row's values of the column an index column names.
std::size_t valueOf(const TableDef& def, const IndexColumn& ic, const std::vector<Value>& values)
{
    std::size_t pos = 0;
    while (pos < def.columns.size() && def.columns[pos].number != ic.columnNumber)
        ++pos;
    // A short value list is treated like an unknown column, so the returned position is valid in
    // both lists.
    if (pos == def.columns.size() || pos >= values.size())
        throw DamagedError("an index of table '" + def.name + "' names a missing column.");
    return pos;
}

}  // namespace

Bytes indexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values)
{
    Bytes key;
    for (const auto& ic : index.columns) {
        const std::size_t pos = valueOf(def, ic, values);
        appendIndexKey(key, def.columns[pos], ic.ascending, values[pos]);
    }
    return key;
}

// Stops at the first value that is not null, so later index columns are then not looked up. A null
// Boolean counts as null here, although its key reads as false.
bool allNull(const TableDef& def, const RealIndex& index, const std::vector<Value>& values)
{
    for (const auto& ic : index.columns)
        if (!values[valueOf(def, ic, values)].isNull())
            return false;
    return true;
}

bool leftOutOf(const TableDef& def, const RealIndex& index, const std::vector<Value>& values)
{
    // A row with a value in even one index column stays in. Without the flag the values are not
    // examined.
    return (index.flags & kIndexIgnoreNulls) && allNull(def, index, values);
}

}  // namespace jet
