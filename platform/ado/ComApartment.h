#pragma once
// The thread's component-model start, which the application object makes
// before it creates any window. A connection refuses to open before it, so a
// program that builds its database objects too early fails loudly instead of
// depending on an order nobody checked.

namespace ado {

// Nested like the system's own: every start is matched by one stop.
void startComApartment();
void stopComApartment();
bool comApartmentStarted();

}  // namespace ado
