#pragma once
// Index keys: the bytes an index holds for a row's values, compared as
// unsigned bytes, so that their order is the index's order. Each key column
// gives a start byte (by direction) and its value's bytes, or one byte for
// NULL; a descending column holds its bytes inverted. Numbers are
// big-endian with the sign bit turned over; text follows the General sort
// order (GeneralSortOrder.h).

#include "Schema.h"

#include <optional>
#include <vector>

namespace jet {

// The key bytes for one column value; UnsupportedError for a value whose key
// the engine cannot make (text in another sort order, a type it cannot index).
void appendIndexKey(Bytes& out, const Column& column, bool ascending, const Value& value);

// The key an index holds for a row's values (in column order).
Bytes indexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values);

// An index that ignores NULLs holds no entry for a row whose key columns are all NULL.
bool leftOutOf(const TableDef& def, const RealIndex& index, const std::vector<Value>& values);

// Whether the key columns of a row are all NULL (a unique index takes any
// number of such rows).
bool allNull(const TableDef& def, const RealIndex& index, const std::vector<Value>& values);

}  // namespace jet
