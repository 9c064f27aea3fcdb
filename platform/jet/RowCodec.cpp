/*
 * Turns a table row from its stored bytes into a list of Values and back. Both directions find the
 * conversion for a column type in one table, while Boolean columns bypass it and live in the null
 * mask alone. Reading first checks the row's frame, then cuts each column's bytes out of it; a
 * frame that does not add up throws DamagedError. Writing lays down the fixed fields, the variable
 * data, the offset table and the mask, in that order. Long values pass through a reader or writer
 * the caller supplies, and coerce brings a value to the kind its column's encoder asks for.
 */
#include "RowCodec.h"

#include "Format.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

namespace jet {

using namespace format;

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DamagedError(what); }

const char* const kTooLong =
    "The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less data.";

// ---------------------------------------------------------------- one codec a type

// Values in the bytes a column stores (for a long value: the value's bytes,
// not its field).
using Decode = Value (*)(const Column&, std::span<const uint8_t>);
using Encode = Bytes (*)(const Column&, const Value&);

// Lowest byte first: 0x1234 as a uint16_t gives 34 12. Signed values are cast to the unsigned type
// of their own width by the callers, which fixes the number of bytes written.
template <class T>
Bytes little(T bits)
{
    Bytes out(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = uint8_t(uint64_t(bits) >> (8 * i));
    return out;
}

ByteReader reader(std::span<const uint8_t> d) { return ByteReader(d, "a column value"); }

Value decodeByte(const Column&, std::span<const uint8_t> d) { return Value::byte(reader(d).u8(0)); }
// The cast brings the sign back: stored FF FF reads as 65535 and becomes -1.
Value decodeInteger(const Column&, std::span<const uint8_t> d) { return Value::integer(int16_t(reader(d).u16(0))); }
Value decodeLong(const Column&, std::span<const uint8_t> d) { return Value::longInt(int32_t(reader(d).u32(0))); }
Value decodeCurrency(const Column&, std::span<const uint8_t> d)
{
    return Value::currency(Currency{int64_t(reader(d).u64(0))});
}
Value decodeSingle(const Column&, std::span<const uint8_t> d) { return Value::single(reader(d).f32(0)); }
Value decodeDouble(const Column&, std::span<const uint8_t> d) { return Value::real(reader(d).f64(0)); }
Value decodeDateTime(const Column&, std::span<const uint8_t> d) { return Value::dateTime(DateTime{reader(d).f64(0)}); }
Value decodeGuid(const Column&, std::span<const uint8_t> d)
{
    Guid g;
    auto s = reader(d).slice(0, 16);
    std::copy(s.begin(), s.end(), g.bytes.begin());
    return Value::guid(g);
}
// The magnitude is four 32-bit words, highest first: words 0, 0, 1, 5 give 2^32 + 5. The scale is
// not in the row; it comes from the column, which is why encodeDecimal refuses a value of another
// scale.
Value decodeDecimal(const Column& c, std::span<const uint8_t> d)
{
    ByteReader r = reader(d);
    Decimal dec;
    dec.negative = (r.u8(kDecimalSign) & kDecimalNegative) != 0;
    for (int w = 0; w < 4; ++w)
        dec.magnitude = (dec.magnitude << 32) | r.u32(kDecimalMagnitude + 4 * std::size_t(w));
    dec.scale = c.scale;
    return Value::decimal(dec);
}
Value decodeText(const Column&, std::span<const uint8_t> d) { return Value::text(decodeStoredTextUtf8(d)); }
Value decodeBinary(const Column&, std::span<const uint8_t> d) { return Value::binary(Bytes(d.begin(), d.end())); }

Bytes encodeByte(const Column&, const Value& v) { return {v.asByte()}; }
Bytes encodeInteger(const Column&, const Value& v) { return little(uint16_t(v.asInteger())); }
Bytes encodeLong(const Column&, const Value& v) { return little(uint32_t(v.asLong())); }
Bytes encodeCurrency(const Column&, const Value& v) { return little(uint64_t(v.asCurrency().units)); }
// Copies the bit pattern instead of converting the number: 1.5 has the bits 3FC00000 and is stored
// as 00 00 C0 3F.
Bytes encodeSingle(const Column&, const Value& v)
{
    const float f = v.asSingle();
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return little(bits);
}
Bytes encodeDouble(const Column&, const Value& v)
{
    const double f = v.asDouble();
    uint64_t bits;
    std::memcpy(&bits, &f, 8);
    return little(bits);
}
Bytes encodeDateTime(const Column&, const Value& v)
{
    const double f = v.asDateTime().days;
    uint64_t bits;
    std::memcpy(&bits, &f, 8);
    return little(bits);
}
Bytes encodeGuid(const Column&, const Value& v) { return Bytes(v.asGuid().bytes.begin(), v.asGuid().bytes.end()); }
Bytes encodeDecimal(const Column& c, const Value& v)
{
    const Decimal& d = v.asDecimal();
    // Only 96 bits may be used, so the first of the four words written below is zero.
    if (d.magnitude >> 96)
        throw InvalidValueError("The decimal value is too large for its column.");
    if (d.scale != c.scale)
        throw InvalidValueError("The decimal value's scale does not match its column.");
    Bytes out{uint8_t(d.negative ? kDecimalNegative : 0)};
    ByteWriter w(out);
    for (int k = 3; k >= 0; --k)
        w.u32(uint32_t(d.magnitude >> (32 * k)));
    return out;
}
Bytes encodeText(const Column& c, const Value& v)
{
    const std::u16string s = utf8ToUtf16(v.asText());
    // The limit is in bytes of UTF-16, two for each unit, and is tested before any compression: a
    // length of 100 admits 50 units even if the stored text would be shorter. A length of 0 sets
    // no limit.
    if (c.length && s.size() * 2 > c.length)
        throw InvalidValueError(kTooLong);
    return encodeStoredText(s, c.compressedUnicode());
}
Bytes encodeMemo(const Column& c, const Value& v) { return encodeStoredText(utf8ToUtf16(v.asText()), c.compressedUnicode()); }
Bytes encodeBinary(const Column& c, const Value& v)
{
    if (c.length && v.asBinary().size() > c.length)
        throw InvalidValueError(kTooLong);
    return v.asBinary();
}
Bytes encodeOle(const Column&, const Value& v) { return v.asBinary(); }

// The kind is the one the encoder reads from its Value and the one coerce converts to. Text and
// Memo share a kind and a decoder, but only Text checks the column's length.
struct ColumnCodec {
    ColumnType type;
    Value::Kind kind;
    Decode decode;
    Encode encode;
};

// Boolean is left out: it lives in the null mask.
constexpr ColumnCodec kCodecs[] = {
    {ColumnType::Byte, Value::Kind::Byte, decodeByte, encodeByte},
    {ColumnType::Integer, Value::Kind::Integer, decodeInteger, encodeInteger},
    {ColumnType::Long, Value::Kind::Long, decodeLong, encodeLong},
    {ColumnType::Currency, Value::Kind::Currency, decodeCurrency, encodeCurrency},
    {ColumnType::Single, Value::Kind::Single, decodeSingle, encodeSingle},
    {ColumnType::Double, Value::Kind::Double, decodeDouble, encodeDouble},
    {ColumnType::DateTime, Value::Kind::DateTime, decodeDateTime, encodeDateTime},
    {ColumnType::Guid, Value::Kind::Guid, decodeGuid, encodeGuid},
    {ColumnType::Decimal, Value::Kind::Decimal, decodeDecimal, encodeDecimal},
    {ColumnType::Text, Value::Kind::Text, decodeText, encodeText},
    {ColumnType::Binary, Value::Kind::Binary, decodeBinary, encodeBinary},
    {ColumnType::Memo, Value::Kind::Text, decodeText, encodeMemo},
    {ColumnType::Ole, Value::Kind::Binary, decodeBinary, encodeOle},
};

// Null for a type outside the table, Boolean included, so callers deal with Boolean before they
// ask.
const ColumnCodec* codecOf(ColumnType type)
{
    for (const auto& c : kCodecs)
        if (c.type == type)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------- the row's frame

struct Layout {
    std::span<const uint8_t> row;
    uint16_t numCols = 0;
    std::size_t maskAt = 0;
    std::size_t varCount = 0;
    std::size_t varTableAt = 0;  // where the offset of variable column 0 lies
    std::size_t eodAt = 0;
    std::size_t fixedEnd = 0;

    // Works backwards from the row's end: the null mask, the variable column count, the offsets
    // with column 0 last, and the end-of-data offset before them. All offsets count from the row's
    // start. The checks run before the positions they protect are used, since the subtractions are
    // unsigned and would wrap on a short row.
    Layout(const TableDef& def, std::span<const uint8_t> bytes) : row(bytes)
    {
        ByteReader r(row, "a row");
        const std::size_t len = row.size();
        numCols = r.u16(kRowColumnCount);
        // One bit a column, rounded up to whole bytes: 9 columns take 2.
        const std::size_t maskSize = (std::size_t(numCols) + 7) / 8;
        if (maskSize + kRowFixedStart > len)
            damaged("a row is shorter than its null mask.");
        maskAt = len - maskSize;
        fixedEnd = maskAt;
        // varCount stays 0 here, so bytesOf finds nothing for a variable column, and fixed data
        // may run up to the mask.
        if (def.varColumns == 0)
            return;
        if (maskAt < kRowFixedStart + kRowVarCountSize + kRowVarOffsetSize)
            damaged("a row is too short for its variable columns.");
        varCount = r.u16(maskAt - kRowVarCountSize);
        // One entry more than the count, for the end-of-data offset.
        if (maskAt < kRowFixedStart + kRowVarCountSize + kRowVarOffsetSize * (varCount + 1))
            damaged("a row claims more variable columns than it can hold.");
        varTableAt = maskAt - kRowVarCountSize - kRowVarOffsetSize;
        eodAt = varTableAt - kRowVarOffsetSize * varCount;
        const std::size_t eod = r.u16(eodAt);
        if (eod > eodAt)
            damaged("a column length runs past its row.");
        // Fixed data ends where the first variable value starts, or at the end of data when the
        // row has no variable columns.
        fixedEnd = varCount > 0 ? r.u16(varTableAt) : eod;
        if (fixedEnd > eod)
            damaged("a column length runs past its row.");
    }

    // A set bit means the column has a value: column 10 is bit 2 of mask byte 1. A column numbered
    // past the row's own count is absent, so a row holding fewer columns than the definition still
    // decodes.
    bool present(uint16_t number) const
    {
        return number < numCols && (row[maskAt + number / 8] & (1 << (number % 8))) != 0;
    }

    // The column's bytes; nullopt when the row holds none for it.
    std::optional<std::span<const uint8_t>> bytesOf(const Column& c) const
    {
        if (c.isFixed()) {
            const std::size_t at = kRowFixedStart + std::size_t(c.fixedOffset), n = c.fixedSize();
            if (at + n > fixedEnd)
                damaged("a column length runs past its row.");
            return row.subspan(at, n);
        }
        if (c.varIndex >= varCount)
            return std::nullopt;
        // A value ends where the next one starts, and the last one at the end-of-data offset. With
        // varIndex below varCount both entries lie inside the table the constructor checked, so
        // they are read without a bounds check.
        const std::size_t start = get16(row.data() + varTableAt - kRowVarOffsetSize * c.varIndex);
        const std::size_t end = get16(row.data() + varTableAt - kRowVarOffsetSize * (c.varIndex + 1));
        if (start > end || end > eodAt)
            damaged("a column length runs past its row.");
        return row.subspan(start, end - start);
    }
};

}  // namespace

// Returns one Value for each column, in the definition's order. A type without a codec comes back
// as its raw bytes, although encode refuses to write it.
std::vector<Value> RowCodec::decode(std::span<const uint8_t> row, const LongValueReader& longValues) const
{
    const Layout layout(def_, row);
    std::vector<Value> out;
    out.reserve(def_.columns.size());
    for (const Column& c : def_.columns) {
        if (c.type == ColumnType::Boolean) {
            out.push_back(Value::boolean(layout.present(c.number)));
            continue;
        }
        auto bytes = layout.present(c.number) ? layout.bytesOf(c) : std::nullopt;
        if (!bytes) {
            out.push_back(Value::null());
            continue;
        }
        const ColumnCodec* codec = codecOf(c.type);
        if (!codec) {
            out.push_back(decodeBinary(c, *bytes));
            continue;
        }
        if (c.isLongValue())
            out.push_back(codec->decode(c, longValues.read(*bytes)));
        else
            out.push_back(codec->decode(c, *bytes));
    }
    return out;
}

// The result points into the row given and lives no longer than it. For a long value it is the
// field in the row, not the value's bytes. Boolean gives nullopt whatever its state, so nullopt
// does not mean null there.
std::optional<std::span<const uint8_t>> RowCodec::field(std::span<const uint8_t> row, const Column& column) const
{
    const Layout layout(def_, row);
    if (column.type == ColumnType::Boolean || !layout.present(column.number))
        return std::nullopt;
    return layout.bytesOf(column);
}

// Values run parallel to the definition's columns, so there must be at least as many of them.
Bytes RowCodec::encode(const std::vector<Value>& values, LongValueWriter& longValues) const
{
    // The mask is sized from this count, so it must exceed every column number; the last column is
    // taken to have the highest unless maxColumns covers the rest.
    const uint16_t numCols = std::max<uint16_t>(
        def_.maxColumns, uint16_t(def_.columns.empty() ? 0 : def_.columns.back().number + 1));
    // Counted from the start of the fixed area, unlike Layout's fixedEnd. Null fixed columns keep
    // their place, filled with zeros.
    std::size_t fixedEnd = 0;
    int maxVar = -1;
    for (const auto& c : def_.columns) {
        if (c.isFixed())
            fixedEnd = std::max(fixedEnd, std::size_t(c.fixedOffset) + c.fixedSize());
        else
            maxVar = std::max(maxVar, int(c.varIndex));
    }
    Bytes row(kRowFixedStart + fixedEnd, 0);
    put16(row.data() + kRowColumnCount, numCols);
    Bytes mask((numCols + 7) / 8, 0);
    std::vector<Bytes> var(std::size_t(maxVar + 1));
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const Column& c = def_.columns[i];
        const Value& v = values[i];
        if (c.type == ColumnType::Boolean) {
            // Null and false both leave the bit clear, so a null Boolean reads back as false.
            if (!v.isNull() && v.asBool())
                mask[c.number / 8] |= uint8_t(1 << (c.number % 8));
            continue;
        }
        if (v.isNull())
            continue;
        mask[c.number / 8] |= uint8_t(1 << (c.number % 8));
        const ColumnCodec* codec = codecOf(c.type);
        if (!codec)
            throw UnsupportedError("The engine cannot write this column type.");
        Bytes data = codec->encode(c, v);
        // From here on data is the field that stands in the row for the long value.
        if (c.isLongValue())
            data = longValues.write(c, data);
        if (c.isFixed()) {
            if (data.size() > c.fixedSize())
                throw InvalidValueError(kTooLong);
            if (!data.empty())
                std::memcpy(row.data() + kRowFixedStart + c.fixedOffset, data.data(), data.size());
        } else {
            var[c.varIndex] = std::move(data);
        }
    }
    // Layout expects the table whenever varColumns is not 0, so it is written even with no
    // variable column defined: an end-of-data offset and a count of 0.
    if (def_.varColumns > 0 || maxVar >= 0) {
        std::vector<uint16_t> offsets;
        for (const auto& d : var) {
            // Values of 3, 0 and 5 bytes after a 20-byte front get offsets 20, 23, 23 and an end
            // of 28, stored as 28, 23, 23, 20. Null and empty values both take no bytes; only the
            // mask tells them apart.
            offsets.push_back(uint16_t(row.size()));
            row.insert(row.end(), d.begin(), d.end());
            if (row.size() > kMaxRowSize)
                throw InvalidValueError("Record is too large.");
        }
        ByteWriter w(row);
        w.u16(uint16_t(row.size()));  // end of data
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            w.u16(*it);
        w.u16(uint16_t(var.size()));
    }
    row.insert(row.end(), mask.begin(), mask.end());
    // Checked again because the offset table and the mask have been added since.
    if (row.size() > kMaxRowSize)
        throw InvalidValueError("Record is too large.");
    return row;
}

// Null passes unchanged, and text columns take any other kind through toText. Elsewhere only text
// is converted; a Long given to an Integer column throws, however small it is.
Value coerce(const Column& c, const Value& v)
{
    using K = Value::Kind;
    if (v.isNull())
        return v;
    if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
        return v.kind() == K::Text ? v : Value::text(v.toText());
    // Null serves as the mark for a type that has no codec.
    const K want = c.type == ColumnType::Boolean ? K::Boolean : codecOf(c.type) ? codecOf(c.type)->kind : K::Null;
    if (want == K::Null)
        throw UnsupportedError(std::string("The engine cannot write a column of type ") + std::to_string(int(c.type)) +
                               ".");
    if (v.kind() == want)
        return v;
    if (v.kind() == K::Text)
        return valueFromText(c.type, v.asText());
    throw InvalidValueError(std::string("A value of the wrong kind was given for column '") + c.name + "' (" +
                            columnTypeName(c.type) + ").");
}

}  // namespace jet
