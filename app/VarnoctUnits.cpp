#include "VarnoctUnits.h"

#include "AdoClasses.h"
#include "BackgroundPicture.h"
#include "FormMainLayout.h"
#include "Icons.h"
#include "Layout.h"
#include "PlatformUnits.h"
#include "TObject.h"
#include "UnitMain.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#ifdef VARNOCT_HAVE_BARCODE
#include "BarcodeUnits.h"
#endif
#ifdef VARNOCT_HAVE_REPORT
#include "UnitPrintTesmar57.h"
#endif

namespace {

#ifndef VARNOCT_HAVE_BARCODE
// Until the barcode tables are built here, their units keep their counters and do no work.
rtl::UnitStartCounter barLL, barHL, barcode;
void BarLLInitialization() { barLL.enter(); }
void BarLLFinalization() { barLL.leave(); }
void BarHLInitialization() { barHL.enter(); }
void BarHLFinalization() { barHL.leave(); }
void BarcodeInitialization() { barcode.enter(); }
void BarcodeFinalization() { barcode.leave(); }
#endif
#ifndef VARNOCT_HAVE_REPORT
rtl::UnitStartCounter printForm;
void UnitPrintTesmar57Initialization() { printForm.enter(); }
void UnitPrintTesmar57Finalization() { printForm.leave(); }
#endif

// The fault seam: the chosen unit's start-up step runs with every allocation failing.
void (*faultyStep)() = nullptr;
void startUpWithFailingAllocation()
{
    rtl::TObject::setAllocationFailure([](std::size_t) { return true; });
    try {
        if (faultyStep)
            faultyStep();
        rtl::TObject::Free(new rtl::TObject);  // a step that allocates nothing of its own still meets the failure
    } catch (...) {
        rtl::TObject::setAllocationFailure(nullptr);
        throw;
    }
    rtl::TObject::setAllocationFailure(nullptr);
}

}  // namespace

void VarnoctFinalization() {}

std::vector<rtl::UnitEntry> varnoctUnits()
{
    std::vector<rtl::UnitEntry> units = vcl::platformUnits();
    // The data classes live outside the class library; their unit makes them
    // known to layouts before the main window's is read.
    vcl::setUnitSteps(units, "ADO: connections, commands and datasets", ado::registerAdoClasses, nullptr);
    units.push_back({"BarLL", BarLLInitialization, BarLLFinalization});
    units.push_back({"BarHL", BarHLInitialization, BarHLFinalization});
    units.push_back({"Barcode", BarcodeInitialization, BarcodeFinalization});
    units.push_back({"UnitPrintTesmar57", UnitPrintTesmar57Initialization, UnitPrintTesmar57Finalization});
    units.push_back({"UnitMain", UnitMainInitialization, UnitMainFinalization});
    units.push_back({"Varnoct", nullptr, VarnoctFinalization});

    if (const char* fault = std::getenv("VARNOCT_TEST_FAULT")) {
        for (int k = vcl::platformUnitCount; k < static_cast<int>(units.size()); ++k)
            if (units[k].name == fault) {
                faultyStep = units[k].initialization;
                units[k].initialization = startUpWithFailingAllocation;
            }
    }
    return units;
}

void registerVarnoctResources()
{
    vcl::registerResource(formMainPictureResource, backgroundPicture());
    vcl::registerResource(formMainIconResource, windowIcon());
    vcl::registerResource("MAINICON", mainIcon());
    if (const char* path = std::getenv("VARNOCT_TEST_PICTURE")) {
        static std::string replacement;
        std::ifstream in(path, std::ios::binary);
        replacement.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        vcl::registerResource(formMainPictureResource,
                              {reinterpret_cast<const std::uint8_t*>(replacement.data()), replacement.size()});
    }
}
