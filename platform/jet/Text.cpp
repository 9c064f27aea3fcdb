/*
 * Converts text between UTF-8, UTF-16 and the stored byte forms, and compares names without regard
 * to case. Malformed input raises no error: the conversions to and from UTF-8 put U+FFFD in its
 * place and go on. Both routes to UTF-8 join surrogate halves themselves and hand whole code
 * points to one shared encoder. Name comparison goes through UTF-16 so that folding can work on
 * one unit at a time.
 */
#include "Text.h"

#include "Format.h"

namespace jet {

namespace {
// Surrogate halves are not checked here, so callers must have joined or replaced them. U+20AC
// takes the three-byte branch and gives E2 82 AC.
inline void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xc0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(char(0xe0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    }
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // Enough for the whole result: four bytes give at most two units, and a bad byte gives one.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        uint32_t c = uint8_t(s[i]);
        int extra = 0;
        if (c < 0x80) extra = 0;
        else if ((c & 0xe0) == 0xc0) { c &= 0x1f; extra = 1; }
        else if ((c & 0xf0) == 0xe0) { c &= 0x0f; extra = 2; }
        else if ((c & 0xf8) == 0xf0) { c &= 0x07; extra = 3; }
        else { out.push_back(0xfffd); ++i; continue; }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (uint8_t(s[i + k]) & 0xc0) != 0x80) { bad = true; break; }
            c = (c << 6) | (uint8_t(s[i + k]) & 0x3f);
        }
        // Only the lead byte is skipped, so the bytes after it are read afresh: E2 41 gives U+FFFD
        // and then 'A'.
        if (bad) { out.push_back(0xfffd); ++i; continue; }
        i += extra + 1;
        // U+1F600 leaves F600 after the subtraction, which splits into D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xd800 + (c >> 10)));
            out.push_back(char16_t(0xdc00 + (c & 0x3ff)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            // A half without its partner has no valid UTF-8 form.
            c = 0xfffd;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromBytes(std::span<const uint8_t> b)
{
    std::u16string out;
    out.reserve(b.size() / 2);
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        out.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return out;
}

Bytes utf16Bytes(std::u16string_view s)
{
    Bytes out;
    out.reserve(s.size() * 2);
    for (char16_t c : s) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

std::string decodeStoredTextUtf8(std::span<const uint8_t> b)
{
    std::string out;
    bool compressedForm = b.size() >= 2 && b[0] == format::kCompressedText0 && b[1] == format::kCompressedText1;
    if (compressedForm) {
        out.reserve(b.size());
        // A value starts in one-byte mode right after the marker. A zero byte switches the mode
        // wherever a character could start, so a two-byte character with a zero low byte cannot
        // occur in a run.
        bool compressed = true;
        std::size_t i = 2;
        while (i < b.size()) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                // ASCII is the same in UTF-8 and is copied as a run. A byte from 80 up is a code
                // point of its own and becomes two bytes.
                std::size_t j = i;
                while (j < b.size() && b[j] != 0 && b[j] < 0x80)
                    ++j;
                if (j > i) {
                    out.append(reinterpret_cast<const char*>(b.data() + i), j - i);
                    i = j;
                } else {
                    appendUtf8(out, b[i]);
                    ++i;
                }
            } else {
                if (i + 1 >= b.size())
                    break;
                uint32_t c = uint32_t(b[i] | (b[i + 1] << 8));
                i += 2;
                // A zero here is a mode switch, not the low byte of a second half.
                if (c >= 0xd800 && c < 0xdc00 && i + 1 < b.size() && !(b[i] == 0)) {
                    uint32_t lo = uint32_t(b[i] | (b[i + 1] << 8));
                    if (lo >= 0xdc00 && lo < 0xe000) {
                        c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
                        i += 2;
                    }
                }
                appendUtf8(out, c >= 0xd800 && c < 0xe000 ? 0xfffd : c);
            }
        }
        return out;
    }
    out.reserve(b.size());
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = uint32_t(b[i] | (b[i + 1] << 8));
        if (c >= 0xd800 && c < 0xdc00 && i + 3 < b.size()) {
            uint32_t lo = uint32_t(b[i + 2] | (b[i + 3] << 8));
            if (lo >= 0xdc00 && lo < 0xe000) {
                c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
                // The loop's own step skips the other two bytes.
                i += 2;
            }
        }
        appendUtf8(out, c >= 0xd800 && c < 0xe000 ? 0xfffd : c);
    }
    return out;
}

Bytes encodeStoredText(std::u16string_view s, bool compress)
{
    // One-byte form only when every character fits it; that is what Access writes.
    bool compressible = compress && !s.empty() && s.size() <= 1024;
    // Zero is ruled out because the decoder would take it for a mode switch. One character above
    // FF puts the whole text in the plain form; mixed runs are not written.
    if (compressible)
        for (char16_t c : s)
            if (c == 0 || c > 0xff) { compressible = false; break; }
    if (!compressible)
        return utf16Bytes(s);
    Bytes out;
    out.reserve(s.size() + 2);
    out.push_back(format::kCompressedText0);
    out.push_back(format::kCompressedText1);
    for (char16_t c : s)
        out.push_back(uint8_t(c));
    return out;
}

namespace {
// Folds one unit to one unit, so lengths stay equal. F7 (the division sign) and 3C2 (final sigma)
// are left out because subtracting 32 would not give their capital.
char16_t foldCase(char16_t c)
{
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) return char16_t(c - 32);
    if (c >= 0x3b1 && c <= 0x3c9 && c != 0x3c2) return char16_t(c - 32);  // Greek
    if (c >= 0x430 && c <= 0x44f) return char16_t(c - 32);                 // Cyrillic
    if (c >= 0x450 && c <= 0x45f) return char16_t(c - 80);
    return c;
}
}  // namespace

bool sameName(std::string_view a, std::string_view b)
{
    std::u16string x = utf8ToUtf16(a), y = utf8ToUtf16(b);
    // Lengths can be compared before folding because folding keeps them.
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (foldCase(x[i]) != foldCase(y[i]))
            return false;
    return true;
}

}  // namespace jet
