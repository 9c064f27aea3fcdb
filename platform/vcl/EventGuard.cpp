/*
 * Runs a callback and turns whatever it throws into a call of one process-wide handler; without a
 * handler the exception is dropped.
 */
#include "EventGuard.h"

#include <cstdio>
#include <utility>

namespace vcl {

namespace {
ExceptionHandler& handlerSlot()
{
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

void setExceptionHandler(ExceptionHandler handler) { handlerSlot() = std::move(handler); }

bool guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        auto error = std::current_exception();
        if (handlerSlot()) {
            // The handler may throw too, and that must not escape either.
            try {
                handlerSlot()(error);
            } catch (...) {
                std::fputs("exception handler failed\n", stderr);
            }
        }
        return false;
    }
}

}  // namespace vcl
