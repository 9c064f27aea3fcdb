// The printer object against the private CUPS daemons: which printers it
// sees, which is the default, what the drivers report, and a real job.

#include "PrintTestSupport.h"
#include "Printers.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace printtest;
using vcl::TPrinter;

namespace {

TEST(Printer, ListsTheInstalledPrintersAndTakesTheDefault)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrinter printer;
    EXPECT_EQ(printer.Printers(), (QStringList{"Office", "POS58", "POS58-2mm", "POS58-4mm"}));
    EXPECT_EQ(printer.PrinterName(), "POS58");
}

TEST(Printer, WithoutPrintersListsNoneAndRaisesNothing)
{
    REQUIRE_CUPS(CupsState::NoPrinter);
    TPrinter printer;
    EXPECT_TRUE(printer.Printers().isEmpty());
    EXPECT_TRUE(printer.PrinterName().isEmpty());
}

TEST(Printer, WithPrintersButNoDefaultRaises)
{
    REQUIRE_CUPS(CupsState::NoDefault);
    try {
        TPrinter printer;
        FAIL() << "no error";
    } catch (const vcl::EPrinter& e) {
        EXPECT_STREQ(e.what(), "There is no default printer currently selected");
    }
}

// A spooler that does not answer is not one without printers: the printer
// object cannot be made, and the message names the print service.
TEST(Printer, AServiceThatDoesNotAnswerIsNotOneWithoutPrinters)
{
    QTemporaryDir nowhere;
    const QString socket = nowhere.filePath("cups.sock");
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    const std::string reported =
        "The print service (CUPS) does not answer at " + socket.toStdString() + "; nothing was printed";
    try {
        TPrinter printer;
        ADD_FAILURE() << "no error";
    } catch (const vcl::EPrinter& e) {
        EXPECT_EQ(e.what(), reported);
    }
    EXPECT_THROW(vcl::installedPrinters(nullptr), vcl::EPrinter);
    EXPECT_THROW(vcl::readPrinterCapabilities("POS58"), vcl::EPrinter);
    // One that answers and knows none stays silent.
    REQUIRE_CUPS(CupsState::NoPrinter);
    EXPECT_TRUE(vcl::installedPrinters(nullptr).isEmpty());
    EXPECT_TRUE(TPrinter().PrinterName().isEmpty());
}

TEST(Printer, TakesTheDefaultAsItStandsAtEachPrint)
{
    REQUIRE_CUPS(CupsState::Default);
    qputenv("LPDEST", "Office");
    EXPECT_EQ(TPrinter().PrinterName(), "Office");
    qputenv("LPDEST", "Gone");
    EXPECT_THROW(TPrinter(), vcl::EPrinter);
    qunsetenv("LPDEST");
    EXPECT_EQ(TPrinter().PrinterName(), "POS58");
    // And a change of the whole system between two prints.
    REQUIRE_CUPS(CupsState::NoDefault);
    EXPECT_THROW(TPrinter(), vcl::EPrinter);
    REQUIRE_CUPS(CupsState::NoPrinter);
    EXPECT_TRUE(TPrinter().Printers().isEmpty());
}

TEST(Printer, ReadsWhatTheDriversList)
{
    REQUIRE_CUPS(CupsState::Default);
    using namespace vcl;
    const PrinterCapabilities roll = readPrinterCapabilities("POS58");
    EXPECT_TRUE(roll.deviceMode.has(dmPaperLengthField));
    EXPECT_TRUE(roll.deviceMode.has(dmPaperWidthField));
    EXPECT_TRUE(roll.deviceMode.has(dmPaperSizeField));
    EXPECT_TRUE(roll.deviceMode.has(dmDefaultSourceField));
    EXPECT_EQ(roll.deviceMode.defaultSource, DMBIN_AUTO);
    EXPECT_EQ(roll.deviceMode.paperWidth, 580);
    EXPECT_EQ(roll.deviceMode.paperLength, 2100);
    EXPECT_EQ(roll.resolutionX, 203);
    EXPECT_EQ(roll.offsetLeft, 0);
    EXPECT_EQ(roll.offsetTop, 0);

    const PrinterCapabilities sheet = readPrinterCapabilities("Office");
    EXPECT_FALSE(sheet.deviceMode.has(dmPaperLengthField));
    EXPECT_FALSE(sheet.deviceMode.has(dmPaperWidthField));
    EXPECT_TRUE(sheet.deviceMode.has(dmPaperSizeField));
    EXPECT_FALSE(sheet.deviceMode.has(dmDefaultSourceField));
    EXPECT_EQ(sheet.resolutionX, 600);
    EXPECT_DOUBLE_EQ(sheet.offsetLeft, 42.3);  // 12 pt, in CUPS' hundredths of a millimetre
    EXPECT_DOUBLE_EQ(sheet.offsetTop, 42.3);
}

// A rim is taken as exactly as the driver states it, and the canvas starts at
// the printable area's corner: what is drawn at its origin lies the rim in
// from the paper's edge, to the hundredth of a millimetre the driver gives.
TEST(Printer, TheCanvasStartsTheDriversRimInFromTheEdge)
{
    REQUIRE_CUPS(CupsState::Default);
    const struct {
        const char* printer;
        double rim;  // tenths of a millimetre
    } cases[] = {{"POS58", 0}, {"POS58-2mm", 20}, {"POS58-4mm", 42.3}, {"Office", 42.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_DOUBLE_EQ(vcl::readPrinterCapabilities(c.printer).offsetLeft, c.rim);
        TPrinter printer;
        printer.SelectPrinter(c.printer);
        // The receipt's custom page: a roll takes the rim of its custom sizes, a sheet printer its A4's.
        printer.JobDeviceMode() =
            vcl::prepareDeviceMode(printer.Capabilities().deviceMode, {true, 569, 17354, vcl::DMORIENT_PORTRAIT, 1});
        printer.BeginDoc();
        EXPECT_DOUBLE_EQ(printer.PageOffsetX(), c.rim);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        printer.Canvas()->setFont(font);
        // One millimetre in from the printable area's corner, in device pixels.
        const double mm = printer.XDPI() / 25.4;
        printer.Canvas()->drawText(QPointF(mm, 20 * mm), QStringLiteral("Edge"));
        printer.EndDoc();
        const QString pdf = waitForJob(CupsState::Default, printer.JobId());
        ASSERT_FALSE(pdf.isEmpty());
        const PdfDocument doc = readPdf(pdf);
        ASSERT_EQ(doc.pages.value(0).words.size(), 1);
        EXPECT_NEAR(doc.pages[0].words[0].xMin, c.rim / 10 + 1, 0.01);
    }
}

TEST(Printer, SendsOneJobWithTheDeviceModeAndKeepsEventsRunning)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrinter printer;
    printer.JobDeviceMode() =
        vcl::prepareDeviceMode(printer.Capabilities().deviceMode, {true, 569, 17354, vcl::DMORIENT_PORTRAIT, 1});
    printer.BeginDoc();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    printer.Canvas()->setFont(font);
    printer.Canvas()->drawText(QPointF(40, 100), QStringLiteral("Hello"));

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    printer.EndDoc();
    timer.stop();
    EXPECT_GT(ticks, 0) << "events stood still while the job was sent";
    EXPECT_FALSE(printer.Printing());
    ASSERT_GT(printer.JobId(), 0);
    EXPECT_EQ(TPrinter::LastJobId(), printer.JobId());

    const QString pdf = waitForJob(CupsState::Default, printer.JobId());
    ASSERT_FALSE(pdf.isEmpty());
    const auto info = jobInfo(pdf);
    EXPECT_EQ(info.value("title"), "");
    EXPECT_EQ(info.value("copies"), "1");
    const QStringList options = info.value("options").split(' ');
    EXPECT_TRUE(options.contains("media=Custom.56.9x1735.4mm")) << info.value("options").toStdString();
    EXPECT_TRUE(options.contains("orientation-requested=3"));
    const PdfDocument doc = readPdf(pdf);
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_NEAR(doc.pages[0].width, 56.885, 0.2);
    EXPECT_NEAR(doc.pages[0].height, 1735.402, 0.2);
    EXPECT_EQ(doc.pages[0].lineAt(doc.pages[0].words.value(0).yMin), "Hello");
    // Qt's page size holds whole points, and the program's own PDF, before the
    // spooler sees it, has the nearest: 161 x 4919 pt for 56.9 x 1735.4 mm.
    // The spooler's copy keeps that size.
    const PdfDocument own = readPdf(printer.DocumentFile());
    ASSERT_EQ(own.pages.size(), 1);
    EXPECT_DOUBLE_EQ(own.pages[0].width, pointsToMm(161));
    EXPECT_DOUBLE_EQ(own.pages[0].height, pointsToMm(4919));
    EXPECT_DOUBLE_EQ(doc.pages[0].width, own.pages[0].width);
    EXPECT_DOUBLE_EQ(doc.pages[0].height, own.pages[0].height);
}

TEST(Printer, APrinterThatIsNotInstalledIsRefused)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrinter printer;
    EXPECT_THROW(printer.SelectPrinter("Nowhere"), vcl::EPrinter);
    printer.SelectPrinter("Office");
    EXPECT_EQ(printer.PrinterName(), "Office");
}

}  // namespace
