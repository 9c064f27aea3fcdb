/*
 * Holds the process-wide run state and drives a program from unit start-up through its body to
 * exit. All functions share one state object: failures are either shown at once or recorded there,
 * and runProgram shows a recorded error after the exit procedures, then shuts the units down and
 * returns the exit code. No lock guards this state.
 */
#include "Program.h"

#include "Exception.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace rtl {

namespace {

struct ProgramState {
    SystemBox box;
    bool reporting = false;
    std::string moduleFile;
    int exitCode = 0;
    int errorCode = 0;
    const void* errorAddress = nullptr;
    bool errorRecorded = false;
    std::vector<std::function<void()>> exitProcs;
    std::vector<std::function<void()>> initProcs;
};

ProgramState& state()
{
    // Built on first use, so it is ready even when called from another file's static initialiser.
    static ProgramState s;
    return s;
}

std::string baseName(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void runExitProcs()
{
    auto& procs = state().exitProcs;
    // Each procedure is removed before it runs, so one that throws is not run again, and one
    // registered by a running procedure is still picked up.
    while (!procs.empty()) {
        auto proc = std::move(procs.back());
        procs.pop_back();
        proc();
    }
}

}  // namespace

void setSystemBox(SystemBox box) { state().box = std::move(box); }

void showSystemBox(const std::string& title, const std::string& text, BoxIcon icon)
{
    if (state().box) {
        state().box(title, text, icon);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void startExceptionReporting() { state().reporting = true; }
void stopExceptionReporting() { state().reporting = false; }
bool exceptionReportingActive() { return state().reporting; }

void setModuleFileName(const std::string& path) { state().moduleFile = path; }
const std::string& moduleFileName() { return state().moduleFile; }

std::string codeAddressText(const void* address)
{
    auto value = reinterpret_cast<std::uintptr_t>(address);
    Dl_info info{};
    // Subtracting the load base keeps the number the same wherever the module is loaded: 0x401234
    // in a module based at 0x400000 gives 00001234. An address in no known module is printed as it
    // is, and null gives 00000000.
    if (address && dladdr(address, &info) && info.dli_fbase)
        value -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    char text[16];
    // Only the low 32 bits are kept, so the text is exactly eight digits.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value & 0xFFFFFFFFu));
    return text;
}

std::string runtimeErrorText(int code, const void* address)
{
    return "Runtime error " + std::to_string(code) + " at " + codeAddressText(address);
}

std::string topLevelErrorText(const std::string& className, const std::string& module, const void* address,
                              const std::string& message)
{
    return "Exception " + className + " in module " + baseName(module) + " at " + codeAddressText(address) +
           ".\n" + message;
}

int exitCode() { return state().exitCode; }
void setExitCode(int code) { state().exitCode = code; }

void recordRunError(int code, const void* address)
{
    state().errorCode = code;
    state().errorAddress = address;
    state().errorRecorded = true;
    // A later setExitCode changes the exit code only; the error box still shows errorCode.
    state().exitCode = code;
}

void addExitProc(std::function<void()> proc) { state().exitProcs.push_back(std::move(proc)); }

void addInitProc(std::function<void()> proc) { state().initProcs.push_back(std::move(proc)); }

void runInitProcs()
{
    // Each unit's procedure runs the one registered before it first, so they run in registration order.
    auto procs = state().initProcs;
    // The loop walks a copy, so a procedure that registers another cannot invalidate it; the new
    // one waits for the next call.
    for (auto& proc : procs)
        proc();
}

int runProgram(UnitTable& units, const std::function<void()>& body)
{
    bool started = false;
    try {
        units.startUp();
        started = true;
        body();
    } catch (...) {
        auto error = std::current_exception();
        auto info = describeException(error);
        // Has to come before the reporting test and the box decision, while the error's details
        // are already held in info.
        if (!started)
            units.shutDown();  // also ends exception reporting
        if (started && exceptionReportingActive()) {
            showSystemBox("Application Error",
                          topLevelErrorText(info.className, moduleFileName(), info.address, info.message),
                          BoxIcon::Stop);
            setExitCode(1);
        } else {
            recordRunError(217, info.address);
        }
    }
    // Halt: exit procedures, the recorded run-time error, then the units' shutdown.
    try {
        runExitProcs();
    } catch (...) {
        // Replaces any error recorded earlier; the exit procedures still in the list are not run.
        recordRunError(217, describeException(std::current_exception()).address);
    }
    if (state().errorRecorded)
        showSystemBox("Error", runtimeErrorText(state().errorCode, state().errorAddress), BoxIcon::Error);
    // Does nothing after a failed start-up, because the earlier call has already brought progress
    // down to 0.
    units.shutDown();
    return exitCode();
}

void resetProgramState()
{
    // The installed box outlives the reset; everything else returns to its initial value.
    auto box = std::move(state().box);
    state() = ProgramState{};
    state().box = std::move(box);
}

}  // namespace rtl
