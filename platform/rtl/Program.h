#pragma once
// The life of the process around the program's body: unit start-up, the
// top-level failure handler, exit procedures, run-time errors, unit shutdown
// and the exit code.
//
// A failure in a unit's start-up step shuts down the units reached so far,
// which also takes down exception reporting, so it ends as run-time error 217.
// A failure that escapes the body while reporting is up is shown in the
// "Application Error" box and ends the process with exit code 1.

#include "UnitTable.h"

#include <exception>
#include <functional>
#include <string>

namespace rtl {

// The plain system box that run-time errors and the top-level handler use.
// Without one installed, the text goes to standard error.
enum class BoxIcon { Error, Stop };
using SystemBox = std::function<void(const std::string& title, const std::string& text, BoxIcon icon)>;
void setSystemBox(SystemBox box);
void showSystemBox(const std::string& title, const std::string& text, BoxIcon icon);

// Exception reporting of the run-time library: a unit's start-up step turns it
// on, its shutdown step off. While it is off, an escaping failure is run-time error 217.
void startExceptionReporting();
void stopExceptionReporting();
bool exceptionReportingActive();

// The program file as the process knows it (set when the module registers).
void setModuleFileName(const std::string& path);
const std::string& moduleFileName();

// Eight hex digits: the address's offset within the module that holds it.
std::string codeAddressText(const void* address);

// "Runtime error N at XXXXXXXX"
std::string runtimeErrorText(int code, const void* address);

// The top-level box's text: the failure's class, the program file, the address and the message.
std::string topLevelErrorText(const std::string& className, const std::string& module, const void* address,
                              const std::string& message);

int exitCode();
void setExitCode(int code);

// Records a run-time error: it is shown and becomes the exit code when the process ends.
void recordRunError(int code, const void* address);

// Exit procedures run after the body, last registered first.
void addExitProc(std::function<void()> proc);

// Initialisation procedures that units register and the application runs.
void addInitProc(std::function<void()> proc);
void runInitProcs();

// Runs start-up, the body and shutdown; returns the process's exit code.
int runProgram(UnitTable& units, const std::function<void()>& body);

// Forgets recorded errors, exit code and procedures (tests run the sequence more than once).
void resetProgramState();

}  // namespace rtl
