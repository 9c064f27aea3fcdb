#pragma once
// The platform's own units, in the order they start: the run-time library
// first, then the class library, data access, the flat-style controls, the
// JPEG reader, ADO and the report pack, each after the units it uses. A
// program appends its own units to this list.
//
// What a program can rely on once they have started: the toolkit's
// application and the application object exist, the standard classes are
// registered for layouts, the JPEG format is registered for pictures, and two
// initialisation procedures (the COM support unit's and the desktop-database
// unit's) set up COM for the main thread when the application is initialised.

#include "UnitTable.h"

#include <vector>

namespace vcl {

// The platform's units are the first 88 entries of a program's unit table; the
// table in PlatformUnits.cpp does not compile with any other number.
constexpr int platformUnitCount = 88;
std::vector<rtl::UnitEntry> platformUnits();

// Gives the named platform unit its steps, for layers above this library (the
// database access and the report pack register their classes this way).
// EInvalidOperation when the table has no unit of that name.
void setUnitSteps(std::vector<rtl::UnitEntry>& units, const std::string& name, void (*initialization)(),
                  void (*finalization)());

// The classes the standard and flat-style units register, for tests that build forms without the units.
void registerStandardClasses();

// Run-time error and top-level boxes as real message boxes (a toolkit is started for them when none runs).
void installSystemBoxes();

}  // namespace vcl
