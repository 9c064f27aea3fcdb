/*
 * Turns typed values into text and text back into values. Output picks a formatter by the value's
 * kind; input picks a parser by the column type, and text that does not fit ends in an
 * InvalidValueError naming the text and the type. Dates pass through a count of days from
 * 1970-01-01, shifted by 25569 because stored dates count from 1899-12-30. The formatters and
 * parsers for dates, currency, decimals and GUIDs rely on the same sign, scale and byte order, so
 * a change to one side needs the same change to the other.
 */
#include "Value.h"

#include "Error.h"

#include <charconv>
#include <cstdlib>
#include <cctype>
#include <limits>
#include <cmath>
#include <cstdio>

namespace jet {

const char* columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean: return "Boolean";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Long: return "Long Integer";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "DateTime";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "Replication ID";
    case ColumnType::Decimal: return "Decimal";
    }
    return "Unknown";
}

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the year.
    y -= m <= 2;
    // Rounds down for years before 0 as well, so the year within the 400-year era stays in 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March. For 1970-01-01 the year is 1969 and this gives 306; the era part and the
    // day in the era add up to 719468, so the result is 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March: 10 and 11 are January and February, for which the last line adds
    // back the year.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

}  // namespace

std::string formatDateTime(DateTime dt)
{
    double v = dt.days;
    // Must come before the conversion to an integer, which is undefined for NaN, infinity and
    // values out of range.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        return "";
    // Negative values count whole days back from the epoch, with the time of
    // day still forward from that day's midnight.
    double whole = std::trunc(v);
    int64_t day = int64_t(whole);
    // The size of the fraction is the time of day, whatever the sign: -1.25 is day -1 at 06:00,
    // that is 1899-12-29 06:00:00.
    int64_t secs = std::llround(std::fabs(v - whole) * 86400.0);
    // Rounding to seconds can fill the day: 1.999999 gives 86400 seconds and becomes day 2 at
    // 00:00:00.
    if (secs >= 86400) {
        secs -= 86400;
        day += v < 0 ? -1 : 1;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(day - 25569, y, m, d);
    // The layout has room for four year digits without a sign.
    if (y < 0 || y > 9999)
        return "";
    // Exactly the 19 characters of the result with no terminating zero, hence the explicit length
    // at the end.
    char buf[19];
    auto two = [&](int at, int64_t v) {
        buf[at] = char('0' + v / 10);
        buf[at + 1] = char('0' + v % 10);
    };
    two(0, y / 100);
    two(2, y % 100);
    buf[4] = '-';
    two(5, m);
    buf[7] = '-';
    two(8, d);
    buf[10] = ' ';
    two(11, secs / 3600);
    buf[13] = ':';
    two(14, secs / 60 % 60);
    buf[16] = ':';
    two(17, secs % 60);
    return std::string(buf, 19);
}

// Takes its fields unchecked; parseDateTime checks their ranges first. For days before the epoch
// the fraction is subtracted, matching formatDateTime: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
DateTime makeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) + 25569;
    double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
    return DateTime{days >= 0 ? double(days) + frac : double(days) - frac};
}

bool parseDateTime(const std::string& text, DateTime& out)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // Either a date alone, which means midnight, or a date with a full time; hours without minutes
    // or seconds are refused. `out` is left alone on failure.
    if (n != 3 && n != 6)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    out = makeDateTime(y, mo, d, h, mi, s);
    return true;
}

std::string formatCurrency(Currency c)
{
    // Widened before negating, because the smallest int64_t has no positive counterpart. The sign
    // is written separately so that -5 units give "-0.0005".
    unsigned __int128 mag = c.units < 0 ? (unsigned __int128)(-(__int128)c.units) : (unsigned __int128)c.units;
    uint64_t whole = uint64_t(mag / 10000), frac = uint64_t(mag % 10000);
    std::string out = c.units < 0 ? "-" : "";
    out += std::to_string(whole);
    out += '.';
    out += char('0' + frac / 1000);
    out += char('0' + frac / 100 % 10);
    out += char('0' + frac / 10 % 10);
    out += char('0' + frac % 10);
    return out;
}

std::string formatDecimal(const Decimal& dec)
{
    std::string digits;
    unsigned __int128 m = dec.magnitude;
    // Runs at least once, so zero gives "0".
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    if (dec.scale > 0) {
        // Zeros are added until a digit stands before the point: magnitude 5 with scale 3 becomes
        // "0005" and then "0.005".
        while (digits.size() <= dec.scale)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - dec.scale, '.');
    }
    // A zero marked negative is written without a sign.
    if (dec.negative && dec.magnitude != 0)
        digits.insert(digits.begin(), '-');
    return digits;
}

std::string formatGuid(const Guid& g)
{
    const auto& b = g.bytes;
    char buf[64];
    // The first three groups are stored low byte first and so are printed reversed; the last eight
    // bytes are printed in order.
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

std::string formatHex(const Bytes& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 2);
    for (uint8_t c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string formatDouble(double v)
{
    char buf[64];
    // Gives the shortest digits that read back as the same number.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string formatSingle(float v)
{
    char buf[64];
    // Converted as a float, not widened: 0.1f gives "0.1", where a double would show the digits of
    // its rounding error.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Null, empty text and a date outside the printable range all give "", so the result alone does
// not tell them apart.
std::string Value::toText() const
{
    switch (kind_) {
    case Kind::Null: return "";
    case Kind::Boolean: return asBool() ? "1" : "0";
    case Kind::Byte: return std::to_string(asByte());
    case Kind::Integer: return std::to_string(asInteger());
    case Kind::Long: return std::to_string(asLong());
    case Kind::Currency: return formatCurrency(asCurrency());
    case Kind::Single: return formatSingle(asSingle());
    case Kind::Double: return formatDouble(asDouble());
    case Kind::DateTime: return formatDateTime(asDateTime());
    case Kind::Text: return asText();
    case Kind::Binary: return formatHex(asBinary());
    case Kind::Guid: return formatGuid(asGuid());
    case Kind::Decimal: return formatDecimal(asDecimal());
    }
    return "";
}

namespace {

[[noreturn]] void badText(const std::string& text, ColumnType type)
{
    throw InvalidValueError("The text '" + text + "' is no valid " + columnTypeName(type) + " value.");
}

int64_t parseInteger(const std::string& t, ColumnType type, int64_t lo, int64_t hi)
{
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up, so "12x" fails, as does a leading space or plus sign. The
    // range is checked in 64 bits, before callers narrow the result.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi)
        badText(t, type);
    return v;
}

}  // namespace

Value valueFromText(ColumnType type, const std::string& t)
{
    // Handled before the empty check: empty text stays a text value here, while for the other
    // types it means null.
    if (type == ColumnType::Text || type == ColumnType::Memo)
        return Value::text(t);
    if (t.empty())
        return Value::null();
    switch (type) {
    case ColumnType::Boolean:
        if (t == "1" || t == "-1" || t == "true" || t == "True" || t == "TRUE") return Value::boolean(true);
        if (t == "0" || t == "false" || t == "False" || t == "FALSE") return Value::boolean(false);
        badText(t, type);
    case ColumnType::Byte: return Value::byte(uint8_t(parseInteger(t, type, 0, 255)));
    case ColumnType::Integer: return Value::integer(int16_t(parseInteger(t, type, -32768, 32767)));
    case ColumnType::Long:
        return Value::longInt(int32_t(parseInteger(t, type, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max())));
    case ColumnType::Currency: {
        std::size_t dot = t.find('.');
        std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
        bool neg = !whole.empty() && whole[0] == '-';
        // The sign is taken off first, since "-0" would parse as plain 0 and "-0.5" would lose its
        // sign. "-1.5" gives whole 1 and fraction "5000", so 15000 units, then -15000.
        if (neg) whole.erase(0, 1);
        if (frac.size() > 4 || (whole.empty() && frac.empty())) badText(t, type);
        while (frac.size() < 4) frac += '0';
        int64_t w = whole.empty() ? 0 : parseInteger(whole, type, 0, 922337203685477LL);
        int64_t f = parseInteger(frac, type, 0, 9999);
        // In 128 bits the sum cannot overflow before the range check: 922337203685477.5808 is
        // refused, while the same amount with a minus sign just fits.
        __int128 units = __int128(w) * 10000 + f;
        if (neg) units = -units;
        if (units > std::numeric_limits<int64_t>::max() || units < std::numeric_limits<int64_t>::min())
            badText(t, type);
        return Value::currency(Currency{int64_t(units)});
    }
    case ColumnType::Single:
    case ColumnType::Double: {
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // Text left over after the number makes the value invalid.
        if (end != t.c_str() + t.size()) badText(t, type);
        // Past the float range the conversion below would be undefined.
        if (type == ColumnType::Single && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            badText(t, type);
        return type == ColumnType::Single ? Value::single(float(d)) : Value::real(d);
    }
    case ColumnType::DateTime: {
        DateTime dt;
        if (!parseDateTime(t, dt)) badText(t, type);
        return Value::dateTime(dt);
    }
    case ColumnType::Guid: {
        std::string h;
        // Braces and hyphens are skipped wherever they stand; only the 32 hex digits count.
        for (char c : t)
            if (std::isxdigit(static_cast<unsigned char>(c))) h += c;
            else if (c != '{' && c != '}' && c != '-') badText(t, type);
        if (h.size() != 32) badText(t, type);
        uint8_t raw[16];
        for (int i = 0; i < 16; ++i) raw[i] = uint8_t(std::stoi(h.substr(std::size_t(2 * i), 2), nullptr, 16));
        Guid g;
        // The positions in the order formatGuid prints them: the first two digits go to byte 3.
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < 16; ++i) g.bytes[std::size_t(order[i])] = raw[i];
        return Value::guid(g);
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        if (t.size() % 2) badText(t, type);
        Bytes b;
        for (std::size_t i = 0; i < t.size(); i += 2) {
            // Checked before std::stoi, which would accept a sign or a space and fail with an
            // exception of its own.
            if (!std::isxdigit(static_cast<unsigned char>(t[i])) || !std::isxdigit(static_cast<unsigned char>(t[i + 1])))
                badText(t, type);
            b.push_back(uint8_t(std::stoi(t.substr(i, 2), nullptr, 16)));
        }
        return Value::binary(std::move(b));
    }
    case ColumnType::Decimal: {
        Decimal d;
        std::string s = t;
        if (!s.empty() && s[0] == '-') { d.negative = true; s.erase(0, 1); }
        std::size_t dot = s.find('.');
        // The scale is the number of digits after the point, and trailing zeros count: "-12.50"
        // gives scale 2 and magnitude 1250.
        if (dot != std::string::npos) { d.scale = uint8_t(s.size() - dot - 1); s.erase(dot, 1); }
        // The limit of 28 digits also bounds the scale, so the narrowing to uint8_t above loses
        // nothing in text that passes.
        if (s.empty() || s.size() > 28) badText(t, type);
        for (char c : s) {
            if (c < '0' || c > '9') badText(t, type);
            d.magnitude = d.magnitude * 10 + unsigned(c - '0');
        }
        return Value::decimal(d);
    }
    default:
        badText(t, type);
    }
}

}  // namespace jet
