// The built program under the virtual display with the private CUPS: a sale
// typed with the keyboard, the print button clicked, the receipt read back
// from the PDF the spooler kept.

#include "PrintTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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

class Program {
public:
    explicit Program(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.insert("CUPS_SERVER", qEnvironmentVariable("VARNOCT_CUPS_DEFAULT"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QFileInfo(VARNOCT_PROGRAM).absolutePath());
        process_.start(VARNOCT_PROGRAM, {});
    }
    ~Program()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

TEST(EndToEnd, ATypedSaleComesOutOfThePrinter)
{
    const QString display = qEnvironmentVariable("VARNOCT_TEST_DISPLAY");
    if (display.isEmpty() || !useCups(CupsState::Default))
        GTEST_SKIP() << "needs the display and the CUPS daemons of scripts/test.sh";
    qputenv("DISPLAY", display.toLocal8Bit());
    Program program(display);

    // The main window: the program's biggest visible window.
    QString window;
    QElapsedTimer timer;
    timer.start();
    while (window.isEmpty() && timer.elapsed() < 20000) {
        for (const QString& id :
             xdotool({"search", "--onlyvisible", "--pid", QString::number(program.pid())}).split('\n',
                                                                                              Qt::SkipEmptyParts)) {
            const QString geometry = xdotool({"getwindowgeometry", id});
            if (geometry.contains("570x624") || geometry.contains("570x"))
                window = id;
        }
        if (window.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(window.isEmpty()) << "the main window did not come up";
    xdotool({"windowactivate", "--sync", window});
    QThread::msleep(300);

    // Field centres in the window: the entry panel lies at 16, 32.
    const auto click = [&](int x, int y) {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
        QThread::msleep(100);
    };
    const auto type = [&](const QString& text) {
        xdotool({"type", "--delay", "20", text});
        QThread::msleep(100);
    };
    click(316, 157);  // card number
    type("6222 0001");
    click(316, 205);  // card password
    type("s3cr3t");
    click(316, 253);  // amount
    xdotool({"key", "ctrl+a"});
    type("50");

    const QStringList before = jobFiles(CupsState::Default);
    click(404, 456);  // the print button
    const QString pdf = newJob(before);
    ASSERT_FALSE(pdf.isEmpty()) << "no receipt arrived";
    const PdfDocument doc = readPdf(pdf);
    ASSERT_EQ(doc.pages.size(), 1);
    const PdfPage& page = doc.pages[0];
    EXPECT_NEAR(page.width, 56.885, 0.2);
    EXPECT_NEAR(page.height, 1735.402, 0.2);
    EXPECT_EQ(page.lineAt(7.117, 0.25), QString::fromUtf8("网吧充值收据"));
    EXPECT_EQ(page.lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:6222 0001"));
    EXPECT_EQ(page.lineAt(28.283, 0.25), QString::fromUtf8("充值密码:s3cr3t"));
    EXPECT_EQ(page.lineAt(34.633, 0.25), QString::fromUtf8("充值金额:50"));
    EXPECT_EQ(page.lineAt(47.333, 0.25), QString::fromUtf8("网吧名称:Orvane科技网吧"));
    EXPECT_EQ(page.lineAt(79.083, 0.25), ".");
    EXPECT_EQ(jobInfo(pdf).value("copies"), "1");

    // The focus is back on the card number, whose text is selected as a field
    // that takes the focus selects it: what is typed now replaces it.
    QThread::msleep(300);
    type("9");
    const QStringList second = jobFiles(CupsState::Default);
    click(404, 456);
    const QString next = newJob(second);
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(readPdf(next).pages.value(0).lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:9"));
}

}  // namespace
