#pragma once
// Every call from the toolkit into a handler of the program passes through
// guarded(): an exception that a handler throws is handed to the registered
// exception handler (the application's) and never unwinds through Qt.

#include <exception>
#include <functional>

namespace vcl {

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// The application installs its HandleException here.
void setExceptionHandler(ExceptionHandler handler);

// Runs fn; a thrown exception goes to the handler. Returns false when one was thrown.
bool guarded(const std::function<void()>& fn);

}  // namespace vcl
