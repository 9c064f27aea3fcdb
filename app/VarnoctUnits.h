#pragma once
// The program's unit table: the platform's 88 units, then the program's own
// six (BarLL, BarHL, Barcode, UnitPrintTesmar57, UnitMain, Varnoct).

#include "UnitTable.h"

#include <vector>

constexpr int varnoctUnitCount = 94;

// Test seam: VARNOCT_TEST_FAULT=<unit name> makes allocation fail inside that
// own unit's start-up step, the way an exhausted heap would.
std::vector<rtl::UnitEntry> varnoctUnits();

// The program file's resources: the background picture and the icons.
// Test seam: VARNOCT_TEST_PICTURE=<file> puts that file in the picture's place.
void registerVarnoctResources();

void VarnoctFinalization();
