#pragma once
// How a database file is opened, and how long another process's lock on it
// is waited for before an operation gives up with "file already in use".

#include <chrono>

namespace jet {

enum class OpenMode { ReadOnly, ReadWrite };

inline constexpr std::chrono::milliseconds kLockWait{3000};

}  // namespace jet
