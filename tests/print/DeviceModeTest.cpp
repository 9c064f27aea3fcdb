// The job's device mode from what a driver lists, on a table of drivers, and
// the spooler options that carry it.

#include "PrinterDeviceMode.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// Sizes are in tenths of a millimetre, width before length: 56.9 mm wide and 1735.4 mm long.
const PrintRequest receipt{true, 569, 17354, DMORIENT_PORTRAIT, 1};

// One driver's listed mode and the job mode it must lead to. The orientation and copies in
// expected are not compared, because the test checks those two against constants.
struct DriverCase {
    const char* name;
    DeviceMode driver;
    DeviceMode expected;
};

// Takes length before width, the reverse of the request above, so swapped numbers would still
// compile. paperName is not set here.
DeviceMode mode(std::uint32_t fields, int size, int length, int width, int source, int orientation = DMORIENT_PORTRAIT,
                int copies = 1)
{
    DeviceMode m;
    m.fields = fields;
    m.paperSize = size;
    m.paperLength = length;
    m.paperWidth = width;
    m.defaultSource = source;
    m.orientation = orientation;
    m.copies = copies;
    return m;
}

// The job carries these three fields even when the driver lists none of them.
constexpr std::uint32_t always = dmCopiesField | dmDefaultSourceField | dmOrientationField;
// Each of these is replaced only if the driver lists that very field. A driver listing just the
// length gets 17354 but keeps its own width of 580.
constexpr std::uint32_t paper = dmPaperSizeField | dmPaperLengthField | dmPaperWidthField;

// The source depends on the source field: listed gives DMBIN_AUTO, unlisted gives DMBIN_UPPER. A
// DMBIN_USER bit in the driver's value is kept either way, so DMBIN_USER | 2 with the field listed
// becomes DMBIN_USER | DMBIN_AUTO.
const DriverCase drivers[] = {
    {"lists every field",
     mode(paper | always, 9, 2970, 2100, DMBIN_AUTO),
     mode(paper | always, DMPAPER_USER, 17354, 569, DMBIN_AUTO)},
    {"lists nothing",
     mode(0, 9, 2970, 2100, 0, DMORIENT_LANDSCAPE, 4),
     mode(always, 9, 2970, 2100, DMBIN_UPPER)},
    {"lists the length only",
     mode(dmPaperLengthField, 0, 2100, 580, 0),
     mode(dmPaperLengthField | always, 0, 17354, 580, DMBIN_UPPER)},
    {"lists the width only",
     mode(dmPaperWidthField, 0, 2100, 580, 0),
     mode(dmPaperWidthField | always, 0, 2100, 569, DMBIN_UPPER)},
    {"lists the paper size only",
     mode(dmPaperSizeField, 9, 2970, 2100, 0),
     mode(dmPaperSizeField | always, DMPAPER_USER, 2970, 2100, DMBIN_UPPER)},
    {"a source of the driver's own keeps its flag",
     mode(dmDefaultSourceField, 0, 0, 0, DMBIN_USER | 2),
     mode(always, 0, 0, 0, DMBIN_USER | DMBIN_AUTO)},
    {"the flag survives without a source field",
     mode(0, 0, 0, 0, DMBIN_USER | 3),
     mode(always, 0, 0, 0, DMBIN_USER | DMBIN_UPPER)},
    {"landscape and many copies become portrait and one",
     mode(dmOrientationField | dmCopiesField, 0, 0, 0, 0, DMORIENT_LANDSCAPE, 5),
     mode(always, 0, 0, 0, DMBIN_UPPER)},
};

TEST(DeviceMode, PreparedFromTheDriversFields)
{
    for (const DriverCase& c : drivers) {
        // Puts the row's name into a failure message, since the checks below are the same for
        // every row.
        SCOPED_TRACE(c.name);
        const DeviceMode job = prepareDeviceMode(c.driver, receipt);
        EXPECT_EQ(job.fields, c.expected.fields);
        EXPECT_EQ(job.paperSize, c.expected.paperSize);
        EXPECT_EQ(job.paperLength, c.expected.paperLength);
        EXPECT_EQ(job.paperWidth, c.expected.paperWidth);
        EXPECT_EQ(job.defaultSource, c.expected.defaultSource);
        EXPECT_EQ(job.orientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(job.copies, 1);
    }
}

TEST(DeviceMode, AReportWithoutCustomPaperLeavesThePaperAlone)
{
    PrintRequest sheet = receipt;
    sheet.customPaper = false;
    // The driver lists all three paper fields, so only customPaper being false can keep 2970 by
    // 2100 in place.
    const DeviceMode driver = mode(paper, 9, 2970, 2100, 0);
    const DeviceMode job = prepareDeviceMode(driver, sheet);
    EXPECT_EQ(job.paperSize, 9);
    EXPECT_EQ(job.paperLength, 2970);
    EXPECT_EQ(job.paperWidth, 2100);
}

struct OptionsCase {
    const char* name;
    DeviceMode mode;
    const char* paperName;
    JobOptions expected;
};

TEST(DeviceMode, SpoolerOptions)
{
    // Tenths become millimetres, width first: 569 and 17354 give 56.9x1735.4. A mode with no paper
    // field gives no media, DMBIN_UPPER gives no media-source, and the landscape row gives no
    // copies because that field is unlisted.
    const OptionsCase cases[] = {
        {"custom receipt paper", mode(paper | always, DMPAPER_USER, 17354, 569, DMBIN_AUTO), "",
         {{"media", "Custom.56.9x1735.4mm"}, {"copies", "1"}, {"media-source", "auto"},
          {"orientation-requested", "3"}}},
        {"custom length on the driver's width", mode(dmPaperLengthField | always, 0, 17354, 580, DMBIN_UPPER), "",
         {{"media", "Custom.58.0x1735.4mm"}, {"copies", "1"}, {"orientation-requested", "3"}}},
        {"the driver's own paper", mode(dmPaperSizeField | always, 9, 2970, 2100, DMBIN_UPPER), "iso_a4_210x297mm",
         {{"media", "iso_a4_210x297mm"}, {"copies", "1"}, {"orientation-requested", "3"}}},
        {"own-bin flag on automatic", mode(always, 0, 0, 0, DMBIN_USER | DMBIN_AUTO), "",
         {{"copies", "1"}, {"media-source", "auto"}, {"orientation-requested", "3"}}},
        {"landscape", mode(dmOrientationField, 0, 0, 0, 0, DMORIENT_LANDSCAPE), "",
         {{"orientation-requested", "4"}}},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const, so the name goes into a copy.
        DeviceMode m = c.mode;
        m.paperName = QString::fromUtf8(c.paperName);
        // The whole set is compared, so an extra option fails as well as a missing one.
        EXPECT_EQ(cupsJobOptions(m), c.expected);
    }
}

}  // namespace
