#pragma once
// Opens any bytes as a database and reads everything in it: the catalog,
// every table's definition, every row and every index; then updates,
// deletes and inserts a row in each table. Shared by the fuzz
// target and by the tests of damaged files.

#include <cstddef>
#include <cstdint>

namespace jettest {

// Returns normally for any input: the engine's own errors are caught; any
// other exception, crash or sanitizer report is a fault.
void openAndReadAll(const uint8_t* data, std::size_t size);

}  // namespace jettest
