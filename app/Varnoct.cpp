// The program's entry routine: start the units, bring up the application,
// create the main window, run the message loop, then shut everything down and
// end the process with the exit code the run leaves.

#include "PlatformUnits.h"
#include "Program.h"
#include "TApplication.h"
#include "UnitMain.h"
#include "VarnoctUnits.h"
#ifdef VARNOCT_TEST_SEAMS
#include "TestSeams.h"
#endif

#include <QCoreApplication>

#include <cstdlib>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {
std::string programFile(const char* argv0)
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "Varnoct");
}
const char* argv0 = nullptr;
}  // namespace

[[noreturn]] void VarnoctMain()
{
    // Register the module and the top-level failure handler's boxes.
    rtl::setModuleFileName(programFile(argv0));
    registerVarnoctResources();
    vcl::installSystemBoxes();

    std::vector<rtl::UnitEntry> table = varnoctUnits();
#ifdef VARNOCT_TEST_SEAMS
    applyTestSeams(table);
#endif
    rtl::UnitTable units(std::move(table));
    int code = rtl::runProgram(units, [] {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(FormMain);
        vcl::Application->Run();
    });
    std::exit(code);
}

int main(int argc, char** argv)
{
    argv0 = argc > 0 ? argv[0] : nullptr;
    vcl::setCommandLine(argc, argv);
    VarnoctMain();
}
