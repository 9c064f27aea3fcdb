#pragma once
// Rows: a table's row bytes and its values, both ways, with one small codec
// a column type.
//
// Row layout (Jet 4), from the row's first byte: the column count (2), the
// fixed columns at their offsets, the variable columns; then from the row's
// end backwards: the null mask (a bit a column number), the variable-column
// count (2), that many offsets (2 each, the first column's last in memory)
// and the offset where the variable data ends. A table without variable
// columns has neither count nor offsets. A Boolean lives in the null mask
// alone. A long value (memo, OLE) is a field in the row that LongValues
// turns into its bytes and back.
//
// Invariants: decoding reads only inside the row and reports a row that does
// not hold together as a damaged file; encoding makes rows that decode to the
// same values, never longer than kMaxRowSize.

#include "Schema.h"

#include <optional>
#include <span>
#include <vector>

namespace jet {

// Turns a long value's field into its bytes, and bytes into a new field.
class LongValueReader {
public:
    virtual ~LongValueReader() = default;
    virtual Bytes read(std::span<const uint8_t> field) const = 0;
};
class LongValueWriter {
public:
    virtual ~LongValueWriter() = default;
    virtual Bytes write(const Column& column, const Bytes& data) = 0;
};

class RowCodec {
public:
    explicit RowCodec(const TableDef& def) : def_(def) {}

    std::vector<Value> decode(std::span<const uint8_t> row, const LongValueReader& longValues) const;
    // One value a column, each of its column's kind (see coerce).
    Bytes encode(const std::vector<Value>& values, LongValueWriter& longValues) const;
    // The bytes a column holds in a row; nullopt when it is NULL or absent.
    std::optional<std::span<const uint8_t>> field(std::span<const uint8_t> row, const Column& column) const;

private:
    const TableDef& def_;
};

// The value in the kind its column stores: text is read as the column's
// type; InvalidValueError when it cannot be.
Value coerce(const Column& column, const Value& value);

}  // namespace jet
