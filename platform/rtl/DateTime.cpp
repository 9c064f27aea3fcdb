/*
 * Reads the local clock and turns a date and time into text by walking a pattern from left to
 * right. FormatDateTime takes quoted text and AM/PM markers first, then one run of equal letters
 * at a time, and remembers the last letter run because it decides whether m means month or
 * minutes. The separators live in one shared settings object, which is filled from the user's
 * locale on first use and changed afterwards by the setters or a refresh.
 */
#include "DateTime.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace rtl {

namespace {

struct FormatSettings {
    char time = ':';
    char date = '/';
    bool read = false;
};

FormatSettings& settings()
{
    static FormatSettings s;
    if (!s.read) {
        // Set before the call, because refreshFormatSettings comes back through settings(); with
        // the flag still false the two would call each other without end.
        s.read = true;
        refreshFormatSettings();
    }
    return s;
}

// The separator that follows the first conversion of a strftime-style format, if it is one character.
char separatorOf(const char* format, char fallback)
{
    if (!format)
        return fallback;
    std::string_view f(format);
    auto percent = f.find('%');
    if (percent == std::string_view::npos || percent + 2 >= f.size())
        return fallback;
    // Skips the percent sign and its conversion letter, then measures the text up to the next
    // percent sign. "%d.%m.%Y" gives the dot at index 2, while "%T" has nothing after its
    // conversion and has already returned the fallback.
    std::size_t start = percent + 2, end = start;
    while (end < f.size() && f[end] != '%')
        ++end;
    if (end - start != 1 || std::isalnum(static_cast<unsigned char>(f[start])))
        return fallback;
    return f[start];
}

const char* const shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const longMonths[] = {"January", "February", "March", "April", "May", "June",
                                  "July", "August", "September", "October", "November", "December"};
const char* const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string number(int value, int digits)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

// Only text is folded to lower case, so word must be given in lower case. at must not exceed the
// length of text, since the subtraction is unsigned.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// Whether an AM/PM marker follows before the next hour letter (outside quotes).
bool twelveHourClockFollows(std::string_view p, std::size_t from)
{
    // Holds the quote character while inside quoted text, so an h or a marker in there does not
    // count, and a quote of the other kind does not end it.
    char quote = 0;
    for (std::size_t i = from; i < p.size(); ++i) {
        char c = p[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (std::tolower(static_cast<unsigned char>(c)) == 'h')
            return false;
        if (startsWithNoCase(p, i, "am/pm") || startsWithNoCase(p, i, "a/p") || startsWithNoCase(p, i, "ampm"))
            return true;
    }
    return false;
}

}  // namespace

int DateTime::dayOfWeek() const
{
    // Zeller-style count from a known Sunday, valid for the proleptic Gregorian calendar.
    int y = year, m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        m += 12;
        --y;
    }
    int k = y % 100, j = y / 100;
    // For 15 March 2024 the sum is 15 + 10 + 24 + 6 + 5 + 100 = 160, which leaves 6, a Friday; the
    // next line turns that into 5, counted from Sunday. Adding 5 * j is the same modulo 7 as
    // subtracting 2 * j, without a negative term.
    int h = (day + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
    return (h + 6) % 7;
}

DateTime Now()
{
    // Seconds and milliseconds both come from this one reading, so they cannot fall on different
    // sides of a second's end.
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

std::string FormatDateTime(std::string_view p, const DateTime& t)
{
    std::string out;
    char lastToken = 0;  // the previous letter token, lower case
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '"' || c == '\'') {
            std::size_t end = p.find(c, i + 1);
            // An unclosed quote runs to the end of the pattern, and the rest is copied as text.
            if (end == std::string_view::npos)
                end = p.size();
            out.append(p.substr(i + 1, end - i - 1));
            i = end < p.size() ? end + 1 : end;
            continue;
        }
        // Markers must be caught before the letter runs, where their letters would be taken as a
        // plain a, a month and so on. They leave lastToken alone, so the m in "h am/pm m" still
        // means minutes.
        if (startsWithNoCase(p, i, "am/pm")) {
            out += t.hour < 12 ? "am" : "pm";
            if (std::isupper(static_cast<unsigned char>(c)))
                out = out.substr(0, out.size() - 2) + (t.hour < 12 ? "AM" : "PM");
            i += 5;
            continue;
        }
        if (startsWithNoCase(p, i, "a/p")) {
            out += std::isupper(static_cast<unsigned char>(c)) ? (t.hour < 12 ? 'A' : 'P') : (t.hour < 12 ? 'a' : 'p');
            i += 3;
            continue;
        }
        if (startsWithNoCase(p, i, "ampm")) {
            out += t.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Other characters keep a run of 1, so two colons in a row give two separators.
        std::size_t run = 1;
        if (std::isalpha(static_cast<unsigned char>(c)))
            while (i + run < p.size() && std::tolower(static_cast<unsigned char>(p[i + run])) == letter)
                ++run;
        const int count = static_cast<int>(run);
        switch (letter) {
        case 'y':
            out += count <= 2 ? number(t.year % 100, 2) : number(t.year, 4);
            break;
        case 'm':
            // In "hh:mm" the colon leaves lastToken at h, so mm is minutes; in "hh:nn mm" the n
            // came between, so mm is the month.
            if (lastToken == 'h')
                out += number(t.minute, count == 1 ? 1 : 2);
            else if (count <= 2)
                out += number(t.month, count);
            else
                out += (count == 3 ? shortMonths : longMonths)[(t.month - 1) % 12];
            break;
        case 'd':
            if (count <= 2)
                out += number(t.day, count);
            else
                out += (count == 3 ? shortDays : longDays)[t.dayOfWeek()];
            break;
        case 'h': {
            int hour = t.hour;
            // The search starts after this run, so it does not stop at its own letter. On the
            // 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
            if (twelveHourClockFollows(p, i + run)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += number(hour, count == 1 ? 1 : 2);
            break;
        }
        case 'n':
            out += number(t.minute, count == 1 ? 1 : 2);
            break;
        case 's':
            out += number(t.second, count == 1 ? 1 : 2);
            break;
        case 'z':
            // 7 milliseconds print as 007 for zzz but as 7 for z or zz.
            out += number(t.millisecond, count >= 3 ? 3 : 1);
            break;
        case ':':
            out += TimeSeparator();
            break;
        case '/':
            out += DateSeparator();
            break;
        default:
            out.append(p.substr(i, run));
            break;
        }
        // Letters without a meaning count too: after "hhTmm" has passed the T, mm is read as the
        // month.
        if (std::isalpha(static_cast<unsigned char>(c)))
            lastToken = letter;
        i += run;
    }
    return out;
}

char TimeSeparator() { return settings().time; }
char DateSeparator() { return settings().date; }
// Going through settings() makes the first locale read happen before the assignment, so it cannot
// overwrite the new value later. A refresh does replace it.
void setTimeSeparator(char separator) { settings().time = separator; }
void setDateSeparator(char separator) { settings().date = separator; }

void refreshFormatSettings()
{
    // The regional settings of the user's LC_TIME; C and POSIX give the colon and the slash.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    FormatSettings& s = settings();
    // The defaults go in first, so a locale that cannot be opened gives them and not the values of
    // an earlier read.
    s.time = ':';
    s.date = '/';
    if (locale) {
        s.time = separatorOf(nl_langinfo_l(T_FMT, locale), ':');
        s.date = separatorOf(nl_langinfo_l(D_FMT, locale), '/');
        // The format texts belong to the locale; separatorOf has already reduced each to one
        // character, so nothing points into it any more.
        freelocale(locale);
    }
}

}  // namespace rtl
