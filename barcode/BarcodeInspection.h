#pragma once
// Read-only view of the barcode units' private state, for tests only; the
// program itself never reads the tables.

class TBarCode39;
class TBarCode128;
class TBarCodabar;
class TBarPostnet;

namespace barcode::detail {

struct BarLLState {
    int startCounter;
    const TBarCode39* barCode39;
    const TBarCode128* barCode128;
    const TBarCodabar* barCodabar;
    const TBarPostnet* barPostnet;
};

BarLLState barLLState();
int barHLStartCounter();
int barcodeStartCounter();

}  // namespace barcode::detail
