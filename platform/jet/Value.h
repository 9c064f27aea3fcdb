#pragma once
// One column value as the engine hands it out and takes it in. Text is UTF-8.

#include "Bytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace jet {

enum class ColumnType : uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
    Guid = 0x0f,
    Decimal = 0x10,
};

const char* columnTypeName(ColumnType type);

// Currency: a count of ten-thousandths.
struct Currency { int64_t units = 0; bool operator==(const Currency&) const = default; };
// DateTime: days since 1899-12-30; the fraction is the time of day.
struct DateTime { double days = 0; bool operator==(const DateTime&) const = default; };
struct Guid { std::array<uint8_t, 16> bytes{}; bool operator==(const Guid&) const = default; };
// Decimal: a 96-bit magnitude in Jet (up to 28 digits), a sign and a scale.
struct Decimal {
    unsigned __int128 magnitude = 0;
    bool negative = false;
    uint8_t scale = 0;
    bool operator==(const Decimal&) const = default;
};

class Value {
public:
    enum class Kind { Null, Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Binary, Guid, Decimal };

    Value() = default;
    static Value null() { return Value(); }
    static Value boolean(bool v) { return Value(Kind::Boolean, v); }
    static Value byte(uint8_t v) { return Value(Kind::Byte, v); }
    static Value integer(int16_t v) { return Value(Kind::Integer, v); }
    static Value longInt(int32_t v) { return Value(Kind::Long, v); }
    static Value currency(Currency v) { return Value(Kind::Currency, v); }
    static Value single(float v) { return Value(Kind::Single, v); }
    static Value real(double v) { return Value(Kind::Double, v); }
    static Value dateTime(DateTime v) { return Value(Kind::DateTime, v); }
    static Value text(std::string v) { return Value(Kind::Text, std::move(v)); }
    static Value binary(Bytes v) { return Value(Kind::Binary, std::move(v)); }
    static Value guid(Guid v) { return Value(Kind::Guid, v); }
    static Value decimal(Decimal v) { return Value(Kind::Decimal, v); }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool asBool() const { return std::get<bool>(v_); }
    uint8_t asByte() const { return std::get<uint8_t>(v_); }
    int16_t asInteger() const { return std::get<int16_t>(v_); }
    int32_t asLong() const { return std::get<int32_t>(v_); }
    Currency asCurrency() const { return std::get<Currency>(v_); }
    float asSingle() const { return std::get<float>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    DateTime asDateTime() const { return std::get<DateTime>(v_); }
    const std::string& asText() const { return std::get<std::string>(v_); }
    const Bytes& asBinary() const { return std::get<Bytes>(v_); }
    const Guid& asGuid() const { return std::get<Guid>(v_); }
    const Decimal& asDecimal() const { return std::get<Decimal>(v_); }

    // The value as text: integers in decimal, Boolean 1/0, Currency with four
    // decimals, Single/Double in the shortest form that reads back the same,
    // DateTime as YYYY-MM-DD HH:MM:SS, GUID as {...}, binary in hexadecimal,
    // NULL as empty text.
    std::string toText() const;

    bool operator==(const Value&) const = default;

private:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, Currency, float, double, DateTime,
                                 std::string, Bytes, Guid, Decimal>;
    template <class T>
    Value(Kind k, T v) : kind_(k), v_(std::move(v)) {}
    Kind kind_ = Kind::Null;
    Storage v_;
};

std::string formatDateTime(DateTime d);
std::string formatCurrency(Currency c);
std::string formatDecimal(const Decimal& d);
std::string formatGuid(const Guid& g);
std::string formatHex(const Bytes& b);
std::string formatDouble(double v);
std::string formatSingle(float v);
// Reads text in the forms toText() writes (and "true"/"false" for Boolean)
// into a value of the column type; throws InvalidValueError on bad text.
// Empty text is NULL for every type but Text and Memo.
Value valueFromText(ColumnType type, const std::string& text);

// Civil date and time to Jet days, and back (for tests and tools).
DateTime makeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
bool parseDateTime(const std::string& text, DateTime& out);

}  // namespace jet
