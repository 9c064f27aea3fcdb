#pragma once
// Date and time as text, by the pattern language the program's handlers are
// written against: runs of pattern letters (either case) stand for the parts of
// a date and time, ':' and '/' for the time and date separators, text in double
// or single quotes is copied as it stands, and every other character is copied.
//
//   y, yy        year, last two digits       yyy, yyyy...  year, four digits
//   m, mm        month, 1-12 / 01-12         mmm, mmmm     short / long month name
//   d, dd        day, 1-31 / 01-31           ddd, dddd     short / long day name
//   h, hh        hour, 0-23 / 00-23 (1-12 / 01-12 when am/pm, a/p or ampm follows)
//   n, nn        minute; m and mm as well when the letter token before them is an hour
//   s, ss        second
//   am/pm, a/p   the marker in the pattern's own case;  ampm: the settings' markers
//
// Nothing is rounded: a part that the pattern leaves out is dropped.

#include <array>
#include <string>
#include <string_view>

namespace rtl {

struct DateTime {
    int year = 1;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The local date and time, read once from the system clock.
DateTime Now();

// Text pieces that the pattern letters draw on; UTF-8.
struct FormatSettings {
    std::string timeSeparator = ":";
    std::string dateSeparator = "/";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

// Throws EConvertError when a part of dateTime lies outside its range.
std::string FormatDateTime(std::string_view pattern, const DateTime& dateTime,
                           const FormatSettings& settings);

// The same with the default settings and the user's time separator.
std::string FormatDateTime(std::string_view pattern, const DateTime& dateTime);

}  // namespace rtl
