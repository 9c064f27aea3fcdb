// Every pattern of the four tables against zint, an independent encoder.
//
// Zint encodes whole symbols, so each check encodes a small symbol whose
// structure is known (start, data, check, stop), reads zint's rows of modules
// and compares each symbol character's bars and spaces with ours.

#include "BarLL.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One row per symbol row, one '1' (dark) or '0' (light) per module.
std::vector<std::string> zintModules(int symbology, std::string_view data)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw std::runtime_error("zint could not create a symbol");
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()));
    if (result >= ZINT_ERROR)
        throw std::runtime_error(std::string("zint refused \"") + std::string(data) + "\": " + symbol->errtxt);
    std::vector<std::string> rows;
    for (int y = 0; y < symbol->rows; ++y) {
        std::string row;
        for (int x = 0; x < symbol->width; ++x)
            row += (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1 ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

std::string zintRow(int symbology, std::string_view data)
{
    auto rows = zintModules(symbology, data);
    if (rows.size() != 1)
        throw std::runtime_error("expected a one-row symbol for \"" + std::string(data) + "\"");
    return rows.front();
}

// Splits a row into its runs of equal modules, bar first, and writes each run
// as '0' for narrow or '1' for wide; the narrow width is the smallest run.
// Zint closes a Codabar row with one light module, which belongs to no element.
std::string wideNarrow(std::string row)
{
    while (!row.empty() && row.back() == '0')
        row.pop_back();
    if (row.empty() || row.front() != '1')
        throw std::runtime_error("a symbol should begin with a bar");
    std::vector<std::size_t> runs;
    for (std::size_t at = 0; at < row.size();) {
        std::size_t end = row.find_first_not_of(row[at], at);
        if (end == std::string::npos)
            end = row.size();
        runs.push_back(end - at);
        at = end;
    }
    std::size_t narrow = runs.front(), wide = 0;
    for (auto r : runs)
        narrow = std::min(narrow, r);
    std::string marks;
    for (auto r : runs) {
        if (r != narrow) {
            if (wide && r != wide)
                throw std::runtime_error("more than two element widths in " + row);
            wide = r;
        }
        marks += r == narrow ? '0' : '1';
    }
    return marks;
}

}  // namespace

TEST(ZintCrossCheck, Code39MatchesForAllFortyFourCharacters)
{
    const TBarCode39 table;
    const std::string_view star = table.SymbolPatterns[43].view();
    for (int i = 0; i < 43; ++i) {
        const char c = table.SymbolChars[i];
        SCOPED_TRACE(std::string("character '") + c + "'");
        // start, gap, the character, gap, stop
        const std::string marks = wideNarrow(zintRow(BARCODE_CODE39, std::string(1, c)));
        ASSERT_EQ(marks.size(), 29u);
        EXPECT_EQ(marks.substr(10, 9), table.SymbolPatterns[i].view());
        EXPECT_EQ(marks.substr(0, 9), star);
        EXPECT_EQ(marks.substr(20, 9), star);
        EXPECT_EQ(marks[9], '0');
        EXPECT_EQ(marks[19], '0');
    }
}

TEST(ZintCrossCheck, Code128MatchesForAllOneHundredAndSevenValues)
{
    const TBarCode128 table;
    constexpr int startA = 103, startB = 104, startC = 105, stop = 106;
    std::array<bool, 107> seen{};

    // Compares each eleven-module character of a symbol with the table entry
    // of the value the standard puts there; the check value is computed here.
    auto expectSymbol = [&](int symbology, const std::string& data, std::vector<int> values) {
        SCOPED_TRACE("data \"" + data + "\"");
        int check = values[0];
        for (std::size_t k = 1; k < values.size(); ++k)
            check += static_cast<int>(k) * values[k];
        values.push_back(check % 103);

        const std::string row = zintRow(symbology, data);
        ASSERT_EQ(row.size(), 11 * values.size() + 13);
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_EQ(row.substr(11 * k, 11), table.SymbolPatterns[values[k]].view()) << "value " << values[k];
            seen[values[k]] = true;
        }
        // The stop character is thirteen modules; the table holds its first eleven.
        const std::string stopModules = row.substr(11 * values.size());
        EXPECT_EQ(stopModules.substr(0, 11), table.SymbolPatterns[stop].view());
        EXPECT_EQ(stopModules.substr(11), "11");
        seen[stop] = true;
    };

    for (int v = 0; v < 96; ++v)  // every code set B character, and as check value 1 to 96
        expectSymbol(BARCODE_CODE128B, std::string(1, static_cast<char>(32 + v)), {startB, v});
    for (int v = 0; v < 96; ++v)  // "~" first makes the check value run through 97 to 102 too
        expectSymbol(BARCODE_CODE128B, std::string("~") + static_cast<char>(32 + v), {startB, 94, v});
    expectSymbol(BARCODE_CODE128, "\x01", {startA, 65});  // a control character starts in code set A
    expectSymbol(BARCODE_CODE128, "00", {startC, 0});     // a digit pair starts in code set C

    for (int v = 0; v < 107; ++v)
        EXPECT_TRUE(seen[v]) << "value " << v << " was not compared";
}

TEST(ZintCrossCheck, CodabarMatchesForAllTwentyCharacters)
{
    const TBarCodabar table;
    const std::string_view startStop = "ABCD";
    std::array<bool, 20> seen{};
    auto pattern = [&](char c) {
        const int position = table.SymbolChars.indexOf(c);
        seen.at(position) = true;
        return table.SymbolPatterns[position].view();
    };
    for (int i = 0; i < 16; ++i) {
        // start, gap, the character, gap, stop; every start/stop letter at both ends
        const std::string data = {startStop[i % 4], table.SymbolChars[i], startStop[(i + 1) % 4]};
        SCOPED_TRACE("data \"" + data + "\"");
        const std::string marks = wideNarrow(zintRow(BARCODE_CODABAR, data));
        ASSERT_EQ(marks.size(), 23u);
        EXPECT_EQ(marks.substr(0, 7), pattern(data[0]));
        EXPECT_EQ(marks.substr(8, 7), pattern(data[1]));
        EXPECT_EQ(marks.substr(16, 7), pattern(data[2]));
        EXPECT_EQ(marks[7], '0');
        EXPECT_EQ(marks[15], '0');
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(seen[i]) << table.SymbolChars[i] << " was not compared";
}

TEST(ZintCrossCheck, PostnetMatchesForAllTenDigits)
{
    const TBarPostnet table;
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE("digit " + std::to_string(d));
        // Zint's first row holds the upper half of the full bars, its last row
        // every bar; bars stand on every other module.
        const auto rows = zintModules(BARCODE_POSTNET, std::to_string(d));
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(rows[0].size(), 23u);  // frame bar, the digit, its check digit, frame bar
        std::string bars;
        for (std::size_t x = 0; x < rows[0].size(); ++x) {
            if (x % 2 == 1) {
                EXPECT_EQ(rows[0][x], '0');
                EXPECT_EQ(rows[1][x], '0');
                continue;
            }
            EXPECT_EQ(rows[1][x], '1');
            bars += rows[0][x];
        }
        const int check = (10 - d) % 10;
        EXPECT_EQ(bars.substr(1, 5), table.SymbolPatterns[d].view());
        EXPECT_EQ(bars.substr(6, 5), table.SymbolPatterns[check].view());
        EXPECT_EQ(bars.front(), '1');
        EXPECT_EQ(bars.back(), '1');
    }
}

TEST(ZintCrossCheck, FacingIdentificationMarksMatch)
{
    const TBarPostnet table;
    const std::string_view marks = "ABC";
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(std::string("FIM ") + marks[m]);
        // one module per bar position, a light module between positions
        const std::string row = zintRow(BARCODE_FIM, std::string(1, marks[m]));
        ASSERT_EQ(row.size(), 17u);
        std::string positions;
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (x % 2 == 1)
                EXPECT_EQ(row[x], '0');
            else
                positions += row[x];
        }
        EXPECT_EQ(positions, table.FimPatterns[m].view());
    }
}
