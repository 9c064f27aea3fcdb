#pragma once
// The program's unit table: the platform's 88 units, then the program's own
// six (BarLL, BarHL, Barcode, UnitPrintTesmar57, UnitMain, Varnoct).

#include "UnitTable.h"

#include <vector>

// VarnoctUnits.cpp does not compile with any other number of entries.
constexpr int varnoctUnitCount = 94;

std::vector<rtl::UnitEntry> varnoctUnits();

// The program file's resources: the background picture and the icons.
void registerVarnoctResources();

void VarnoctFinalization();
