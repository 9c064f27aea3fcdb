#pragma once
// Every call into the engine goes through engineCall(): the engine's own
// failures come out as the provider's EOleException with the same message,
// which is what the window shows.

#include <QString>

#include "AdoErrors.h"
#include "Error.h"

namespace ado {

template <class Fn>
auto engineCall(Fn&& fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const jet::Error& e) {
        raiseProvider(QString::fromStdString(e.what()));
    }
}

}  // namespace ado
