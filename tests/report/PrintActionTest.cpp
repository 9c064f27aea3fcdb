// The print action of the main window: the ten receipt lines it writes, the
// print form it makes and lets go, the focus, and what happens without a
// printer, without a default, on a failed print and on a second request.
// The program's classes and resources are set up as the main window's tests do.

#include "DatabaseSettings.h"
#include "Dialogs.h"
#include "PrintTestSupport.h"
#include "Printers.h"
#include "TApplication.h"
#include "UnitMain.h"
#include "UnitPrintTesmar57.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

void nextTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PrintAction : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useCups(CupsState::Default);
        vcl::Application->CreateForm(FormMain);
        FormMain->Show();
        QWidget* window = FormMain->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowExposed(window);
    }
    static void activate()
    {
        QWidget* window = FormMain->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window);
    }
    void SetUp() override
    {
        // The window's start values.
        FormMain->FlatComboBox1->setText("");
        FormMain->FlatEdit2->setText("");
        FormMain->FlatEdit5->setText("");
        FormMain->FlatEdit3->setText("0");
        FormMain->FlatEdit6->setText("168");
        FormMain->FlatEdit7->setText(QString::fromUtf8("简便的小票打印软件."));
        FormMain->FlatEdit8->setText("");
        activate();
        FormMain->FlatEdit3->SetFocus();
        ASSERT_TRUE(FormMain->FlatEdit3->Focused());
    }
    void TearDown() override
    {
        qunsetenv("LPDEST");
        nextTurn();
        if (PrintTesmar57)
            PrintTesmar57->Free();
        EXPECT_EQ(PrintTesmar57, nullptr);
    }

    // The captions of lines 1 to 12 as the form holds them.
    static QStringList captions()
    {
        const TPrintTesmar57& f = *PrintTesmar57;
        return {f.QRLTitle1->Caption(), f.QRLabel2->Caption(),    f.QRLAddr1->Caption(),  f.QRLabel3->Caption(),
                f.QRLAddr2->Caption(),  f.QRLAddr3->Caption(),    f.QRLAddr4->Caption(),  f.QRLabel1->Caption(),
                f.QRLPostcode->Caption(), f.QRLTel->Caption(),    f.QRLabelB1->Caption(), f.QRLabelB2->Caption()};
    }

    static void typeSale()
    {
        FormMain->FlatComboBox1->setText(QString::fromUtf8("金卡"));
        FormMain->FlatEdit2->setText("  6222 0001 ");
        FormMain->FlatEdit5->setText("s3cr3t");
        FormMain->FlatEdit3->setText("50");
        FormMain->FlatEdit6->setText("2026-12-18 23:30");
        FormMain->FlatEdit7->setText("note one");
        FormMain->FlatEdit8->setText("note two");
    }
};

// The bytes of the program's data.mdb, which printing never touches.
QByteArray databaseHash()
{
    QFile file(varnoct::databasePath(vcl::Application->ExeName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class BoxRecorder {
public:
    BoxRecorder() { vcl::setBoxObserver([this](const vcl::BoxReport& r) { boxes.push_back(r.spec); }); }
    ~BoxRecorder() { vcl::setBoxObserver(nullptr); }
    std::vector<vcl::BoxSpec> boxes;
};

QStringList utf8(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

TEST_F(PrintAction, WritesTheTenLinesByteForByteAndPrintsThem)
{
    REQUIRE_CUPS(CupsState::Default);
    typeSale();
    const int before = vcl::TPrinter::LastJobId();
    FormMain->FlatSpeedButton2Click(FormMain->FlatSpeedButton2);
    ASSERT_NE(PrintTesmar57, nullptr);
    EXPECT_EQ(captions(), utf8({"        网吧充值收据", "充值类型:金卡", "充值卡号:  6222 0001 ", "充值密码:s3cr3t",
                                "充值金额:50", "充值时间:2026-12-18 23:30", "网吧名称:Orvane科技网吧",
                                "联系电话:XXXXXX", "note one", "note two", ".", "."}));
    EXPECT_EQ(captions()[0].toUtf8().size(), 8 + 18);  // eight ASCII blanks, six characters
    EXPECT_EQ(PrintTesmar57->Edit2->Text(), "print");
    EXPECT_TRUE(FormMain->FlatEdit2->Focused());

    ASSERT_NE(vcl::TPrinter::LastJobId(), before);
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(readPdf(pdf).pages.size(), 1);
    EXPECT_EQ(jobInfo(pdf).value("title"), "");
    EXPECT_EQ(jobInfo(pdf).value("copies"), "1");
    EXPECT_EQ(pdfFonts(pdf), receiptFonts);
    const PdfPage page = readPdf(pdf).pages.value(0);
    // The reader splits words at blanks; the blanks themselves are in the caption above.
    EXPECT_EQ(page.lineAt(21.933, 0.25), QString::fromUtf8("充值卡号: 6222 0001"));
    EXPECT_EQ(page.lineAt(79.083, 0.25), ".");
}

TEST_F(PrintAction, TheEmptyWindowPrintsTheBarePrefixes)
{
    REQUIRE_CUPS(CupsState::Default);
    FormMain->FlatSpeedButton2Click(FormMain->FlatEdit3);
    EXPECT_EQ(captions(), utf8({"        网吧充值收据", "充值类型:", "充值卡号:", "充值密码:", "充值金额:0",
                                "充值时间:168", "网吧名称:Orvane科技网吧", "联系电话:XXXXXX",
                                "简便的小票打印软件.", "", ".", "."}));
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    const PdfPage page = readPdf(pdf).pages.value(0);
    const QStringList printed = utf8({"网吧充值收据", "充值类型:", "充值卡号:", "充值密码:", "充值金额:0",
                                      "充值时间:168", "网吧名称:Orvane科技网吧", "联系电话:XXXXXX",
                                      "简便的小票打印软件.", "", ".", "."});
    const double tops[12] = {7.117, 15.583, 21.933, 28.283, 34.633, 40.983,
                             47.333, 53.683, 60.033, 66.383, 72.733, 79.083};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(page.lineAt(tops[i], 0.25), printed[i]) << "line " << i + 1;
}

TEST_F(PrintAction, EachReceiptHasAFormOfItsOwn)
{
    REQUIRE_CUPS(CupsState::Default);
    FormMain->FlatSpeedButton2Click(nullptr);
    QPointer<TPrintTesmar57> first = PrintTesmar57;
    ASSERT_FALSE(first.isNull());
    nextTurn();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(PrintTesmar57, nullptr);
    FormMain->FlatSpeedButton2Click(nullptr);
    EXPECT_NE(PrintTesmar57, nullptr);
}

TEST_F(PrintAction, AFailedPrintKeepsTheFocusAndTheFormForTheNext)
{
    REQUIRE_CUPS(CupsState::Default);
    // The form is built while the default stands; the default is lost before the print.
    vcl::Application->CreateForm(PrintTesmar57);
    TPrintTesmar57* form = PrintTesmar57;
    qputenv("LPDEST", "Unplugged");
    FormMain->FlatEdit3->SetFocus();
    EXPECT_THROW(FormMain->FlatSpeedButton2Click(nullptr), vcl::EPrinter);
    EXPECT_TRUE(FormMain->FlatEdit3->Focused());
    nextTurn();
    ASSERT_EQ(PrintTesmar57, form);
    qunsetenv("LPDEST");
    typeSale();
    FormMain->FlatSpeedButton2Click(nullptr);
    EXPECT_EQ(captions().mid(1, 1), utf8({"充值类型:金卡"}));
    EXPECT_EQ(captions().mid(8, 2), utf8({"note one", "note two"}));
    EXPECT_TRUE(FormMain->FlatEdit2->Focused());
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(15.583, 0.25), QString::fromUtf8("充值类型:金卡"));
}

TEST_F(PrintAction, WithoutADefaultTheErrorComesAndNoFormStays)
{
    REQUIRE_CUPS(CupsState::NoDefault);
    const int owned = vcl::Application->ComponentCount();
    std::vector<vcl::BoxReport> boxes;
    vcl::setBoxObserver([&](const vcl::BoxReport& r) { boxes.push_back(r); });
    FormMain->FlatSpeedButton2->Click();  // through the guard, as the toolkit calls it
    vcl::setBoxObserver(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].spec.text, "There is no default printer currently selected.");
    EXPECT_EQ(PrintTesmar57, nullptr);
    EXPECT_EQ(vcl::Application->ComponentCount(), owned);
    useCups(CupsState::Default);
}

TEST_F(PrintAction, WithoutPrintersNothingIsPrintedOrShown)
{
    REQUIRE_CUPS(CupsState::NoPrinter);
    std::vector<vcl::BoxReport> boxes;
    vcl::setBoxObserver([&](const vcl::BoxReport& r) { boxes.push_back(r); });
    const int before = vcl::TPrinter::LastJobId();
    FormMain->FlatSpeedButton2->Click();
    vcl::setBoxObserver(nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    EXPECT_TRUE(FormMain->FlatEdit2->Focused());
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
    useCups(CupsState::Default);
}

TEST_F(PrintAction, ASecondRequestWhileOneRunsIsIgnored)
{
    REQUIRE_CUPS(CupsState::Default);
    typeSale();
    bool tried = false;
    QTimer::singleShot(0, [&] {
        // Inside the running print: the window is live and the button can be clicked.
        tried = true;
        FormMain->FlatEdit2->setText("other card");
        const int running = vcl::TPrinter::LastJobId();
        FormMain->FlatSpeedButton2->Click();
        EXPECT_EQ(vcl::TPrinter::LastJobId(), running) << "the second request printed";
    });
    const int before = vcl::TPrinter::LastJobId();
    FormMain->FlatSpeedButton2Click(nullptr);
    EXPECT_TRUE(tried);
    EXPECT_NE(vcl::TPrinter::LastJobId(), before);
    EXPECT_EQ(captions()[2], QString::fromUtf8("充值卡号:  6222 0001 "));
    const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(21.933, 0.25), QString::fromUtf8("充值卡号: 6222 0001"));
}

// The receipt lies where it belongs on the paper whatever rim the driver
// reports: every word of it within 0.05 mm of where the roll without a rim
// puts it.
TEST_F(PrintAction, TheReceiptKeepsItsPlaceOnRollsWithARim)
{
    REQUIRE_CUPS(CupsState::Default);
    const QByteArray database = databaseHash();
    QList<Word> flush;
    for (const char* printer : {"POS58", "POS58-2mm", "POS58-4mm"}) {
        SCOPED_TRACE(printer);
        qputenv("LPDEST", printer);
        typeSale();
        FormMain->FlatSpeedButton2Click(nullptr);
        nextTurn();
        const QString pdf = waitForJob(CupsState::Default, vcl::TPrinter::LastJobId());
        ASSERT_FALSE(pdf.isEmpty());
        const PdfPage page = readPdf(pdf).pages.value(0);
        ASSERT_GE(page.words.size(), 12);
        if (flush.isEmpty()) {
            flush = page.words;
            EXPECT_EQ(page.lineAt(79.083, 0.25), ".");
            continue;
        }
        ASSERT_EQ(page.words.size(), flush.size());
        for (int i = 0; i < flush.size(); ++i) {
            SCOPED_TRACE(page.words[i].text.toStdString());
            EXPECT_EQ(page.words[i].text, flush[i].text);
            EXPECT_NEAR(page.words[i].xMin, flush[i].xMin, 0.05);
            EXPECT_NEAR(page.words[i].yMin, flush[i].yMin, 0.05);
        }
    }
    EXPECT_EQ(databaseHash(), database);
}

// A print service that does not answer is not "no printer": the operator is
// told through the failure path (the box; the focus stays for another try),
// nothing is printed, and once the service is back printing works again.
TEST_F(PrintAction, AStoppedPrintServiceIsReportedAndPrintingWorksOnceItIsBack)
{
    PrivateCups cups;
    if (const QString error = cups.start(); !error.isEmpty())
        GTEST_SKIP() << error.toStdString();
    struct Restore {
        ~Restore() { useCups(CupsState::Default); }
    } restore;
    cups.use();
    const QByteArray database = databaseHash();
    ASSERT_FALSE(database.isEmpty());
    typeSale();
    BoxRecorder recorder;
    FormMain->FlatSpeedButton2->Click();  // through the guard, as the toolkit calls it
    ASSERT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text.toStdString();
    ASSERT_FALSE(waitForJobIn(cups.jobFolder(), vcl::TPrinter::LastJobId()).isEmpty());
    nextTurn();
    const QStringList printed = cups.jobFiles();
    ASSERT_EQ(printed.size(), 1);

    const QString reported = QStringLiteral("The print service (CUPS) does not answer at %1; nothing was printed.")
                                 .arg(cups.socket());
    const auto printFails = [&](const char* when) {
        SCOPED_TRACE(when);
        activate();
        FormMain->FlatEdit3->SetFocus();
        const int before = vcl::TPrinter::LastJobId();
        const std::size_t seen = recorder.boxes.size();
        FormMain->FlatSpeedButton2->Click();
        ASSERT_EQ(recorder.boxes.size(), seen + 1);
        EXPECT_EQ(recorder.boxes.back().text, reported);
        EXPECT_EQ(recorder.boxes.back().icon, vcl::BoxIcon::Error);
        // The box has had the keyboard; back in the window, it is where it was.
        activate();
        EXPECT_TRUE(FormMain->FlatEdit3->Focused());
        EXPECT_EQ(vcl::TPrinter::LastJobId(), before);
    };
    // The next receipt's form cannot be built without the service.
    cups.stop();
    printFails("a new form");
    nextTurn();
    EXPECT_EQ(PrintTesmar57, nullptr);
    // A form built while the service ran stays, for the next print to use.
    ASSERT_TRUE(cups.start().isEmpty());
    vcl::Application->CreateForm(PrintTesmar57);
    TPrintTesmar57* kept = PrintTesmar57;
    cups.stop();
    printFails("a form that was built");
    nextTurn();
    EXPECT_EQ(PrintTesmar57, kept);

    ASSERT_TRUE(cups.start().isEmpty());
    EXPECT_EQ(cups.jobFiles(), printed) << "a job came out of a failed print";
    FormMain->FlatEdit2->setText("after the restart");
    activate();
    FormMain->FlatSpeedButton2->Click();
    EXPECT_EQ(recorder.boxes.size(), 2u);
    EXPECT_TRUE(FormMain->FlatEdit2->Focused());
    const QString pdf = waitForJobIn(cups.jobFolder(), vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(cups.jobFiles().size(), 2);
    EXPECT_EQ(readPdf(pdf).pages.value(0).lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:after the restart"));
    EXPECT_EQ(databaseHash(), database);
}

}  // namespace
