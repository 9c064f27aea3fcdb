// The report engine printing through the private CUPS daemons, checked on the
// PDF that the spooler kept, and its preview and progress windows.

#include "PrintTestSupport.h"
#include "Printers.h"
#include "QRGeometry.h"
#include "QRPreview.h"
#include "QuickRep.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace printtest;
using namespace qr;

namespace {

// A receipt-sized page: 56.885 mm wide, 1735.402 mm long, 5 mm margins, one
// title band at the margins with labels at given tops.
struct Receipt {
    // Declared first because the report, the band and each label are made with it as their owner;
    // the raw pointers below are only shortcuts into it, and nothing in this struct deletes them.
    vcl::TComponent form;
    TQuickRep* report;
    TQRBand* band;
    QList<TQRLabel*> labels;
    QString pdf;  // the last page printed

    Receipt()
    {
        report = new TQuickRep(&form);
        report->Page.PaperSize = Custom;
        // Tenths of a millimetre: 17354.02 is the length, 568.85 the width and each 50 a 5 mm
        // margin. A label's place on paper is therefore 50 plus its Left or Top, divided by 10.
        report->Page.Values = {50, 17354.0208333333, 50, 568.854166666667, 50, 50, 0};
        band = new TQRBand(&form);
        band->setParentReport(report);
        band->BandType = rbTitle;
        // The band's measures are whole pixels at 96 dpi: 799.04 tenths are 302 px and 468.3125
        // are 177 px. The label heights used below are too, so 47.625 is 18 px.
        band->Height = 799.041666666667;
        band->Width = 468.3125;
    }

    // Left, top and height are in tenths of a millimetre from the band's corner, points is the
    // font size. The caption stays unset, so that a test can change other properties of the
    // returned label before giving it a text.
    TQRLabel* addLabel(double left, double top, double height, const char* family, int points, bool bold = false)
    {
        auto* label = new TQRLabel(&form);
        label->setBand(band);
        label->Left = left;
        label->Top = top;
        label->Height = height;
        label->Font = QFont(QString::fromUtf8(family));
        label->Font.setBold(bold);
        label->FontSize = points;
        // Called by hand once the properties are set, since no form file is read here that would
        // do it. What a test changes on the label afterwards comes after this call.
        label->Loaded();
        labels << label;
        return label;
    }

    // Prints and returns the one page the spooler kept.
    PdfPage print(CupsState state = CupsState::Default)
    {
        // The last job number is shared by all printer objects, so a change of it is what shows
        // that Print() sent something, although the report keeps its printer to itself.
        const int before = vcl::TPrinter::LastJobId();
        report->Print();
        const int job = vcl::TPrinter::LastJobId();
        // These checks are EXPECT and not ASSERT because a fatal gtest assertion returns without a
        // value, which a function returning a page cannot do.
        EXPECT_NE(job, before) << "no job sent";
        pdf = waitForJob(state, job);
        EXPECT_FALSE(pdf.isEmpty());
        const PdfDocument doc = readPdf(pdf);
        EXPECT_EQ(doc.pages.size(), 1);
        // value(0) gives an empty page when the PDF has none, so the caller's own checks fail
        // instead of the index running out of range.
        return doc.pages.value(0);
    }
};

// Runs fn on the preview window once it shows.
void whenPreviewShows(const std::function<void(TQRPreviewForm*)>& fn)
{
    // Preview() returns only when its window is closed, so a test must call this first; the timer
    // then finds the window from inside the preview's event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<TQRPreviewForm*>(window); preview && preview->isVisible()) {
                // Stopped before fn runs: fn may open a dialog or print, both of which run events,
                // and a timer still ticking would find the same window and call fn again.
                poll->stop();
                poll->deleteLater();
                fn(preview);
                return;
            }
    });
    poll->start(10);
}

// Tops as the text's top lies on paper: within a quarter millimetre, which is
// a pixel at 203 dpi plus the font's own rounding.
constexpr double near = 0.25;

// Expected tops are the 5 mm margin plus the label's Top: 50 + 21.17 tenths give 7.117 mm, 50 +
// 105.83 give 15.583 and 50 + 740.83 give 79.083.
TEST(QuickRep, PrintsTheTitleBandOnceAtTheMarginsWithLabelsInPlace)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(5.29166666666667, 21.1666666666667, 52.9166666666667, "Times New Roman", 12, true)
        ->setCaption(QString::fromUtf8("        网吧充值收据"));
    r.addLabel(0, 105.833333333333, 47.625, "Arial", 10)->setCaption(QString::fromUtf8("充值类型:Gold"));
    r.addLabel(0, 740.833333333333, 47.625, "Arial", 10)->setCaption(".");

    const PdfPage page = r.print();
    // The tolerance leaves room for a PDF page size in whole points: 161 pt are 56.80 mm, not
    // 56.885.
    EXPECT_NEAR(page.width, 56.885, 0.2);
    EXPECT_NEAR(page.height, 1735.402, 0.2);
    ASSERT_EQ(page.words.size(), 3);
    // The reader splits at blanks, so the eight leading ones are not part of the word. They do
    // push it to the right, which is why its xMin is not compared with the margin.
    EXPECT_EQ(page.words[0].text, QString::fromUtf8("网吧充值收据"));
    EXPECT_NEAR(page.words[0].yMin, 7.117, near);
    EXPECT_EQ(page.words[1].text, QString::fromUtf8("充值类型:Gold"));
    EXPECT_NEAR(page.words[1].yMin, 15.583, near);
    EXPECT_NEAR(page.words[1].xMin, 5.0, near);
    EXPECT_EQ(page.words[2].text, ".");
    EXPECT_NEAR(page.words[2].yMin, 79.083, near);
    EXPECT_NEAR(page.words[2].xMin, 5.0, near);
    // 12 pt and 10 pt: a line of the font is about 1.15 times its size.
    EXPECT_NEAR(page.words[1].yMax - page.words[1].yMin, 10 * 1.15 * 25.4 / 72, 0.4);
    // The lists must be equal, so a further fallback font in the PDF fails the test just as a
    // missing one does.
    EXPECT_EQ(pdfFonts(r.pdf), receiptFonts);
}

// A line feed vanishes from a caption and a carriage return ends the line, of which only the first
// is printed. The labels stand 6.35 mm apart, so each expected top belongs to one label.
TEST(QuickRep, LabelsPrintTheFirstLineOfTheirCaptionUnwrappedAndUnclipped)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 105.83, 47.625, "Arial", 10)->setCaption("joi\nned");
    r.addLabel(0, 169.33, 66.146, "Arial", 10)->setCaption("kept\rdropped");
    TQRLabel* empty = r.addLabel(0, 232.83, 47.625, "Arial", 10);
    empty->setCaption("");
    const QString wide = "wider than the printable width of the page";
    r.addLabel(0, 296.33, 47.625, "Arial", 10)->setCaption(wide);

    const PdfPage page = r.print();
    // Tops again with the margin added: 50 + 105.83 tenths are 15.583 mm, and the next labels
    // follow at 21.933, 28.283 and 34.633.
    EXPECT_EQ(page.lineAt(15.583), "joined");
    EXPECT_EQ(page.lineAt(21.933), "kept");
    EXPECT_EQ(page.lineAt(28.283), "");
    // The wide line stays one line and runs on to the paper's edge, where
    // the reader stops seeing it.
    const QString seen = page.lineAt(34.633);
    // The length is checked as well because any string starts with an empty one; without it a
    // label that printed nothing would pass.
    EXPECT_TRUE(wide.startsWith(seen) && seen.size() > 20) << seen.toStdString();
    double right = 0;
    for (const Word& word : page.words)
        right = std::max(right, word.xMax);
    // The printable width ends at 56.885 - 5 = 51.885 mm, so a word reaching beyond 53.885 has run
    // well into the right margin.
    EXPECT_GT(right, 56.885 - 3) << "the wide line was cut at the printable width";
    EXPECT_EQ(page.lineAt(34.633 + 6.35), "");
    // A 10 pt line is about 4.05 mm high, so this is where a wrapped second line would stand; the
    // check above looks one label step down.
    EXPECT_EQ(page.lineAt(34.633 + 4.05), "");
}

TEST(QuickRep, ALabelLowerThanItsLineDropsIt)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 105.83, 47.625, "Arial", 10)->setCaption("fits");
    // Without AutoSize nothing raises the label to its line's height: 2 mm for a 4 mm line.
    TQRLabel* low = r.addLabel(0, 169.33, 20, "Arial", 10);
    low->AutoSize = false;
    // Set again because addLabel called Loaded() before AutoSize was switched off. Both come
    // before the caption, so the text meets a label that keeps its 2 mm.
    low->Height = 20;
    low->setCaption("too low");
    const PdfPage page = r.print();
    EXPECT_EQ(page.lineAt(15.583), "fits");
    // Counts the words of the whole page, so the dropped line cannot have moved to another place
    // either.
    EXPECT_EQ(page.words.size(), 1);
}

// Nothing is printed here, but the daemon is still needed: making a report looks for the default
// printer.
TEST(QuickRep, AutoSizeTakesTheWidestLineOnScreenPlusOnePixel)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    TQRLabel* label = r.addLabel(10, 0, 47.625, "Arial", 10);
    label->setCaption("short\rthe longer line");
    QFont screen = label->Font;
    // 10 pt at 96 dpi are 13.33 px, taken as 13. The widest line's advance is rounded up to whole
    // pixels, one is added, and the sum becomes tenths at about 2.646 a pixel.
    screen.setPixelSize(13);
    const double expected = pixelsToTenths(std::ceil(QFontMetricsF(screen).horizontalAdvance("the longer line")) + 1);
    EXPECT_NEAR(label->Width, expected, 0.01);
    EXPECT_EQ(label->Left, 10);
    EXPECT_EQ(label->Lines(), (QStringList{"short", "the longer line"}));
}

// Whatever rim a driver reports, the page stays where it is on the paper: the
// rim is taken to the hundredth of a millimetre it is given in, and only the
// device's whole pixels (0.125 mm at 203 dpi) are left to move a line.
TEST(QuickRep, MeasuresFromThePapersEdgeOnPrintersWithARim)
{
    REQUIRE_CUPS(CupsState::Default);
    const struct {
        const char* printer;
        double rim;  // tenths of a millimetre
        int dpi;
    } printers[] = {{"POS58", 0, 203}, {"POS58-2mm", 20, 203}, {"POS58-4mm", 42.3, 203}, {"Office", 42.3, 600}};
    // The words from the first printer, the roll without a rim, against which the other rolls are
    // compared.
    QList<Word> flush;
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        Receipt r;
        r.report->PrinterSettings.PrinterName = p.printer;
        r.addLabel(5.29166666666667, 21.1666666666667, 52.9166666666667, "Times New Roman", 12, true)
            ->setCaption("Title");
        r.addLabel(0, 105.833333333333, 47.625, "Arial", 10)->setCaption("Edge");
        r.addLabel(0, 740.833333333333, 47.625, "Arial", 10)->setCaption(".");
        const PdfPage page = r.print();
        ASSERT_EQ(page.words.size(), 3);
        // Left edges fall on the device's pixels, counted from the printable area's corner.
        const auto onPaper = [&](double v) {
            // Takes the rim off, rounds to pixels and adds the rim back. For v = 50, a rim of 42.3
            // and 203 dpi: 7.7 tenths are 6 px, or 7.51 tenths, so the word starts at 4.98 mm.
            // Without a rim it is 40 px, or 5.005 mm.
            return (p.rim + positionToDevice(v, p.rim, p.dpi) * 254.0 / p.dpi) / 10;
        };
        EXPECT_NEAR(page.words[0].xMin, onPaper(50 + 5.29166666666667), 0.01);
        EXPECT_NEAR(page.words[1].xMin, onPaper(50), 0.01);
        EXPECT_NEAR(page.words[2].xMin, onPaper(50), 0.01);
        if (flush.isEmpty()) {
            flush = page.words;
            EXPECT_NEAR(page.words[1].yMin, 15.583, near);
            continue;
        }
        // On the rolls, with the rim or without, every word within 0.05 mm.
        for (int i = 0; i < 3 && p.dpi == 203; ++i) {
            EXPECT_NEAR(page.words[i].xMin, flush[i].xMin, 0.05) << page.words[i].text.toStdString();
            EXPECT_NEAR(page.words[i].yMin, flush[i].yMin, 0.05) << page.words[i].text.toStdString();
        }
    }
}

// Having no printers is a quiet state: the report can be made, and Print() returns without an
// exception or a job. Having printers but no default raises already when the report is made.
TEST(QuickRep, WithoutPrintersPrintsNothingAndSaysNothing)
{
    REQUIRE_CUPS(CupsState::NoPrinter);
    Receipt r;
    r.addLabel(0, 0, 47.625, "Arial", 10)->setCaption("x");
    const int before = vcl::TPrinter::LastJobId();
    EXPECT_NO_THROW(r.report->Print());
    EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    EXPECT_FALSE(r.report->Busy());
    EXPECT_TRUE(jobFiles(CupsState::NoPrinter).isEmpty());
}

TEST(QuickRep, WithPrintersButNoDefaultTheReportCannotBeMade)
{
    REQUIRE_CUPS(CupsState::NoDefault);
    vcl::TComponent form;
    try {
        new TQuickRep(&form);
        FAIL() << "no error";
    } catch (const vcl::EPrinter& e) {
        EXPECT_STREQ(e.what(), "There is no default printer currently selected");
    }
    // When a constructor throws, new gives the memory back, so the owner must not keep the report
    // in its list, where it would be a dangling pointer.
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(QuickRep, ShowsProgressAndIgnoresASecondRequestWhileBusy)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 0, 47.625, "Arial", 10)->setCaption("once");
    bool seen = false;
    // Queued before the print starts, so it fires from the events that run while the job is being
    // sent. The flag is needed because a callback that never ran would fail none of its own
    // checks.
    QTimer::singleShot(0, [&] {
        // Inside the run: the job is being sent and events go on.
        seen = true;
        EXPECT_TRUE(r.report->Busy());
        TQRProgressForm* progress = r.report->progressForm();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), "Printing progress");
        EXPECT_EQ(progress->size(), QSize(149, 97));
        EXPECT_EQ(progress->progress(), 0);
        EXPECT_EQ(progress->status(), "");
        // The click does not take the job back: the page with "once" is still expected from the
        // spooler below.
        progress->cancelButton()->click();
        const int before = vcl::TPrinter::LastJobId();
        // Both calls must return at once while the report is busy, and the job number shows that
        // neither of them sent anything.
        r.report->Print();
        r.report->Preview();
        EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    });
    const PdfPage page = r.print();
    EXPECT_TRUE(seen);
    // A label with Top 0 lies on the 5 mm margin.
    EXPECT_EQ(page.lineAt(5.0), "once");
    EXPECT_FALSE(r.report->Busy());
    EXPECT_EQ(r.report->progressForm(), nullptr);
}

TEST(QuickRep, AFailedRunLeavesTheReportAvailable)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 0, 47.625, "Arial", 10)->setCaption("again");
    // A printer that is not installed makes the run throw. The busy mark must be cleared on that
    // way out too, or the next request would be ignored as a second one.
    r.report->PrinterSettings.PrinterName = "Unplugged";
    EXPECT_THROW(r.report->Print(), vcl::EPrinter);
    EXPECT_FALSE(r.report->Busy());
    // An empty name means the default printer again, so the same report object can print.
    r.report->PrinterSettings.PrinterName.clear();
    EXPECT_EQ(r.print().lineAt(5.0), "again");
}

TEST(QuickRep, PreviewShowsThePageAndReturnsWhenClosed)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 105.833333333333, 47.625, "Arial", 10)->setCaption("WWWW");
    QList<QImage> pages;
    whenPreviewShows([&](TQRPreviewForm* preview) {
        EXPECT_TRUE(r.report->Busy());
        // Copied out before the window closes, so the images can be examined after Preview() has
        // returned.
        pages = preview->pages();
        preview->closeButton()->click();
    });
    const int before = vcl::TPrinter::LastJobId();
    r.report->Preview();
    EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    EXPECT_FALSE(r.report->Busy());
    ASSERT_EQ(pages.size(), 1);
    // The preview is drawn at 96 dpi: 568.85 tenths are 215 px and 17354.02 are 6559 px.
    EXPECT_EQ(pages[0].size(), QSize(215, 6559));
    // Something dark where the text stands (19 px in, 59 px down), white elsewhere.
    int dark = 0;
    // The text's corner at 50 and 155.83 tenths falls on pixels 19 and 59. The 13 rows looked at
    // are about the height of a 10 pt font, and each pixel darker than mid grey counts as one.
    for (int x = 19; x < 60; ++x)
        for (int y = 59; y < 72; ++y)
            dark += qGray(pages[0].pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
    EXPECT_EQ(pages[0].pixel(150, 3000), qRgb(255, 255, 255));
}

TEST(QuickRep, ThePreviewsPrintButtonPrintsOnTheChosenPrinter)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 0, 47.625, "Arial", 10)->setCaption("from preview");
    whenPreviewShows([&](TQRPreviewForm* preview) {
        // Set directly, as the print dialog would leave it; the test below goes through the dialog
        // itself.
        preview->chosenPrinter = "Office";
        preview->printButton()->click();
        // Closed only after the print button's click has returned; closing is what lets Preview()
        // below come back.
        preview->close();
    });
    const int before = vcl::TPrinter::LastJobId();
    r.report->Preview();
    ASSERT_NE(vcl::TPrinter::LastJobId(), before);
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(5.0), "from preview");
}

TEST(QuickRep, ThePreviewsPrintDialogChoosesPrinterCopiesAndPages)
{
    REQUIRE_CUPS(CupsState::Default);
    Receipt r;
    r.addLabel(0, 0, 47.625, "Arial", 10)->setCaption("two copies");
    int jobBefore = vcl::TPrinter::LastJobId();
    whenPreviewShows([&](TQRPreviewForm* preview) {
        // Queued before the setup button is clicked, because that click returns only when the
        // modal dialog is done. The timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TQRPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* printers = dialog->findChild<QComboBox*>();
            // Found by the item's data, not by the text it shows.
            printers->setCurrentIndex(printers->findData("Office"));
            // The first spin box is the number of copies. Adding another one before it in the
            // dialog would make this set the wrong value.
            dialog->findChildren<QSpinBox*>().at(0)->setValue(2);
            dialog->accept();
        });
        preview->setupButton()->click();
        EXPECT_EQ(preview->chosenPrinter, "Office");
        EXPECT_EQ(preview->chosenCopies, 2);
        // The page range was left alone in the dialog, so it must come back as the whole report,
        // which is one page.
        EXPECT_EQ(preview->chosenFirstPage, 1);
        EXPECT_EQ(preview->chosenLastPage, 1);
        preview->printButton()->click();
        preview->close();
    });
    r.report->Preview();
    ASSERT_NE(vcl::TPrinter::LastJobId(), jobBefore);
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    // The copies reach the spooler as a number that belongs to the job, read here from what the
    // backend was handed.
    EXPECT_EQ(jobInfo(pdf).value("copies"), "2");
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(5.0), "two copies");
}

}  // namespace
