#pragma once
// A recipe is a small text that describes tables and their first rows, one
// statement a line; fields are separated by blanks, and a field with blanks
// is written in double quotes (a quote inside doubled):
//
//   table NAME
//   column NAME TYPE [LENGTH] [autonumber] [required]
//   index NAME COLUMN... [primary|unique]
//   row VALUE...          (NULL for a NULL value)
//
// Lines starting with # and empty lines are skipped.

#include "Database.h"

#include <istream>
#include <string>
#include <vector>

namespace jettool {

std::vector<std::string> splitFields(const std::string& line);
void applyRecipe(jet::Database& db, std::istream& in);

}  // namespace jettool
