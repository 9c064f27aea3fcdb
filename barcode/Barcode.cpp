// The Barcode unit has no start-up or shutdown work; it keeps its counter so
// that it takes part in the unit order like any other unit.

#include "BarcodeInspection.h"
#include "BarcodeUnits.h"
#include "UnitTable.h"

namespace {
rtl::UnitStartCounter startCounter;
}

void BarcodeInitialization() { startCounter.enter(); }
void BarcodeFinalization() { startCounter.leave(); }

int barcode::detail::barcodeStartCounter() { return startCounter.value(); }
