#pragma once
// The hooks through which the tests that run the built program steer it from
// its environment. Only a build configured with VARNOCT_TEST_SEAMS=ON links
// them into the program (scripts/test.sh makes such builds); the program that
// is run or installed otherwise reads none of these variables.
//
//   VARNOCT_TEST_BOX_LOG=<file>  each message box, once it is on the screen, is
//                                appended to the file and answered with its
//                                default button
//   VARNOCT_TEST_FAULT=<unit>    allocation fails inside that own unit's
//                                start-up step, the way an exhausted heap would
//   VARNOCT_TEST_PICTURE=<file>  that file stands in the background picture's place

#include "UnitTable.h"

#include <vector>

// For the entry routine, once the resources are registered and before the units start.
void applyTestSeams(std::vector<rtl::UnitEntry>& units);
