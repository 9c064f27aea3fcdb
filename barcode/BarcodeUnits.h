#pragma once
// Start-up and shutdown steps of the barcode units, for the program's unit
// table (BarLL, BarHL and Barcode, in this order). Only BarLL has work to do:
// its first start-up builds the four symbol tables, which then live until the
// process ends. An exhausted heap there raises rtl::EOutOfMemory, which ends
// start-up.

void BarLLInitialization();
void BarLLFinalization();
void BarHLInitialization();
void BarHLFinalization();
void BarcodeInitialization();
void BarcodeFinalization();
