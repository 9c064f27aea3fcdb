/*
 * Formats fixed moments with many patterns and compares the text, then checks where the separators
 * come from and what the current time looks like. The separators are settings shared by the whole
 * process, so a test that depends on them sets them first.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

using rtl::DateTime;
using rtl::FormatDateTime;

TEST(FormatDateTime, TheReceiptPatternAndItsTokens)
{
    rtl::setTimeSeparator(':');
    rtl::setDateSeparator('/');
    // The fields run from year to millisecond. This moment lies just before the next minute, so
    // any rounding would show as 23:06.
    const DateTime late{2024, 3, 7, 23, 5, 59, 999};
    const DateTime midnight{2024, 12, 31, 0, 0, 30, 0};
    struct Case {
        const char* pattern;
        DateTime when;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd HH:MM", late, "2024-03-07 23:05"},  // seconds are dropped, never carried
        {"yyyy-mm-dd HH:MM", midnight, "2024-12-31 00:00"},
        {"YYYY-MM-DD hh:mm", late, "2024-03-07 23:05"},  // a letter means the same in either case
        {"yy/m/d", late, "24/3/7"},
        {"yyy", late, "2024"},
        {"mmm mmmm", late, "Mar March"},
        {"ddd dddd", late, "Thu Thursday"},
        {"hhh:nn:ss.zzz", late, "23:05:59.999"},
        {"h:m", DateTime{2024, 1, 1, 7, 4, 0, 0}, "7:4"},
        {"hh:nn am/pm", late, "11:05 pm"},
        {"hh:nn AM/PM", midnight, "12:00 AM"},
        {"h a/p", DateTime{2024, 1, 1, 13, 0, 0, 0}, "1 p"},
        {"hh:mm 'mm' \"yy\"", late, "23:05 mm yy"},
        {"mm-hh-mm", late, "03-23-05"},  // m is the month unless an hour token comes before it
        {"hh-yy-mm", late, "23-24-03"},
        {"充值 yyyy", late, "充值 2024"},
    };
    // The pattern is printed on failure, since the cases share this one line.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, c.when), c.text) << c.pattern;
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings)
{
    const DateTime when{2024, 3, 7, 9, 5, 0, 0};
    rtl::setTimeSeparator('.');
    rtl::setDateSeparator('-');
    // A colon in a pattern stands for the time separator and a slash for the date separator, while
    // a dash is plain text.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd HH:MM", when), "2024-03-07 09.05");  // the dashes stay
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd", when), "2024-03-07");
    rtl::refreshFormatSettings();
    EXPECT_EQ(rtl::TimeSeparator(), ':');  // the test runs in the C locale
    rtl::setDateSeparator('/');
}

TEST(FormatDateTime, NowIsOneReadingAndAlwaysSixteenCharactersInTheReceiptPattern)
{
    DateTime now = rtl::Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LT(now.millisecond, 1000);
    // Four digits for the year, four pairs for the rest and four characters between them: 4 + 8 +
    // 4 = 16, since each field is padded with zeros.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd HH:MM", now).size(), 16u);
}
