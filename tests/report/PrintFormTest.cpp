// The receipt print form: its page on paper, its modes, and its life from
// creation to the turn of the event loop that frees it.

#include "AdoClasses.h"
#include "Dialogs.h"
#include "Graphics.h"
#include "Icons.h"
#include "PlatformUnits.h"
#include "PrintTestSupport.h"
#include "Printers.h"
#include "QRPreview.h"
#include "TADOConnection.h"
#include "TApplication.h"
#include "UnitPrintTesmar57.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// The next turn of the event loop, where released forms are destroyed.
void nextTurn()
{
    // processEvents by itself leaves deferred deletes pending when no event loop is running above
    // it.
    QCoreApplication::processEvents();
    // The null receiver delivers the queued deletes of every object, so a form closed just before
    // is really destroyed when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Passes the address of the global PrintTesmar57 along with the owner. The tests read that global
// to tell whether a form exists: it holds the new form after this call and is null again once the
// form is destroyed.
TPrintTesmar57* createPrintForm()
{
    return vcl::TForm::Create<TPrintTesmar57>(vcl::Application, &PrintTesmar57);
}

// The ten captions in printed order, top to bottom. The title's eight leading blanks push it to
// the right on paper, which the layout test measures.
const char* const sale[10] = {
    "        网吧充值收据", "充值类型:Gold", "充值卡号:6222 0001", "充值密码:s3cr3t", "充值金额:50",
    "充值时间:2026-12-18 23:30", "网吧名称:Orvane科技网吧", "联系电话:XXXXXX", "note one", "note two",
};

// The label array follows the order of the lines on paper, not the order of the names, so lines[i]
// is the i-th printed row. QRLabelB1 is not in it and keeps its caption of one dot.
void fill(TPrintTesmar57& form, const char* const (&lines)[10])
{
    qr::TQRLabel* labels[10] = {form.QRLTitle1, form.QRLabel2,  form.QRLAddr1,    form.QRLabel3, form.QRLAddr2,
                                form.QRLAddr3,  form.QRLAddr4,  form.QRLabel1,    form.QRLPostcode, form.QRLTel};
    for (int i = 0; i < 10; ++i)
        labels[i]->setCaption(QString::fromUtf8(lines[i]));
}

class BoxCount {
public:
    // The observer captures this, so the destructor has to unhook it before the counter goes out
    // of scope.
    BoxCount() { vcl::setBoxObserver([this](const vcl::BoxReport&) { ++count; }); }
    ~BoxCount() { vcl::setBoxObserver(nullptr); }
    int count = 0;
};

class PrintForm : public ::testing::Test {
protected:
    // Frees a form that the test left behind, for instance after a failed assertion, and turns the
    // loop so that the next test starts with the global at null.
    void TearDown() override
    {
        if (PrintTesmar57)
            PrintTesmar57->Free();
        nextTurn();
        EXPECT_EQ(PrintTesmar57, nullptr);
    }
};

// Prints for real and reads the resulting PDF back. Positions are in millimetres from the top left
// of the page, and the tolerances allow for rounding on the way through the print system.
TEST_F(PrintForm, PrintsTheTwelveLinesInPlace)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrintTesmar57* form = createPrintForm();
    fill(*form, sale);
    form->Edit2->setText("print");
    // A changed job number is the proof that the click submitted a job, so it has to be read
    // before the click.
    const int before = vcl::TPrinter::LastJobId();
    form->BitBtn1Click(form);
    ASSERT_NE(vcl::TPrinter::LastJobId(), before);
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(jobInfo(pdf).value("title"), "");
    EXPECT_EQ(jobInfo(pdf).value("copies"), "1");
    const PdfDocument doc = readPdf(pdf);
    ASSERT_EQ(doc.pages.size(), 1);
    const PdfPage& page = doc.pages[0];
    EXPECT_NEAR(page.width, 56.885, 0.2);
    EXPECT_NEAR(page.height, 1735.402, 0.2);

    struct Line {
        double top;
        const char* text;
    };
    // After the title the rows step by 6.35 mm: 15.583 + 6.35 = 21.933, and so on to 79.083. The
    // search tolerance of 0.25 mm is far below that step, so a row cannot be mistaken for its
    // neighbour. The last two rows are the dots of labels that fill leaves alone.
    const Line lines[12] = {
        {7.117, "网吧充值收据"}, {15.583, "充值类型:Gold"}, {21.933, "充值卡号:6222 0001"},
        {28.283, "充值密码:s3cr3t"}, {34.633, "充值金额:50"}, {40.983, "充值时间:2026-12-18 23:30"},
        {47.333, "网吧名称:Orvane科技网吧"}, {53.683, "联系电话:XXXXXX"}, {60.033, "note one"},
        {66.383, "note two"}, {72.733, "."}, {79.083, "."},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(page.lineAt(line.top, 0.25), QString::fromUtf8(line.text));
    }
    // Left edges: the 5 mm margin, the title 0.529 mm further in plus its eight blanks.
    for (const Word& word : page.words) {
        // Skips the title, which stands above 10 mm. In the other rows a word either starts the
        // row at the margin or follows another word, like the "0001" of the card number, and then
        // lies beyond 10 mm.
        if (word.yMin > 10) {
            EXPECT_TRUE(std::abs(word.xMin - 5.0) < 0.25 || word.xMin > 10) << word.text.toStdString();
        }
    }
    // The eight blanks must move the title by more than 5 mm from its own left edge at 5.529 mm,
    // so its first glyph starts beyond 10.529 mm.
    EXPECT_GT(page.words[0].xMin, 5.529 + 5);
    EXPECT_EQ(pdfFonts(pdf), receiptFonts);
    // 12 pt against 10 pt: the title's glyphs stand taller.
    const Word& title = page.words[0];
    const Word& second = page.words[1];
    // The font sizes give a ratio of 12 / 10 = 1.2; asking for 1.1 leaves room for glyphs of
    // different shapes.
    EXPECT_GT(title.yMax - title.yMin, (second.yMax - second.yMin) * 1.1);
}

TEST_F(PrintForm, LivesUntilTheNextTurnOfTheEventLoop)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrintTesmar57* form = createPrintForm();
    EXPECT_EQ(PrintTesmar57, form);
    // The text of a new form is "Edit2" and not "print", so a caller that sets no mode gets the
    // preview.
    EXPECT_EQ(form->Edit2->Text(), "Edit2");
    EXPECT_EQ(form->QRLabelB1->Caption(), ".");
    EXPECT_FALSE(form->window()->isVisible());
    form->Edit2->setText("print");
    // The click closes the form but only queues its destruction, so the pointer stays usable until
    // nextTurn runs.
    form->BitBtn1Click(nullptr);
    EXPECT_EQ(PrintTesmar57, form) << "the closed form is referenced until the loop turns";
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
    // A new form can be made once the old one is gone; TearDown frees this one.
    EXPECT_NE(createPrintForm(), nullptr);
}

// The form's own window icon: a receipt printer, not the program's computers.
TEST_F(PrintForm, HasAnIconOfItsOwn)
{
    REQUIRE_CUPS(CupsState::Default);
    const auto images = vcl::decodeIconFile(printFormIcon());
    ASSERT_EQ(images.size(), 4u);
    // Two sizes at 4 bits per pixel come first, then the same two at 32 bits, so images[2] is the
    // large full-colour one.
    const int sizes[] = {32, 16, 32, 16};
    const int bits[] = {4, 4, 32, 32};
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(sizes[i], sizes[i])) << i;
        // An icon file has a 6-byte header and then 16 bytes per image, with the bit count at
        // offset 6 of each entry. For the second image that is byte 6 + 16 + 6 = 28.
        EXPECT_EQ(printFormIcon()[6 + 16 * i + 6], bits[i]) << i;
    }
    // The white receipt above the printer's dark body.
    const QImage& large = images[2];
    EXPECT_EQ(large.pixelColor(16, 8), QColor(Qt::white));
    const QColor body = large.pixelColor(6, 40);
    EXPECT_EQ(body.alpha(), 255);
    EXPECT_LT(body.value(), 128);
    EXPECT_NE(large, vcl::decodeIconFile(windowIcon())[6]) << "the main window's icon";

    TPrintTesmar57* form = createPrintForm();
    EXPECT_FALSE(form->Icon().isNull());
    // Both sides are converted to one pixel format, because images of different formats would
    // compare unequal even with the same colours.
    EXPECT_EQ(form->window()->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
              large.convertToFormat(QImage::Format_ARGB32));
}

// The mode must match "print" exactly: another case, a blank at either end or an empty text leads
// to the preview instead.
TEST_F(PrintForm, AnyModeButPrintOpensThePreview)
{
    REQUIRE_CUPS(CupsState::Default);
    for (const char* mode : {"Edit2", "Print", "PRINT", " print", "print ", ""}) {
        SCOPED_TRACE(mode);
        TPrintTesmar57* form = createPrintForm();
        // "Edit2" stands for the untouched form, so its text is left as created.
        if (std::string(mode) != "Edit2")
            form->Edit2->setText(mode);
        bool previewed = false;
        auto* poll = new QTimer;
        // The preview has to open and close within BitBtn1Click, so this timer is started before
        // the click and fires from the event loop that runs inside it. Without the close the click
        // would not return.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<qr::TQRPreviewForm*>(window); preview && preview->isVisible()) {
                    previewed = true;
                    poll->stop();
                    // The timer is inside its own timeout signal here, so it may only be deleted
                    // later.
                    poll->deleteLater();
                    preview->close();
                }
        });
        poll->start(10);
        const int before = vcl::TPrinter::LastJobId();
        form->BitBtn1Click(nullptr);
        EXPECT_TRUE(previewed);
        EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
        nextTurn();
        EXPECT_EQ(PrintTesmar57, nullptr);
    }
}

// Having no printer is not an error at this point: the click submits no job, shows no box, and
// still closes the form as after a successful print.
TEST_F(PrintForm, WithoutPrintersNothingIsPrintedOrSaidAndTheFormGoes)
{
    REQUIRE_CUPS(CupsState::NoPrinter);
    BoxCount boxes;
    TPrintTesmar57* form = createPrintForm();
    fill(*form, sale);
    form->Edit2->setText("print");
    const int before = vcl::TPrinter::LastJobId();
    form->BitBtn1Click(nullptr);
    EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    EXPECT_EQ(boxes.count, 0);
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
}

// The exception leaves the form's creation half way. The global must be null and the application
// must own as many components as before, or a dead form would stay reachable.
TEST_F(PrintForm, WithoutADefaultTheFormCannotBeBuilt)
{
    REQUIRE_CUPS(CupsState::NoDefault);
    const int owned = vcl::Application->ComponentCount();
    try {
        createPrintForm();
        FAIL() << "no error";
    } catch (const vcl::EPrinter& e) {
        EXPECT_STREQ(e.what(), "There is no default printer currently selected");
    }
    EXPECT_EQ(PrintTesmar57, nullptr);
    EXPECT_EQ(vcl::Application->ComponentCount(), owned);
}

TEST_F(PrintForm, AFailedPrintKeepsTheFormForTheNext)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrintTesmar57* form = createPrintForm();
    fill(*form, sale);
    form->Edit2->setText("print");
    // CUPS takes the default destination from this variable, so the form, built with a valid
    // default, meets a missing printer only when it prints.
    qputenv("LPDEST", "Unplugged");  // a default that is not installed
    EXPECT_THROW(form->BitBtn1Click(nullptr), vcl::EPrinter);
    // Restores the working default, which the second click needs to succeed.
    qunsetenv("LPDEST");
    nextTurn();
    ASSERT_EQ(PrintTesmar57, form) << "a failed print closes nothing";
    form->BitBtn1Click(nullptr);
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    // value(0) yields an empty page when the PDF has none, so the check fails instead of reading
    // out of range.
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(15.583, 0.25), QString::fromUtf8("充值类型:Gold"));
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
}

TEST_F(PrintForm, BitBtn2ClosesAndFreesWithoutPrinting)
{
    REQUIRE_CUPS(CupsState::Default);
    TPrintTesmar57* form = createPrintForm();
    const int before = vcl::TPrinter::LastJobId();
    form->BitBtn2Click(nullptr);
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
    EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
}

}  // namespace

int main(int argc, char** argv)
{
    // Respects a platform chosen by the caller and otherwise runs without a display. Qt reads the
    // variable when the application object is created, so it is set before the controls start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::setCommandLine(argc, argv);
    vcl::startControls();
    vcl::registerStandardClasses();
    ado::registerAdoClasses();
    // The print form's datasets name the main window's connection; a component
    // of that name with the connection stands in for the window here.
    auto* formMain = new vcl::TComponent(vcl::Application);
    formMain->setName("FormMain");
    (new ado::TADOConnection(formMain))->setName("ADOConnection1");
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the controls are stopped after the last test and before the
    // process ends.
    const int result = RUN_ALL_TESTS();
    vcl::stopControls();
    return result;
}
