#pragma once
// The component-object set-up that the database layer needs on its thread.
// There is no COM on Linux; what the program relies on is the bookkeeping: a
// thread is initialised in one model, the calls nest, and the database layer
// refuses to work on a thread that nobody initialised.

namespace rtl {

enum class ComModel { ApartmentThreaded, MultiThreaded };

enum class ComResult { Ok, AlreadyInitialized, ChangedMode };

// Initialises the calling thread; every call that does not fail with
// ChangedMode must be matched by one comUninitialize.
ComResult comInitialize(ComModel model);
void comUninitialize();

bool comInitialized();
ComModel comModel();

}  // namespace rtl
