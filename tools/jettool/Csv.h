#pragma once
// The CSV form that jettool prints, shared with the tests that compare it
// with other readers.

#include "Database.h"

#include <ostream>
#include <string>

namespace jettool {

std::string csvField(const jet::Value& value);
void exportCsv(const jet::Table& table, std::ostream& out);

}  // namespace jettool
