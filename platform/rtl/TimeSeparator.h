#pragma once
// The user's time separator: the one character that their locale's time format
// (LC_TIME) puts between the hours and the minutes, in UTF-8. It is a colon when
// the locale cannot be read, when what stands there is not exactly one character,
// or when that character is a letter or digit rather than punctuation (as the
// hour sign of "%H时%M分" is: a unit, not a separator).

#include <string>

namespace rtl {

// The separator as last read; the first call reads it.
std::string TimeSeparator();

// Reads the separator again from the environment's locale (LC_ALL, LC_TIME,
// LANG), keeps it for TimeSeparator() and returns it. Call it when the user's
// regional settings change.
std::string ReadTimeSeparator();

// The separator of one named locale, e.g. "fi_FI.UTF-8"; a colon when that
// locale is not installed.
std::string TimeSeparatorOfLocale(const std::string& localeName);

}  // namespace rtl
