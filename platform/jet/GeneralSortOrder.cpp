#include "GeneralSortOrder.h"

#include "GeneralSortTable.h"

#include <span>

namespace jet {

namespace {

using sorttable::CharClass;

constexpr uint8_t kEndText = 0x01;
constexpr uint8_t kEndKey = 0x00;
constexpr uint8_t kNoExtra = 0x02;        // an extra-bytes position with nothing to tell
constexpr uint8_t kKanaByte = 0x80;       // the two top bits of each byte of kana flags
constexpr uint8_t kKanaPlain = 0x03;      // a flag that, at the end, is left out
constexpr uint8_t kKanaEnd[] = {0xff, 0x02, 0x80, 0xff, 0x80};
constexpr uint8_t kKanaThenUnprintable = 0xff;
constexpr uint8_t kUnprintableMark = 0x06;

struct CharCode {
    CharClass cls = CharClass::Ignored;
    std::span<const uint8_t> first, second;
    uint8_t flag = 0;
};

// Surrogates have no codes in the table: Access derives them from the code
// unit. A high surrogate's first-pass code is a fixed distance below it; a
// low surrogate's distance shrinks by two at each of the bounds 8, 262, 516
// and 770 within its block of 1024. Both carry the extra byte 3F.
const uint8_t kSurrogateExtra[] = {0x3f};

uint16_t surrogateCode(char16_t c)
{
    if (c < 0xdc00)
        return uint16_t(c - 10238);
    const unsigned within = unsigned(c - 0xdc00) % 1024;
    const unsigned distance = within < 8 ? 9992 : within < 262 ? 9990 : within < 516 ? 9988 : within < 770 ? 9986 : 9984;
    return uint16_t(c - distance);
}

CharCode codeOf(char16_t c, uint8_t (&surrogate)[2])
{
    CharCode code;
    if (c >= 0xd800 && c <= 0xdfff) {
        const uint16_t v = surrogateCode(c);
        surrogate[0] = uint8_t(v >> 8);
        surrogate[1] = uint8_t(v);
        code.cls = CharClass::Accented;
        code.first = surrogate;
        code.second = kSurrogateExtra;
        return code;
    }
    const uint8_t* r = sorttable::kPool + sorttable::kRecordOf[c];
    code.cls = CharClass(r[0]);
    code.first = {r + 2, r[1]};
    r += 2 + r[1];
    code.second = {r + 1, r[0]};
    code.flag = r[1 + r[0]];
    return code;
}

// The extra bytes, by first-pass position. A combining mark before any
// letter opens them with a byte of its own, which positions do not count.
struct ExtraBytes {
    Bytes bytes;
    std::size_t positions = 0;
    std::size_t markPrefix = 0;

    void padTo(std::size_t position)
    {
        if (positions < position) {
            bytes.insert(bytes.end(), position - positions, kNoExtra);
            positions = position;
        }
    }
};

void trimTrailing(Bytes& b, uint8_t low, uint8_t high)
{
    while (!b.empty() && b.back() >= low && b.back() <= high)
        b.pop_back();
}

}  // namespace

void appendGeneralTextKey(Bytes& out, std::u16string_view text, bool ascending)
{
    if (text.size() > kTextKeyLength)
        text = text.substr(0, kTextKeyLength);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);

    const std::size_t from = out.size();
    ExtraBytes extra;
    Bytes unprintable, kana;
    std::size_t position = 0;  // first-pass characters so far
    uint8_t surrogate[2];
    for (char16_t c : text) {
        const CharCode code = codeOf(c, surrogate);
        const std::size_t here = position;
        if (!code.first.empty()) {
            out.insert(out.end(), code.first.begin(), code.first.end());
            ++position;
        }
        switch (code.cls) {
        case CharClass::Ignored:
        case CharClass::Plain:
            break;
        case CharClass::Accented:
        case CharClass::Kana:
            if (!code.second.empty()) {
                extra.padTo(here);
                extra.bytes.insert(extra.bytes.end(), code.second.begin(), code.second.end());
                ++extra.positions;
            }
            if (code.cls == CharClass::Kana)
                kana.push_back(code.flag);
            break;
        case CharClass::Modifier:
            extra.padTo(here);
            if (!extra.bytes.empty()) {
                extra.bytes.back() = uint8_t(extra.bytes.back() + code.second[0]);
            } else {
                extra.bytes.push_back(code.second[0]);
                extra.markPrefix = 1;
            }
            break;
        case CharClass::Unprintable: {
            // Its position counts the extra bytes as they stand, plus the
            // first-pass characters after them, less a mark's opening byte.
            const std::size_t at = extra.bytes.size() + (here - extra.positions) - extra.markPrefix;
            const unsigned mark = unsigned(7 + 4 * at) | 0x8000u;
            unprintable.push_back(uint8_t(mark >> 8));
            unprintable.push_back(uint8_t(mark));
            unprintable.push_back(kUnprintableMark);
            unprintable.insert(unprintable.end(), code.second.begin(), code.second.end());
            break;
        }
        }
    }
    out.push_back(kEndText);

    // Positions with nothing to tell at the end say nothing.
    trimTrailing(extra.bytes, 0x00, kNoExtra);
    out.insert(out.end(), extra.bytes.begin(), extra.bytes.end());
    if (!kana.empty() || !unprintable.empty()) {
        out.push_back(kEndText);
        out.push_back(kEndText);
        if (!kana.empty()) {
            trimTrailing(kana, kKanaPlain, kKanaPlain);
            for (std::size_t i = 0; i < kana.size(); i += 3) {
                uint8_t b = kKanaByte;
                for (std::size_t k = 0; k < 3 && i + k < kana.size(); ++k)
                    b = uint8_t(b | (kana[i + k] << (2 * (2 - k))));
                out.push_back(b);
            }
            out.insert(out.end(), std::begin(kKanaEnd), std::end(kKanaEnd));
            if (!unprintable.empty())
                out.push_back(kKanaThenUnprintable);
        }
        if (!unprintable.empty()) {
            out.push_back(kEndText);
            out.insert(out.end(), unprintable.begin(), unprintable.end());
        }
    }
    if (!ascending) {
        out.push_back(kEndKey);
        for (std::size_t i = from; i < out.size(); ++i)
            out[i] = uint8_t(~out[i]);
    }
    out.push_back(kEndKey);
}

}  // namespace jet
