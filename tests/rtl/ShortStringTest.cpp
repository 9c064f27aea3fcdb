/*
 * Checks a string of fixed capacity that keeps its text inside the object: its size, how it cuts
 * text that does not fit, and its search and comparison.
 */
#include "ShortString.h"

#include <gtest/gtest.h>

using rtl::ShortString;

TEST(ShortString, HoldsItsTextInsideWithoutGrowing)
{
    static_assert(sizeof(ShortString<9>) == 10, "one length byte and nine characters");
    ShortString<5> s("11000");
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(s.view(), "11000");
}

TEST(ShortString, AssignAndAppendStopAtTheRoom)
{
    // The capacity is four. "a" plus "bcdef" has room for three more characters and gives "abcd";
    // the rest is dropped without an error.
    struct Case {
        const char* first;
        const char* appended;
        const char* expected;
    } cases[] = {
        {"", "abc", "abc"},
        {"ab", "cd", "abcd"},
        {"abcd", "x", "abcd"},   // full: the append leaves it unchanged
        {"abcdef", "", "abcd"},  // a longer assignment is cut at the room
        {"a", "bcdef", "abcd"},
    };
    for (const auto& c : cases) {
        ShortString<4> s(c.first);
        s.append(c.appended);
        EXPECT_EQ(s.view(), c.expected) << c.first << " + " << c.appended;
    }
}

TEST(ShortString, PositionsAndEquality)
{
    ShortString<10> digits("0123456789");
    // Positions count from zero, and -1 means not found.
    EXPECT_EQ(digits.indexOf('4'), 4);
    EXPECT_EQ(digits.indexOf('a'), -1);
    ShortString<10> copy = digits;
    EXPECT_EQ(copy, digits);
    // A text that is only a prefix of the other must differ, so the length takes part in the
    // comparison.
    copy.assign("012345678");
    EXPECT_FALSE(copy == digits);
}
