#include "VarnoctUnits.h"

#include "AdoClasses.h"
#include "BackgroundPicture.h"
#include "BarcodeUnits.h"
#include "FormMainLayout.h"
#include "Icons.h"
#include "Layout.h"
#include "PlatformUnits.h"
#include "UnitMain.h"
#include "UnitPrintTesmar57.h"

#include <iterator>

namespace {

// The program's own units, in the order they start after the platform's.
constexpr rtl::UnitDeclaration ownUnits[] = {
    {"BarLL", BarLLInitialization, BarLLFinalization},
    {"BarHL", BarHLInitialization, BarHLFinalization},
    {"Barcode", BarcodeInitialization, BarcodeFinalization},
    {"UnitPrintTesmar57", UnitPrintTesmar57Initialization, UnitPrintTesmar57Finalization},
    {"UnitMain", UnitMainInitialization, UnitMainFinalization},
    {"Varnoct", nullptr, VarnoctFinalization},
};
static_assert(vcl::platformUnitCount + std::size(ownUnits) == varnoctUnitCount,
              "the program's six units follow the platform's 88");

}  // namespace

void VarnoctFinalization() {}

std::vector<rtl::UnitEntry> varnoctUnits()
{
    std::vector<rtl::UnitEntry> units = vcl::platformUnits();
    // The data classes live outside the class library; their unit makes them
    // known to layouts before the main window's is read.
    vcl::setUnitSteps(units, "ADO: connections, commands and datasets", ado::registerAdoClasses, nullptr);
    for (const rtl::UnitDeclaration& declared : ownUnits)
        units.push_back(declared.entry());
    return units;
}

void registerVarnoctResources()
{
    vcl::registerResource(formMainPictureResource, backgroundPicture());
    vcl::registerResource(formMainIconResource, windowIcon());
    vcl::registerResource("MAINICON", mainIcon());
}
