/*
 * Formats a date and time by a pattern, after checking that every field is in range.
 * FormatDateTime walks the pattern once: quoted text, separators and other non-letters are dealt
 * with singly, then am/pm markers, then runs of one letter in either case. The last letter seen is
 * carried along, since it decides whether m means month or minutes. Names, separators and the ampm
 * texts come from a FormatSettings argument; the shorter overload builds one itself. Now yields
 * values that pass the same range check.
 */
#include "DateTimeFormat.h"

#include "Exception.h"
#include "TimeSeparator.h"

#include <chrono>
#include <ctime>

namespace rtl {

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    // month must be 1 to 12, as it indexes the table directly.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

void checkDateTime(const DateTime& t)
{
    // The order matters: daysInMonth is reached only once the month is known to be 1 to 12. 29
    // February passes for 2000 but not for 1900.
    const bool valid = t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 &&
                       t.day >= 1 && t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 &&
                       t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
                       t.second <= 59 && t.millisecond >= 0 && t.millisecond <= 999;
    if (!valid)
        throw EConvertError("Invalid date or time");
}

// 0 = Sunday. The proleptic Gregorian calendar throughout.
int dayOfWeek(const DateTime& t)
{
    int y = t.year;
    int m = t.month;
    // January and February belong to the previous year here. For 29 February 2024 that means month
    // 14 of 2023: 29 + 39 + 2023 + 505 - 20 + 5 = 2581 leaves 5, which the shift turns into 4, a
    // Thursday.
    if (m < 3) {
        m += 12;
        --y;
    }
    // Zeller's congruence gives 0 = Saturday; shift to 0 = Sunday.
    const int h = (t.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
    return (h + 6) % 7;
}

void appendNumber(std::string& out, int value, int width)
{
    // width is a minimum: 7 at width 2 gives 07, and a longer number is not cut.
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(width - digits.size(), '0');
    out += digits;
}

char upper(char c)
{
    // Only ASCII letters change, whatever the C locale, so bytes of UTF-8 text in a pattern are
    // not taken for letters.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c)
{
    const char u = upper(c);
    return u >= 'A' && u <= 'Z';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper(text[i]) != upper(prefix[i]))
            return false;
    return true;
}

// Length of the am/pm marker that starts text, 0 if none does.
std::size_t markerLength(std::string_view text)
{
    for (std::string_view marker : {"am/pm", "a/p", "ampm"})
        if (startsWithNoCase(text, marker))
            return marker.size();
    return 0;
}

// True when an am/pm marker follows before the next hour letter, quoted text skipped.
bool twelveHourClockFrom(std::string_view pattern, std::size_t from)
{
    for (std::size_t i = from; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            // An unclosed quote makes the rest of the pattern literal text, as in FormatDateTime,
            // so no marker can follow.
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (upper(c) == 'H') {
            return false;
        } else if (upper(c) == 'A' && markerLength(pattern.substr(i)) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

DateTime Now()
{
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Rounding down, not towards zero, keeps the remainder between 0 and 999 even for times before
    // 1970.
    const auto wholeSeconds = floor<seconds>(now);
    const std::time_t seconds = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        throw Exception("The local time cannot be read");
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second stays in its minute rather than spilling into the next.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.millisecond = static_cast<int>((now - wholeSeconds).count());
    return t;
}

std::string FormatDateTime(std::string_view pattern, const DateTime& t,
                           const FormatSettings& settings)
{
    // Comes before any output, because the month and weekday name lookups below rely on fields in
    // range. A bad date throws even when the pattern does not use it.
    checkDateTime(t);
    std::string out;
    char lastLetter = 0;  // the previous letter token, upper case; decides what m means
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            // Without a closing quote everything up to the end of the pattern is copied; the
            // quotes themselves are dropped.
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        if (c == ':') {
            out += settings.timeSeparator;
            ++i;
            continue;
        }
        if (c == '/') {
            out += settings.dateSeparator;
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            out += c;
            ++i;
            continue;
        }

        const char letter = upper(c);
        if (letter == 'A') {
            const std::string_view rest = pattern.substr(i);
            const std::size_t length = markerLength(rest);
            const bool pm = t.hour >= 12;
            // The offset picks the half after the slash: at 13 hours "Am/Pm" gives "Pm" from
            // position 3, at 9 hours "Am" from position 0.
            if (length == 5)  // am/pm: its own letters, in its own case
                out.append(rest.substr(pm ? 3 : 0, 2));
            else if (length == 3)  // a/p
                out += rest[pm ? 2 : 0];
            else if (length == 4)  // ampm
                out += pm ? settings.timePMString : settings.timeAMString;
            else
                out += c;
            // An a that starts no marker is copied alone and steps on by one. Either way it
            // becomes the last letter, so an m after "h am/pm" is the month.
            i += length == 0 ? 1 : length;
            lastLetter = letter;
            continue;
        }

        std::size_t count = 1;
        while (i + count < pattern.size() && upper(pattern[i + count]) == letter)
            ++count;
        // Caps the padding at two digits, so hhh prints like hh.
        const int width = count >= 2 ? 2 : 1;
        // After an hour, m is handled as n. lastLetter still records M, so in "hh:mm mm" the first
        // mm is minutes and the second is the month.
        switch (letter == 'M' && lastLetter == 'H' ? 'N' : letter) {
        case 'Y':
            if (count <= 2)
                appendNumber(out, t.year % 100, 2);
            else
                appendNumber(out, t.year, 4);
            break;
        case 'M':
            if (count <= 2)
                appendNumber(out, t.month, width);
            else
                out += (count == 3 ? settings.shortMonthNames : settings.longMonthNames)[t.month - 1];
            break;
        case 'D':
            if (count <= 2)
                appendNumber(out, t.day, width);
            else
                out += (count == 3 ? settings.shortDayNames : settings.longDayNames)[dayOfWeek(t)];
            break;
        case 'H': {
            int hour = t.hour;
            // Looks only beyond this run, so each hour has its own clock: in "h a/p hh" at 13
            // hours the first gives 1 and the second 13.
            if (twelveHourClockFrom(pattern, i + count)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, width);
            break;
        }
        case 'N':
            appendNumber(out, t.minute, width);
            break;
        case 'S':
            appendNumber(out, t.second, width);
            break;
        default:  // a letter without a meaning of its own
            // The whole run is copied in the case it was typed.
            out.append(pattern.substr(i, count));
            break;
        }
        lastLetter = letter;
        i += count;
    }
    return out;
}

std::string FormatDateTime(std::string_view pattern, const DateTime& dateTime)
{
    FormatSettings settings;
    // Asked for on each call, so a changed separator shows in the next text; the other settings
    // stay as FormatSettings starts them.
    settings.timeSeparator = TimeSeparator();
    return FormatDateTime(pattern, dateTime, settings);
}

}  // namespace rtl
