#include "TimeSeparator.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>
#include <string_view>

namespace rtl {

namespace {

const std::string colon = ":";

// A locale object of our own, so that reading one never disturbs the process's locale.
class LocaleHandle {
public:
    explicit LocaleHandle(const std::string& name)
        : handle_(newlocale(LC_CTYPE_MASK | LC_TIME_MASK, name.c_str(), locale_t{}))
    {
    }
    ~LocaleHandle()
    {
        if (handle_ != locale_t{})
            freelocale(handle_);
    }
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    explicit operator bool() const { return handle_ != locale_t{}; }
    locale_t get() const { return handle_; }

private:
    locale_t handle_;
};

// Text of the locale's own code set as wide characters; nullopt if it does not decode.
std::optional<std::wstring> decode(const char* text, locale_t locale)
{
    const locale_t previous = uselocale(locale);
    std::wstring wide;
    std::mbstate_t state{};
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    bool ok = true;
    while (i < length) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text + i, length - i, &state);
        if (used == 0 || used > length - i) {  // a bad or cut-off sequence
            ok = false;
            break;
        }
        wide += c;
        i += used;
    }
    uselocale(previous);
    if (!ok)
        return std::nullopt;
    return wide;
}

struct Conversion {
    wchar_t kind = 0;      // the conversion character, e.g. 'H'
    std::size_t end = 0;   // index just past it
};

// Reads the conversion that starts at format[at] == '%': flags, width and an
// E or O modifier may stand between the '%' and its character.
Conversion readConversion(std::wstring_view format, std::size_t at)
{
    std::size_t i = at + 1;
    while (i < format.size() && std::wstring_view(L"_-0^#").find(format[i]) != std::wstring_view::npos)
        ++i;
    while (i < format.size() && format[i] >= L'0' && format[i] <= L'9')
        ++i;
    if (i < format.size() && (format[i] == L'E' || format[i] == L'O'))
        ++i;
    if (i >= format.size())
        return {0, format.size()};
    return {format[i], i + 1};
}

// Writes out the conversions that stand for several others, so that hours and
// minutes show as conversions of their own. %r is the locale's 12-hour format.
std::wstring expandComposites(std::wstring_view format, std::wstring_view twelveHourFormat)
{
    std::wstring out;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != L'%') {
            out += format[i++];
            continue;
        }
        const Conversion c = readConversion(format, i);
        if (c.kind == L'T')
            out += L"%H:%M:%S";
        else if (c.kind == L'R')
            out += L"%H:%M";
        else if (c.kind == L'r' && !twelveHourFormat.empty())
            out += expandComposites(twelveHourFormat, {});
        else
            out += format.substr(i, c.end - i);
        i = c.end;
    }
    return out;
}

bool isHour(wchar_t kind)
{
    return kind == L'H' || kind == L'I' || kind == L'k' || kind == L'l';
}

// The text between the first hour and the minutes that follow it; nullopt when
// another conversion stands between them or no minutes follow.
std::optional<std::wstring> betweenHourAndMinute(std::wstring_view format)
{
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == L'%') {
            const Conversion c = readConversion(format, i);
            i = c.end;
            if (isHour(c.kind))
                break;
        } else {
            ++i;
        }
        if (i == format.size())
            return std::nullopt;
    }
    std::wstring text;
    while (i < format.size()) {
        if (format[i] != L'%') {
            text += format[i++];
            continue;
        }
        const Conversion c = readConversion(format, i);
        if (c.kind == L'M')
            return text;
        if (c.kind != L'%')
            return std::nullopt;
        text += L'%';
        i = c.end;
    }
    return std::nullopt;
}

std::string toUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The locale that LC_TIME follows, by the usual order of the environment.
std::string environmentTimeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

std::mutex cacheMutex;
std::optional<std::string> cached;

}  // namespace

std::string TimeSeparatorOfLocale(const std::string& localeName)
{
    const LocaleHandle locale(localeName);
    if (!locale)
        return colon;
    const auto format = decode(nl_langinfo_l(T_FMT, locale.get()), locale.get());
    const auto twelveHour = decode(nl_langinfo_l(T_FMT_AMPM, locale.get()), locale.get());
    if (!format || !twelveHour)
        return colon;
    const auto separator = betweenHourAndMinute(expandComposites(*format, *twelveHour));
    if (!separator || separator->size() != 1 || !iswpunct_l((*separator)[0], locale.get()))
        return colon;
    return toUtf8(static_cast<char32_t>((*separator)[0]));
}

std::string ReadTimeSeparator()
{
    std::string separator = TimeSeparatorOfLocale(environmentTimeLocale());
    const std::lock_guard lock(cacheMutex);
    cached = separator;
    return separator;
}

std::string TimeSeparator()
{
    {
        const std::lock_guard lock(cacheMutex);
        if (cached)
            return *cached;
    }
    return ReadTimeSeparator();
}

}  // namespace rtl
