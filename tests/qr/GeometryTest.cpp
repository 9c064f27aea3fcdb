// Report lengths to device pixels, and captions to printed lines.

#include "QRGeometry.h"

#include <gtest/gtest.h>

using namespace qr;

TEST(Geometry, PositionsFollowResolutionAndPrintingOffset)
{
    struct Case {
        double v, offset;
        int dpi, expected;
    };
    const Case cases[] = {
        {71.17, 0, 203, 57},     // the title's top on a 203 dpi roll printer
        {71.17, 0, 600, 168},
        {71.17, 42, 600, 69},    // measured from the paper's edge on a device with a rim
        {50, 50, 300, 0},        // the margin on a rim as wide as the margin
        {50, 20, 203, 24},       // a 2.0 mm rim
        {55.29, 42.3, 203, 10},  // a rim of 4.23 mm, not taken to whole tenths
        {20, 42, 600, -52},      // inside the rim: off the device's area
        {790.83, 0, 96, 299},
        {0.4, 0, 96, 0},         // rounds to the nearest pixel
        {1.4, 0, 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(positionToDevice(c.v, c.offset, c.dpi), c.expected);
    }
    EXPECT_EQ(lengthToDevice(799.0417, 203), 639);
    EXPECT_EQ(lengthToDevice(799.0417, 96), 302);
    EXPECT_NEAR(pixelsToTenths(215), 568.854, 0.001);
    EXPECT_NEAR(tenthsToPixels(17354.0208333333), 6559, 0.001);
}

TEST(Geometry, CaptionLines)
{
    struct Case {
        const char* caption;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"jo\nined", {"joined"}},
        {"first\rsecond", {"first", "second"}},
        {"a\r\nb\n", {"a", "b"}},
        {"\rafter", {"", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(captionLines(QString::fromUtf8(c.caption)), c.lines);
    }
}
