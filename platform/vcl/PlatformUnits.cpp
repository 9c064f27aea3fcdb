/*
 * Lists the platform's units with their start and stop steps and hands that table out as a vector
 * the caller can change and extend. The table's steps run through counters in static storage, so
 * all vectors made here share them. Some steps fill registries at once, while the two COM steps
 * only queue a procedure for later. installSystemBoxes() stands apart from the units and shows
 * run-time errors even when no toolkit application exists.
 */
#include "PlatformUnits.h"

#include "Com.h"
#include "Dialogs.h"
#include "FlatControls.h"
#include "Fonts.h"
#include "Graphics.h"
#include "Layout.h"
#include "Program.h"
#include "StdCtrls.h"
#include "TApplication.h"

#include <QApplication>

#include <cstdlib>
#include <iterator>

namespace vcl {

namespace {

// Unit calls its Stop without testing it for null, so a unit with nothing to undo passes this
// function instead of a null pointer.
void noWork() {}

// A unit with its start counter: the work runs on the first start-up call and
// when shutdown brings the counter back to 0.
template <void (*Start)(), void (*Stop)()>
struct Unit {
    // One counter exists for each pair of Start and Stop functions. Two table entries with the
    // same pair would share it, and the second would find the count already raised and skip its
    // work.
    static inline rtl::UnitStartCounter counter;
    static void up()
    {
        if (counter.enter())
            Start();
    }
    static void down()
    {
        if (counter.leave())
            Stop();
    }
};

template <void (*Start)(), void (*Stop)()>
constexpr rtl::UnitDeclaration unit(const char* name)
{
    return {name, &Unit<Start, Stop>::up, &Unit<Start, Stop>::down};
}

// Null steps keep an entry's place in the order; setUnitSteps() can give it work later.
constexpr rtl::UnitDeclaration plain(const char* name) { return {name, nullptr, nullptr}; }

void startClasses() { registerStandardClasses(); }

void startBitmaps() { registerBitmapFormats(); }

// stopJpeg() removes the format by the same name, so the two strings must change together.
void startJpeg() { registerPictureFormat("JPEG", std::string("\xFF\xD8", 2), decodeJpeg); }
void stopJpeg() { unregisterPictureFormat("JPEG"); }

// Each of the two COM-using units initialises COM for the main thread once and undoes its own initialisation.
template <int Which>
struct ComUser {
    // Each value of Which has its own flag, so one unit's stop cannot undo the other's
    // initialisation.
    static inline bool initialised = false;
    static void start()
    {
        // Starting the unit only queues the work; if the queued procedure never runs, the flag
        // stays false and stop() leaves COM alone.
        rtl::addInitProc([] {
            // ChangedMode means the thread already uses COM in another mode and this call took no
            // hold on it, so there is nothing to undo. Any other result is matched by a
            // comUninitialize() in stop().
            initialised = rtl::comInitialize(rtl::ComModel::ApartmentThreaded) != rtl::ComResult::ChangedMode;
        });
    }
    static void stop()
    {
        if (initialised)
            rtl::comUninitialize();
        initialised = false;
    }
};

}  // namespace

// Each string is the class name a layout node gives, stored with a factory that makes the
// component for an owner. A node built by layout::component() carries its own factory instead.
void registerStandardClasses()
{
    registerClass<TLabel>("TLabel");
    registerClass<TEdit>("TEdit");
    registerClass<TBitBtn>("TBitBtn");
    registerClass<TImage>("TImage");
    registerClass<TBevel>("TBevel");
    registerClass<TTimer>("TTimer");
    registerClass<TDataSource>("TDataSource");
    registerClass<TDBGrid>("TDBGrid");
    registerClass<TFlatEdit>("TFlatEdit");
    registerClass<TFlatComboBox>("TFlatComboBox");
    registerClass<TFlatPanel>("TFlatPanel");
    registerClass<TFlatSpeedButton>("TFlatSpeedButton");
}

void installSystemBoxes()
{
    rtl::setSystemBox([](const std::string& title, const std::string& text, rtl::BoxIcon icon) {
        BoxSpec spec;
        spec.title = QString::fromStdString(title);
        spec.text = QString::fromStdString(text);
        // The box shows the error icon whatever icon was asked for; the request only decides
        // whether the box is task-modal, as Stop makes it.
        spec.icon = BoxIcon::Error;
        spec.buttons = {QStringLiteral("OK")};
        spec.taskModal = icon == rtl::BoxIcon::Stop;
        if (QCoreApplication::instance()) {
            showMessageBox(spec);
            return;
        }
        // After shutdown the toolkit is gone; a run-time error still gets its box.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
            // With none of the three variables set, Qt has no display to open and constructing a
            // QApplication would end the process, so the message goes to standard error.
            std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
            return;
        }
        // QApplication keeps references to argc and argv, so they are declared before it and
        // outlive it.
        int argc = 1;
        char name[] = "Varnoct";
        char* argv[] = {name, nullptr};
        installFontSubstitutes();
        QApplication toolkit(argc, argv);
        showMessageBox(spec);
    });
}

// Matches the full name exactly and replaces both steps, so passing null for one removes a step
// the entry had. The new functions are stored as given, without the counter that unit() adds.
void setUnitSteps(std::vector<rtl::UnitEntry>& units, const std::string& name, void (*initialization)(),
                  void (*finalization)())
{
    for (auto& unit : units)
        if (unit.name == name) {
            unit.initialization = initialization;
            unit.finalization = finalization;
            return;
        }
    throw rtl::EInvalidOperation("No unit " + name);
}

namespace {

// The names are also the keys setUnitSteps() searches for, so a renamed entry breaks its callers
// at run time, not at compile time.
constexpr rtl::UnitDeclaration platformUnitTable[] = {
    // run-time library
    plain("runtime: memory manager"),
    plain("runtime: thread-local storage"),
    plain("runtime: module and exit procedures"),
    plain("runtime: variants"),
    plain("runtime: character types"),
    plain("runtime: operating-system calls"),
    plain("runtime: multi-byte text"),
    unit<rtl::startExceptionReporting, rtl::stopExceptionReporting>("runtime: exceptions and their reporting"),
    plain("runtime: date and time formats"),
    plain("runtime: type information"),
    plain("runtime: file names and folders"),
    plain("runtime: math"),
    // class library
    unit<startClasses, noWork>("classes: components, streams and class registry"),
    plain("classes: lists and collections"),
    plain("classes: resource strings"),
    plain("classes: action lists"),
    plain("classes: help system"),
    plain("classes: multi-monitor support"),
    unit<installFontSubstitutes, noWork>("graphics: fonts and their stand-ins"),
    plain("graphics: pens, brushes and canvases"),
    unit<startBitmaps, noWork>("graphics: bitmaps and metafiles"),
    plain("graphics: icons"),
    plain("graphics: colour palettes"),
    plain("graphics: image lists"),
    plain("graphics: theme services"),
    plain("controls: basic control classes"),
    unit<startControls, stopControls>("controls: application, screen and mouse"),
    plain("controls: drag and drop"),
    plain("controls: docking"),
    plain("controls: hints"),
    plain("controls: standard controls"),
    plain("controls: extended controls (image, bevel, timer, panel)"),
    plain("controls: buttons and bitmap buttons"),
    plain("controls: common controls"),
    plain("controls: menus"),
    plain("controls: forms"),
    plain("controls: message boxes and dialogs"),
    plain("controls: clipboard"),
    plain("controls: printers"),
    plain("controls: tool windows"),
    plain("controls: masks"),
    plain("controls: spin and check lists"),
    plain("controls: grids"),
    plain("controls: combo box extras"),
    plain("controls: scroll boxes"),
    plain("controls: shell links"),
    plain("controls: style hooks"),
    plain("controls: accessibility"),
    plain("controls: touch and gestures"),
    plain("controls: window messages"),
    // data access
    plain("data: field types and conversions"),
    plain("data: datasets and fields"),
    unit<ComUser<1>::start, ComUser<1>::stop>("data: desktop database (COM initialisation)"),
    plain("data: common constants"),
    plain("data: data-aware controls"),
    plain("data: data-aware grid"),
    plain("data: lookup lists"),
    plain("data: field links"),
    plain("data: binary-coded decimals"),
    plain("data: time stamps"),
    // flat-style controls
    plain("flat controls: colour utilities"),
    plain("flat controls: hue, saturation and lightness"),
    plain("flat controls: flat edit"),
    plain("flat controls: flat combo box"),
    plain("flat controls: flat panel"),
    plain("flat controls: flat speed button"),
    plain("flat controls: shared painting"),
    plain("flat controls: registration"),
    // JPEG reader
    unit<startJpeg, stopJpeg>("pictures: JPEG reader (libjpeg)"),
    plain("pictures: JPEG constants"),
    // COM and ADO
    plain("COM: constants and types"),
    plain("COM: OLE interfaces"),
    plain("COM: active objects"),
    unit<ComUser<2>::start, ComUser<2>::stop>("COM: server support (COM initialisation)"),
    plain("ADO: interfaces"),
    plain("ADO: constants"),
    plain("ADO: connections, commands and datasets"),
    plain("ADO: connection string editor"),
    // report pack
    plain("reports: printer access"),
    plain("reports: report engine"),
    plain("reports: bands and labels"),
    plain("reports: expressions"),
    plain("reports: preview window"),
    plain("reports: progress window"),
    plain("reports: export filters"),
    plain("reports: page set-up"),
    plain("reports: data-aware labels"),
    plain("reports: registration"),
};

}  // namespace

// Adding or removing an entry means changing platformUnitCount too. With 88 entries here, a
// program's first own unit has index 88, which makes it the 89th.
static_assert(std::size(platformUnitTable) == platformUnitCount,
              "a program's own units take the entries after the platform's, from 89 on");

std::vector<rtl::UnitEntry> platformUnits()
{
    std::vector<rtl::UnitEntry> units;
    units.reserve(std::size(platformUnitTable));
    for (const rtl::UnitDeclaration& declared : platformUnitTable)
        units.push_back(declared.entry());
    return units;
}

}  // namespace vcl
