/*
 * Compares formatted text with expected strings over a table of instants, patterns and settings,
 * then sweeps the receipt pattern over months, hours and minutes, and feeds in impossible dates
 * and times that must throw. The helpers change one separator in otherwise default settings, so a
 * row shows the effect of that separator alone. The clock test changes process state: it switches
 * TZ, reads the clock between two bracketing readings, and puts TZ back at its end.
 */
#include "DateTimeFormat.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <string>

using rtl::DateTime;
using rtl::FormatDateTime;
using rtl::FormatSettings;

namespace {

FormatSettings withTimeSeparator(const char* separator)
{
    FormatSettings s;
    s.timeSeparator = separator;
    return s;
}

FormatSettings withDateSeparator(const char* separator)
{
    FormatSettings s;
    s.dateSeparator = separator;
    return s;
}

// The two m tokens differ: after yyyy the mm is the month, after HH the MM is the minutes. Letter
// case plays no part, as the YYYY-MM-DD hh:mm row shows.
constexpr const char* receipt = "yyyy-mm-dd HH:MM";

}  // namespace

TEST(FormatDateTime, PatternsOnATableOfInstants)
{
    const FormatSettings plain;
    const FormatSettings fullStop = withTimeSeparator(".");
    const FormatSettings dottedDate = withDateSeparator(".");
    FormatSettings chinese;
    chinese.timeAMString = "上午";
    chinese.timePMString = "下午";
    struct Case {
        // Fields run year, month, day, hour, minute, second, millisecond, so {2026, 3, 7, 9, 5, 4,
        // 0} is 7 March 2026, 09:05:04.
        DateTime at;
        const char* pattern;
        const FormatSettings& settings;
        const char* expected;
    } cases[] = {
        // The receipt's pattern.
        {{2026, 1, 1, 0, 0, 0, 0}, receipt, plain, "2026-01-01 00:00"},        // midnight
        {{2026, 1, 1, 0, 0, 0, 1}, receipt, plain, "2026-01-01 00:00"},
        {{2026, 12, 31, 23, 59, 59, 999}, receipt, plain, "2026-12-31 23:59"},  // never rounded up
        {{2026, 12, 31, 23, 0, 30, 0}, receipt, plain, "2026-12-31 23:00"},     // last hour
        {{2026, 3, 7, 9, 5, 0, 0}, receipt, plain, "2026-03-07 09:05"},         // padded
        {{2026, 12, 18, 12, 0, 0, 0}, receipt, plain, "2026-12-18 12:00"},      // no am/pm: noon stays 12
        {{2026, 12, 18, 13, 7, 0, 0}, receipt, plain, "2026-12-18 13:07"},      // 24-hour clock
        {{2026, 3, 7, 9, 5, 0, 0}, receipt, fullStop, "2026-03-07 09.05"},
        {{2026, 3, 7, 9, 5, 0, 0}, receipt, dottedDate, "2026-03-07 09:05"},    // dashes stay
        {{2026, 3, 7, 9, 5, 0, 0}, "YYYY-MM-DD hh:mm", plain, "2026-03-07 09:05"},
        // m means minutes only right after an hour letter token.
        {{2026, 3, 7, 9, 5, 0, 0}, "mm", plain, "03"},
        {{2026, 3, 7, 9, 5, 0, 0}, "hh mm", plain, "09 05"},
        {{2026, 3, 7, 9, 5, 0, 0}, "hh'h'mm", plain, "09h05"},  // quoted text is no token
        {{2026, 3, 7, 9, 5, 0, 0}, "hh x mm", plain, "09 x 03"},  // x is a letter token
        {{2026, 3, 7, 9, 5, 0, 0}, "hh:nn mm", plain, "09:05 03"},
        {{2026, 3, 7, 9, 5, 4, 0}, "h:m:s", plain, "9:5:4"},
        {{2026, 3, 7, 9, 5, 4, 0}, "hhh:nnn:sss", plain, "09:05:04"},
        // Date parts.
        {{2026, 3, 7, 0, 0, 0, 0}, "m/d/yy", plain, "3/7/26"},
        {{2026, 3, 7, 0, 0, 0, 0}, "dd/mm/yyyy", dottedDate, "07.03.2026"},
        {{2005, 3, 7, 0, 0, 0, 0}, "y yy yyy", plain, "05 05 2005"},
        {{5, 3, 7, 0, 0, 0, 0}, "yyyy", plain, "0005"},
        {{2026, 3, 7, 0, 0, 0, 0}, "mmm mmmm mmmmm", plain, "Mar March March"},
        {{2026, 3, 7, 0, 0, 0, 0}, "ddd dddd", plain, "Sat Saturday"},
        {{2024, 2, 29, 0, 0, 0, 0}, "dddd", plain, "Thursday"},
        {{1, 1, 1, 0, 0, 0, 0}, "dddd", plain, "Monday"},
        // The 12-hour clock and its markers.
        {{2026, 3, 7, 0, 5, 0, 0}, "h:nn AM/PM", plain, "12:05 AM"},
        {{2026, 3, 7, 12, 30, 0, 0}, "h:nn am/pm", plain, "12:30 pm"},
        {{2026, 3, 7, 23, 59, 0, 0}, "hh:nn a/p", plain, "11:59 p"},
        {{2026, 3, 7, 23, 59, 0, 0}, "hh:mm Am/Pm", plain, "11:59 Pm"},
        {{2026, 3, 7, 13, 0, 0, 0}, "h:nn ampm", plain, "1:00 PM"},
        {{2026, 3, 7, 9, 0, 0, 0}, "ampm h", chinese, "上午 9"},
        {{2026, 3, 7, 13, 5, 0, 0}, "h 'AM/PM'", plain, "13 AM/PM"},    // quoted: no marker
        {{2026, 3, 7, 13, 5, 0, 0}, "h:nn h AM/PM", plain, "13:05 1 PM"},  // only the last hour
        {{2026, 3, 7, 13, 5, 0, 0}, "h a", plain, "13 a"},              // a lone a is copied
        // Literals.
        {{2026, 3, 7, 9, 5, 0, 0}, "\"at\" hh:nn", plain, "at 09:05"},
        {{2026, 3, 7, 9, 5, 0, 0}, "hh'x", plain, "09x"},  // an open quote runs to the end
        {{2026, 3, 7, 9, 5, 0, 0}, "hh时nn分 [q]", plain, "09时05分 [q]"},
        {{2026, 3, 7, 9, 5, 0, 0}, "", plain, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, c.at, c.settings), c.expected) << c.pattern;
}

TEST(FormatDateTime, TheReceiptPatternIsAlwaysSixteenCharacters)
{
    const FormatSettings settings;
    for (int month = 1; month <= 12; ++month)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : {0, 9, 10, 59}) {
                // The day, month + 9, runs from 10 to 21 and so exists in each month. With 59
                // seconds and 999 milliseconds, any rounding up would turn 09:59 into 10:00 and
                // fail the checks below.
                const DateTime at{2026, month, month + 9, hour, minute, 59, 999};
                const std::string text = FormatDateTime(receipt, at, settings);
                // The date takes 10 characters, the space is the 11th, and HH:MM fills offsets 11
                // to 15. The length is asserted first because substr throws when its start lies
                // beyond the end of the text.
                ASSERT_EQ(text.size(), 16u) << text;
                EXPECT_EQ(text.substr(13, 1), ":") << text;
                EXPECT_EQ(std::stoi(text.substr(11, 2)), hour) << text;
                EXPECT_EQ(std::stoi(text.substr(14, 2)), minute) << text;
            }
}

TEST(FormatDateTime, RejectsAnImpossibleDateOrTime)
{
    const FormatSettings settings;
    // The receipt pattern prints neither seconds nor milliseconds, yet second 60 and millisecond
    // 1000 must be refused: the whole value has to be checked, not just the printed parts.
    const DateTime bad[] = {
        {2026, 0, 1, 0, 0, 0, 0},   {2026, 13, 1, 0, 0, 0, 0},  {2025, 2, 29, 0, 0, 0, 0},
        {2026, 4, 31, 0, 0, 0, 0},  {2026, 1, 1, 24, 0, 0, 0},  {2026, 1, 1, 0, 60, 0, 0},
        {2026, 1, 1, 0, 0, 60, 0},  {2026, 1, 1, 0, 0, 0, 1000}, {0, 1, 1, 0, 0, 0, 0},
        {2026, 1, 0, 0, 0, 0, 0},   {2026, 1, 1, -1, 0, 0, 0},
    };
    for (const auto& at : bad)
        EXPECT_THROW(FormatDateTime(receipt, at, settings), rtl::EConvertError)
            << at.year << "-" << at.month << "-" << at.day << " " << at.hour << ":" << at.minute
            << ":" << at.second << "." << at.millisecond;
    // A century is a leap year only when it divides by 400, so 2024 and 2000 have a 29 February
    // and 1900 has none.
    EXPECT_NO_THROW(FormatDateTime(receipt, {2024, 2, 29, 0, 0, 0, 0}, settings));
    EXPECT_NO_THROW(FormatDateTime(receipt, {2000, 2, 29, 0, 0, 0, 0}, settings));
    EXPECT_THROW(FormatDateTime(receipt, {1900, 2, 29, 0, 0, 0, 0}, settings), rtl::EConvertError);
}

// Now() is the local time: in a zone eight hours east of UTC its reading is
// UTC plus eight hours, within the second or two the test takes.
TEST(Now, ReadsTheLocalClock)
{
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards previous only
    // tells whether TZ was set at all.
    const std::string saved = previous ? previous : "";
    // In a POSIX TZ string the number is what must be added to local time to reach UTC, so -8 puts
    // local time eight hours ahead.
    setenv("TZ", "CST-8", 1);
    tzset();

    // Read the same clock that Now() reads: time() may come from a coarser
    // clock that still shows the last second when Now() already has the next.
    const auto wallSeconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = wallSeconds();
    const DateTime now = rtl::Now();
    const std::time_t after = wallSeconds();

    bool matched = false;
    // Now() ran between the two readings, so it has to match one of the seconds from before to
    // after, both included; a tick during the test is no failure.
    for (std::time_t t = before; t <= after && !matched; ++t) {
        // Adding 28800 seconds and breaking the result down as UTC gives the expected local
        // reading without going through the zone setting.
        const std::time_t shifted = t + 8 * 3600;
        std::tm utc{};
        gmtime_r(&shifted, &utc);
        // tm_year counts from 1900 and tm_mon from 0, so March 2026 is 126 and 2.
        matched = now.year == utc.tm_year + 1900 && now.month == utc.tm_mon + 1 &&
                  now.day == utc.tm_mday && now.hour == utc.tm_hour && now.minute == utc.tm_min &&
                  now.second == utc.tm_sec;
    }
    EXPECT_TRUE(matched) << FormatDateTime("yyyy-mm-dd hh:nn:ss", now, FormatSettings{});
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);

    // An empty TZ is not the same as none, so a variable that was unset is removed again rather
    // than set to the empty saved string.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
