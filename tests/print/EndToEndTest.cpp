// The built program on the private display, with its window manager, and the
// private CUPS: a sale typed with the keyboard, Enter in the amount field, the
// receipt read back from the PDF the spooler kept.

#include "PrintTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

QString xdotool(const QStringList& args)
{
    QProcess process;
    process.start("xdotool", args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The newest job file that was not there before.
QString newJob(const QStringList& before, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        for (const QString& name : jobFiles(CupsState::Default))
            if (!before.contains(name))
                return QDir(jobFolder(CupsState::Default)).filePath(name);
        QThread::msleep(50);
    }
    return {};
}

// The program runs from a folder of its own beside a copy of its data.mdb, so
// no other test's use of the database meets it.
class Program {
public:
    explicit Program(const QString& display)
    {
        const QString built = QFileInfo(VARNOCT_PROGRAM).absolutePath();
        const QString program = folder_.filePath("Varnoct");
        QFile::copy(VARNOCT_PROGRAM, program);
        QFile::copy(built + "/data.mdb", folder_.filePath("data.mdb"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.insert("CUPS_SERVER", qEnvironmentVariable("VARNOCT_CUPS_DEFAULT"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder_.path());
        process_.start(program, {});
    }
    ~Program()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    qint64 pid() const { return process_.processId(); }

private:
    QTemporaryDir folder_;
    QProcess process_;
};

TEST(EndToEnd, ATypedSaleComesOutOfThePrinter)
{
    if (!useCups(CupsState::Default))
        GTEST_SKIP() << "needs the CUPS daemons of scripts/test.sh";
    // The private display of scripts/test.sh, with its window manager: the
    // keys go where a desktop sends them, to the window that has the focus.
    const QString display = qEnvironmentVariable("VARNOCT_TEST_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "needs the private display of scripts/test.sh";
    qputenv("DISPLAY", display.toLocal8Bit());
    Program program(display);

    // The main window: the program's biggest visible window.
    QString window;
    QElapsedTimer timer;
    timer.start();
    QStringList seen;
    while (window.isEmpty() && timer.elapsed() < 60000) {
        for (const QString& id :
             xdotool({"search", "--onlyvisible", "--pid", QString::number(program.pid())}).split('\n',
                                                                                              Qt::SkipEmptyParts)) {
            const QString geometry = xdotool({"getwindowgeometry", id});
            seen << xdotool({"getwindowname", id}) + " " + geometry.simplified();
            if (geometry.contains("570x624") || geometry.contains("570x"))
                window = id;
        }
        if (window.isEmpty())
            QThread::msleep(100);
    }
    seen.removeDuplicates();
    ASSERT_FALSE(window.isEmpty()) << "the main window did not come up; windows seen: "
                                   << seen.join("; ").toStdString();
    xdotool({"windowactivate", "--sync", window});
    QThread::msleep(300);

    const auto type = [&](const QString& text) {
        xdotool({"type", "--delay", "20", text});
        QThread::msleep(100);
    };
    const auto enter = [&] {
        xdotool({"key", "Return"});
        QThread::msleep(150);
    };
    // The window opens with the focus on the recharge type; Enter walks on to
    // the card number, the password and the amount, whose text a field that
    // takes the focus selects, and Enter there prints.
    type("Gold");
    enter();
    type("6222 0001");
    enter();
    type("s3cr3t");
    enter();
    type("50");
    const QStringList before = jobFiles(CupsState::Default);
    enter();
    const QString pdf = newJob(before);
    ASSERT_FALSE(pdf.isEmpty()) << "no receipt arrived";
    const PdfDocument doc = readPdf(pdf);
    ASSERT_EQ(doc.pages.size(), 1);
    const PdfPage& page = doc.pages[0];
    EXPECT_NEAR(page.width, 56.885, 0.2);
    EXPECT_NEAR(page.height, 1735.402, 0.2);
    EXPECT_EQ(page.lineAt(7.117, 0.25), QString::fromUtf8("网吧充值收据"));
    EXPECT_EQ(page.lineAt(15.583, 0.25), QString::fromUtf8("充值类型:Gold"));
    EXPECT_EQ(page.lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:6222 0001"));
    EXPECT_EQ(page.lineAt(28.283, 0.25), QString::fromUtf8("充值密码:s3cr3t"));
    EXPECT_EQ(page.lineAt(34.633, 0.25), QString::fromUtf8("充值金额:50"));
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^充值时间:\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"))
                    .match(page.lineAt(40.983, 0.25))
                    .hasMatch())
        << page.lineAt(40.983, 0.25).toStdString();
    EXPECT_EQ(page.lineAt(47.333, 0.25), QString::fromUtf8("网吧名称:Orvane科技网吧"));
    EXPECT_EQ(page.lineAt(79.083, 0.25), ".");
    EXPECT_EQ(jobInfo(pdf).value("copies"), "1");
    EXPECT_EQ(pdfFonts(pdf), receiptFonts);

    // The focus is back on the card number, whose text is selected: what is
    // typed now replaces it; Enter walks on through password and amount again.
    QThread::msleep(300);
    type("9");
    enter();
    enter();
    const QStringList second = jobFiles(CupsState::Default);
    enter();
    const QString next = newJob(second);
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(readPdf(next).pages.value(0).lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:9"));
}

}  // namespace
