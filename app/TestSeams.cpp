/*
 * Reads three environment variables and, for those that are set, installs a message-box observer,
 * wraps one unit's start-up step or replaces the background picture. What a hook needs later
 * outlives applyTestSeams: the observer holds its own copy of the log path, while the wrapped step
 * and the picture's bytes lie in static storage.
 */
#include "TestSeams.h"

#include "Dialogs.h"
#include "FormMainLayout.h"
#include "Layout.h"
#include "PlatformUnits.h"
#include "TObject.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void logBoxesTo(const QString& path)
{
    vcl::setBoxObserver([path](const vcl::BoxReport& r) {
        QFile log(path);
        if (!log.open(QIODevice::Append))
            return;
        static const char* icons[] = {"none", "information", "warning", "error", "question"};
        // One arg call fills all the markers, so a %1 inside a title or text is not taken for a
        // marker. A line break in the text becomes a backslash and an n, which keeps it from
        // splitting the record.
        QString line = QStringLiteral("title=%1\ticon=%2\tbuttons=%3\tmodal=%4\ttext=%5\n")
                           .arg(r.spec.title, icons[static_cast<int>(r.spec.icon)], r.spec.buttons.join('|'),
                                r.modal ? "1" : "0", QString(r.spec.text).replace('\n', "\\n"));
        log.write(line.toUtf8());
    });
}

// The chosen unit's start-up step runs with every allocation failing.
void (*faultyStep)() = nullptr;
void startUpWithFailingAllocation()
{
    rtl::TObject::setAllocationFailure([](std::size_t) { return true; });
    try {
        if (faultyStep)
            faultyStep();
        rtl::TObject::Free(new rtl::TObject);  // a step that allocates nothing of its own still meets the failure
    } catch (...) {
        // Lifted before the rethrow, so that whoever handles the exception can allocate again.
        rtl::TObject::setAllocationFailure(nullptr);
        throw;
    }
    rtl::TObject::setAllocationFailure(nullptr);
}

void failStartUpOf(std::vector<rtl::UnitEntry>& units, const std::string& name)
{
    // The search skips the platform's 88 units, so UnitMain is found at index 92; an unknown name
    // changes nothing.
    for (int k = vcl::platformUnitCount; k < static_cast<int>(units.size()); ++k)
        if (units[k].name == name) {
            // Saved before the entry is overwritten; otherwise the wrapper would call itself
            // without end.
            faultyStep = units[k].initialization;
            units[k].initialization = startUpWithFailingAllocation;
        }
}

void replacePicture(const char* path)
{
    static std::string replacement;
    std::ifstream in(path, std::ios::binary);
    replacement.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    vcl::registerResource(formMainPictureResource,
                          {reinterpret_cast<const std::uint8_t*>(replacement.data()), replacement.size()});
}

}  // namespace

void applyTestSeams(std::vector<rtl::UnitEntry>& units)
{
    QString boxLog = qEnvironmentVariable("VARNOCT_TEST_BOX_LOG");
    if (!boxLog.isEmpty())
        logBoxesTo(boxLog);
    if (const char* unit = std::getenv("VARNOCT_TEST_FAULT"))
        failStartUpOf(units, unit);
    if (const char* path = std::getenv("VARNOCT_TEST_PICTURE"))
        replacePicture(path);
}
