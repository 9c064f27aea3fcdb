// Making text index keys in the General sort order: 100,000 keys each of
// ASCII names, Chinese names and 255-character mixed texts.
#include "BenchTable.h"
#include "IndexKey.h"

#include <cstdio>
#include <vector>

namespace {

// Encodes one code point below 0x10000 in one to three bytes; there is no four-byte form. U+4E2D
// takes the last branch and becomes E4 B8 AD.
std::string utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xc0 | (c >> 6));
        s += char(0x80 | (c & 0x3f));
    } else {
        s += char(0xe0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    }
    return s;
}

}  // namespace

int main()
{
    jet::Column column;
    column.type = jet::ColumnType::Text;
    column.length = 510;
    column.sortOrder = 1033;
    struct Kind {
        const char* name;
        std::vector<std::string> texts;
    } kinds[] = {{"ASCII name", {}}, {"Chinese name", {}}, {"mixed 255", {}}};
    const char32_t mixedChars[] = {U'\u4e2d', U'-', U'\u00e9', U'\'', U'\u30ab', U'a', U' ', U'7'};
    for (int i = 0; i < jetbench::kRows; ++i) {
        kinds[0].texts.push_back("Customer " + std::to_string(i) + " O'Brien-Smith");
        // The remainder is at most 20899, so the characters stay within U+4E00 to U+9FA3, and the
        // three-byte branch of utf8 serves them all.
        std::string chinese;
        for (int k = 0; k < 8; ++k)
            chinese += utf8(char32_t(0x4e00 + (i * 31 + k * 977) % 20900));
        kinds[1].texts.push_back(chinese);
        // The start shifts by one with each i and wraps after eight, so the first 100 texts
        // already hold all the variants. Later entries copy one of those instead of encoding 255
        // characters again; this set-up is not timed.
        if (i < 100) {
            std::string mixed;
            for (int k = 0; k < 255; ++k)
                mixed += utf8(mixedChars[(i + k) % 8]);
            kinds[2].texts.push_back(mixed);
        } else {
            kinds[2].texts.push_back(kinds[2].texts[std::size_t(i % 100)]);
        }
    }
    for (const auto& kind : kinds) {
        std::size_t bytes = 0;
        auto start = std::chrono::steady_clock::now();
        for (const auto& text : kind.texts) {
            // appendIndexKey adds to the buffer it is given, so a new one for each text makes
            // key.size() the length of this key alone. Its allocation is part of the measured
            // time.
            jet::Bytes key;
            jet::appendIndexKey(key, column, true, jet::Value::text(text));
            bytes += key.size();
        }
        double s = jetbench::secondsSince(start);
        std::printf("%-13s %d keys: %.3f s (%.2f us a key, %.1f bytes a key)\n", kind.name, jetbench::kRows, s,
                    s * 1e6 / jetbench::kRows, double(bytes) / jetbench::kRows);
    }
    return 0;
}
