// The content and shape of the four symbol tables, checked against the
// standards' telling rows and the rules each symbology's patterns obey.

#include "BarLL.h"
#include "TableChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

// Tables come from TObject's own allocation, so they go back through its Free instead of a plain
// delete.
template <class Table>
struct Deleter {
    void operator()(Table* t) const { rtl::TObject::Free(t); }
};
template <class Table>
using Owned = std::unique_ptr<Table, Deleter<Table>>;

// Builds a table the way start-up does, on the heap through TObject's
// allocation, and checks that this is the one allocation it needs.
template <class Table>
Owned<Table> build()
{
    // Only the difference counts, so allocations made earlier in the same process do not disturb
    // the check. The caller owns the table returned.
    const auto before = rtl::TObject::allocationCount();
    Owned<Table> table(new Table);
    EXPECT_EQ(rtl::TObject::allocationCount(), before + 1);
    return table;
}

// The set holds views into the caller's array, not copies, so the array must stay unchanged while
// this runs. An insertion that reports false reveals the duplicate.
template <std::size_t N, std::size_t M>
void expectDistinct(const std::array<rtl::ShortString<N>, M>& patterns)
{
    std::set<std::string_view> seen;
    for (const auto& p : patterns)
        EXPECT_TRUE(seen.insert(p.view()).second) << "pattern " << p.str() << " occurs twice";
}

// What a '1' stands for depends on the table: a wide element in Code 39 and Codabar, a bar module
// in Code 128, a full bar in POSTNET.
int ones(std::string_view pattern) { return static_cast<int>(std::count(pattern.begin(), pattern.end(), '1')); }

// An empty pattern passes too, so callers check the length or the whole pattern as well.
bool binary(std::string_view pattern) { return pattern.find_first_not_of("01") == std::string_view::npos; }

// Two tables built one after the other are equal, lie wholly inside their own
// objects, and writing one leaves the other alone.
template <class Table>
void expectEqualAndSharingNothing()
{
    // Both tables are alive at the same time, so they cannot merely be reusing the same memory.
    auto a = build<Table>();
    auto b = build<Table>();
    EXPECT_TRUE(sameTable(*a, *b));

    // Compares byte addresses: the whole field, from first to last byte, has to lie within the
    // object. A field placed elsewhere and reached by reference would fail.
    auto inside = [](const Table& t, const auto& field) {
        auto* begin = reinterpret_cast<const char*>(&t);
        auto* f = reinterpret_cast<const char*>(&field);
        return f >= begin && f + sizeof(field) <= begin + sizeof(Table);
    };
    EXPECT_TRUE(inside(*a, a->SymbolChars));
    EXPECT_TRUE(inside(*a, a->SymbolPatterns));

    // A full copy of the second table's patterns, taken before the first table is overwritten.
    const auto untouched = b->SymbolPatterns;
    for (auto& p : a->SymbolPatterns)
        p.assign("x");
    a->SymbolChars.assign("x");
    EXPECT_EQ(b->SymbolPatterns, untouched);
    // Comparing with a newly built table also covers the characters of the second one, which the
    // copy above does not hold.
    EXPECT_TRUE(sameTable(*b, Table()));
}

}  // namespace

// ---- Code 39

TEST(Code39Table, HoldsTheFortyFourCharactersInValueOrder)
{
    auto t = build<TBarCode39>();
    EXPECT_EQ(t->SymbolChars, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");
    EXPECT_EQ(t->SymbolChars.length(), 44u);
    // Ten digits and 26 letters fill positions 0 to 35, so '-' is 36, '.' is 37 and the space is
    // 38.
    EXPECT_EQ(t->SymbolChars.indexOf(' '), 38);
    EXPECT_EQ(t->SymbolChars.indexOf('*'), 43);
    // Lower-case letters are not folded to upper case, and the zero byte is not found as if it
    // were a terminator.
    for (char outside : {'a', 'z', '_', '#', '\0'})
        EXPECT_EQ(t->SymbolChars.indexOf(outside), -1) << outside;
}

TEST(Code39Table, TellingRowsAreTheStandardsPatterns)
{
    auto t = build<TBarCode39>();
    struct Row {
        int position;
        char character;
        std::string_view pattern;
    };
    // Samples from each group: digits, letters and signs, with the first and last positions
    // included, so a shift of the table by one place would show.
    for (const Row& row : {Row{0, '0', "000110100"}, Row{1, '1', "100100001"}, Row{10, 'A', "100001001"},
                           Row{35, 'Z', "011010000"}, Row{36, '-', "010000101"}, Row{38, ' ', "011000100"},
                           Row{39, '$', "010101000"}, Row{42, '%', "000101010"}, Row{43, '*', "010010100"}}) {
        EXPECT_EQ(t->SymbolChars[row.position], row.character);
        EXPECT_EQ(t->SymbolPatterns[row.position], row.pattern) << "position " << row.position;
    }
}

TEST(Code39Table, EveryPatternHasNineElementsThreeOfThemWide)
{
    auto t = build<TBarCode39>();
    // In these four characters all three wide elements are spaces; every other character has two
    // wide bars and one wide space.
    const std::string_view allSpacesWide = "$/+%";
    for (std::size_t i = 0; i < 44; ++i) {
        std::string_view p = t->SymbolPatterns[i].view();
        SCOPED_TRACE(std::string("character ") + t->SymbolChars[i]);
        // Fatal, because the loop below reads places 0 to 8.
        ASSERT_EQ(p.size(), 9u);
        EXPECT_TRUE(binary(p));
        EXPECT_EQ(ones(p), 3);
        int wideBars = 0;
        // Bars sit at the even places, spaces at the odd ones. 'A' is 100001001, wide at 0, 5 and
        // 8, which gives two wide bars; '$' is 010101000, wide at 1, 3 and 5, which gives none.
        for (std::size_t place = 0; place < 9; place += 2)
            wideBars += p[place] == '1';
        EXPECT_EQ(wideBars, allSpacesWide.find(t->SymbolChars[i]) != std::string_view::npos ? 0 : 2);
    }
    expectDistinct(t->SymbolPatterns);
}

TEST(Code39Table, FillingAgainChangesNothingAndTwoTablesShareNothing)
{
    auto t = build<TBarCode39>();
    // The table is already filled when it is built, so this is a second filling and must neither
    // append to nor shift the entries.
    t->InitPatterns();
    EXPECT_TRUE(sameTable(*t, TBarCode39()));
    expectEqualAndSharingNothing<TBarCode39>();
}

// ---- Code 128

TEST(Code128Table, ThePositionOfAByteIsItsValue)
{
    auto t = build<TBarCode128>();
    ASSERT_EQ(t->SymbolChars.length(), 107u);
    // The cast is needed where char is signed: from v = 96 on, the byte is 128 or more and would
    // compare as negative.
    for (int v = 0; v < 107; ++v)
        EXPECT_EQ(static_cast<unsigned char>(t->SymbolChars[v]), 32 + v);
}

TEST(Code128Table, TellingRowsAreTheStandardsPatterns)
{
    auto t = build<TBarCode128>();
    struct Row {
        int value;
        std::string_view widths;
        std::string_view pattern;
    };
    // Widths turn into modules by alternating bars and spaces: 212222 becomes 11, 0, 11, 00, 11,
    // 00, which joined is 11011001100.
    for (const Row& row : {Row{0, "212222", "11011001100"}, Row{103, "211412", "11010000100"},
                           Row{104, "211214", "11010010000"}, Row{105, "211232", "11010011100"},
                           Row{106, "233111", "11000111010"}}) {
        EXPECT_EQ(Code128Widths[row.value], row.widths) << "value " << row.value;
        EXPECT_EQ(t->SymbolPatterns[row.value], row.pattern) << "value " << row.value;
    }
}

TEST(Code128Table, EveryPatternIsSixAlternatingRunsOfItsWidths)
{
    auto t = build<TBarCode128>();
    for (int v = 0; v < 107; ++v) {
        SCOPED_TRACE("value " + std::to_string(v));
        std::string_view widths = Code128Widths[v].view();
        ASSERT_EQ(widths.size(), 6u);
        // Digits from 1 to 4 only, so that subtracting '0' below gives a usable run length and no
        // element is empty.
        ASSERT_EQ(widths.find_first_not_of("1234"), std::string_view::npos);

        std::string_view p = t->SymbolPatterns[v].view();
        ASSERT_EQ(p.size(), 11u);
        EXPECT_EQ(p.front(), '1');
        EXPECT_EQ(p.back(), '0');
        // Start of the current run; it moves on by each width in turn.
        std::size_t at = 0;
        for (std::size_t j = 0; j < 6; ++j) {
            // Runs begin with a bar, so even indexes are ones and odd indexes zeros. With six runs
            // the last is a space, which agrees with the front and back checks above.
            const char module = j % 2 == 0 ? '1' : '0';
            const std::size_t run = widths[j] - '0';
            EXPECT_EQ(p.substr(at, run), std::string(run, module)) << "element " << j + 1;
            at += run;
        }
        // The six widths must use up the pattern exactly, as in 2 + 1 + 1 + 4 + 1 + 2 = 11 for
        // value 103.
        EXPECT_EQ(at, 11u);
    }
    expectDistinct(t->SymbolPatterns);
}

TEST(Code128Table, BuildingAgainEmptiesEachEntryFirst)
{
    auto t = build<TBarCode128>();
    // Rebuilding over correct content is the mild case: entries that are full and merely appended
    // to would still pass here.
    t->BuildPatterns();
    EXPECT_TRUE(sameTable(*t, TBarCode128()));

    for (auto& p : t->SymbolPatterns)
        p.assign("00000000000");  // already full: appending alone would change nothing
    // Now every entry holds wrong content of full length, so only a build that empties it first
    // can restore the right pattern.
    t->BuildPatterns();
    EXPECT_TRUE(sameTable(*t, TBarCode128()));
    expectEqualAndSharingNothing<TBarCode128>();
}

// ---- Codabar

TEST(CodabarTable, HoldsTheTwentyCharactersWithStartAndStopLast)
{
    auto t = build<TBarCodabar>();
    EXPECT_EQ(t->SymbolChars, "0123456789-$:/.+ABCD");
    EXPECT_EQ(t->SymbolChars.length(), 20u);
    // The start and stop characters A to D take positions 16 to 19, after ten digits and six
    // signs.
    EXPECT_EQ(t->SymbolChars.indexOf('A'), 16);
    EXPECT_EQ(t->SymbolChars.indexOf('D'), 19);
    // Lower-case a to d are not accepted in place of the capital start and stop characters.
    for (char outside : {'a', 'b', 'c', 'd', 'E', '*', ' '})
        EXPECT_EQ(t->SymbolChars.indexOf(outside), -1) << outside;
}

TEST(CodabarTable, TellingRowsAreTheStandardsPatterns)
{
    auto t = build<TBarCodabar>();
    struct Row {
        char character;
        std::string_view pattern;
    };
    for (const Row& row : {Row{'0', "0000011"}, Row{'-', "0001100"}, Row{':', "1000101"}, Row{'+', "0010101"},
                           Row{'A', "0011010"}, Row{'D', "0001110"}, Row{'$', "0011000"}, Row{'/', "1010001"},
                           Row{'.', "1010100"}, Row{'B', "0101001"}, Row{'C', "0001011"}}) {
        // Goes from character to position to pattern, so the row also fails if characters and
        // patterns are out of step with each other.
        const int position = t->SymbolChars.indexOf(row.character);
        // Fatal, since -1 for a missing character must not be used as an index.
        ASSERT_GE(position, 0) << row.character;
        EXPECT_EQ(t->SymbolPatterns[position], row.pattern) << row.character;
    }
}

TEST(CodabarTable, EveryPatternHasSevenElementsTwoOrThreeWide)
{
    auto t = build<TBarCodabar>();
    for (std::size_t i = 0; i < 20; ++i) {
        std::string_view p = t->SymbolPatterns[i].view();
        SCOPED_TRACE(std::string("character ") + t->SymbolChars[i]);
        ASSERT_EQ(p.size(), 7u);
        EXPECT_TRUE(binary(p));
        // Positions 0 to 11 have two wide elements; from ':' at position 12 onwards there are
        // three, as in 1000101.
        EXPECT_EQ(ones(p), i < 12 ? 2 : 3);  // the digits, "-" and "$" have two
    }
    expectDistinct(t->SymbolPatterns);
}

TEST(CodabarTable, FillingAgainChangesNothingAndTwoTablesShareNothing)
{
    auto t = build<TBarCodabar>();
    t->InitPatterns();
    EXPECT_TRUE(sameTable(*t, TBarCodabar()));
    expectEqualAndSharingNothing<TBarCodabar>();
}

// ---- POSTNET

TEST(PostnetTable, EachDigitIsTheSumOfItsTwoFullBarsWeights)
{
    auto t = build<TBarPostnet>();
    EXPECT_EQ(t->SymbolChars, "0123456789");
    EXPECT_EQ(t->SymbolChars.indexOf('4'), 4);
    EXPECT_EQ(t->SymbolPatterns[4], "01001");
    for (char outside : {'A', ' ', '-'})
        EXPECT_EQ(t->SymbolChars.indexOf(outside), -1) << outside;

    // The weight of each place from left to right. The last place adds nothing but still takes
    // part in the count of two full bars.
    const int weights[5] = {7, 4, 2, 1, 0};
    for (int d = 0; d < 10; ++d) {
        std::string_view p = t->SymbolPatterns[d].view();
        ASSERT_EQ(p.size(), 5u) << d;
        EXPECT_TRUE(binary(p));
        EXPECT_EQ(ones(p), 2) << d;
        int sum = 0;
        // For 9 the pattern 10100 gives 7 + 2. Two different weights add up to at least 1, so zero
        // needs a pattern of its own: 11000, with the sum 7 + 4 = 11.
        for (int place = 0; place < 5; ++place)
            sum += p[place] == '1' ? weights[place] : 0;
        EXPECT_EQ(sum, d == 0 ? 11 : d) << d;
    }
    struct Row {
        int digit;
        std::string_view pattern;
    };
    for (const Row& row : {Row{0, "11000"}, Row{1, "00011"}, Row{4, "01001"}, Row{7, "10001"}, Row{9, "10100"}})
        EXPECT_EQ(t->SymbolPatterns[row.digit], row.pattern) << row.digit;
    expectDistinct(t->SymbolPatterns);
}

TEST(PostnetTable, TheFacingMarksReadTheSameBackwards)
{
    auto t = build<TBarPostnet>();
    struct Row {
        std::string_view pattern;
        int bars;
    };
    // Each mark has nine places. The bar counts differ between the first mark and the other two,
    // so a mix-up there shows in the count as well as in the pattern.
    const Row expected[3] = {{"110010011", 5}, {"101101101", 6}, {"110101011", 6}};  // FIM A, B, C
    for (int m = 0; m < 3; ++m) {
        std::string_view p = t->FimPatterns[m].view();
        EXPECT_EQ(p, expected[m].pattern) << "mark " << m;
        EXPECT_TRUE(binary(p));
        // Compares the pattern with itself read from the end, so the rule is checked apart from
        // the literal values above.
        EXPECT_TRUE(std::equal(p.begin(), p.end(), p.rbegin())) << p;
        EXPECT_EQ(ones(p), expected[m].bars);
    }
}

TEST(PostnetTable, FillingAgainChangesNothingAndTwoTablesShareNothing)
{
    auto t = build<TBarPostnet>();
    t->InitPatterns();
    EXPECT_TRUE(sameTable(*t, TBarPostnet()));
    expectEqualAndSharingNothing<TBarPostnet>();

    // The shared helper overwrites only the symbol characters and patterns, so the facing marks,
    // which only this table has among the four tested, need their own check that writing one table
    // leaves the other alone.
    auto a = build<TBarPostnet>();
    auto b = build<TBarPostnet>();
    const auto untouched = b->FimPatterns;
    for (auto& p : a->FimPatterns)
        p.assign("x");
    EXPECT_EQ(b->FimPatterns, untouched);
}
