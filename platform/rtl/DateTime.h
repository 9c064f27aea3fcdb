#pragma once
// Date and time text: one reading of the local clock, and formatting by a
// pattern of letter runs ("yyyy-mm-dd HH:MM").
//
// Pattern rules: a run of one letter (either case) is one token and its length
// is the count. y: year, two digits for a count of 1 or 2, else four. m: month
// (1, 2: number; 3: short name; 4: long name), but minutes when the previous
// letter token was an hour. d: day (1, 2: number; 3, 4: day names). h: hour,
// 24-hour unless AM/PM, A/P or AMPM follows before the next hour letter; n:
// minutes; s: seconds; z: milliseconds (three digits for zzz). ":" is the time
// separator, "/" the date separator; text in quotes is copied as it is; every
// other character is copied unchanged. Seconds never round into the minute.

#include <string>
#include <string_view>

namespace rtl {

struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek() const;  // 0 Sunday .. 6 Saturday
};

// The current local date and time, read once, to the millisecond.
DateTime Now();

std::string FormatDateTime(std::string_view pattern, const DateTime& when);

// The separators of the user's regional settings: read at start and again by
// refreshFormatSettings(). The time separator is a colon when the setting is
// longer than one character or cannot be read.
char TimeSeparator();
char DateSeparator();
void refreshFormatSettings();
void setTimeSeparator(char separator);
void setDateSeparator(char separator);

}  // namespace rtl
