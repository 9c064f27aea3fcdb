// The built program on the private display, with its window manager, and the
// private CUPS: a sale typed with the keyboard, Enter in the amount field, the
// receipt read back from the PDF the spooler kept; and the same with a print
// service that stops and comes back.

#include "PrintTestSupport.h"
#include "X11Probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// The private display of scripts/test.sh, with its window manager: the keys
// go where a desktop sends them, to the window that has the focus.
QString testDisplay() { return qEnvironmentVariable("VARNOCT_TEST_DISPLAY"); }

QString xdotool(const QStringList& args) { return e2e::xdotool(testDisplay(), args); }

// The newest job file in the folder that was not there before.
QString newJob(const QString& folder, const QStringList& before, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        for (const QString& name : jobFilesIn(folder))
            if (!before.contains(name))
                return QDir(folder).filePath(name);
        QThread::msleep(50);
    }
    return {};
}

// The program runs from a folder of its own beside a copy of its data.mdb, so
// no other test's use of the database meets it. Its message boxes are written
// to a log and answered at once.
class Program {
public:
    Program(const QString& display, const QString& cupsServer)
        : run_(display, {"CUPS_SERVER=" + cupsServer, "VARNOCT_TEST_BOX_LOG=" + boxLog()})
    {
    }
    qint64 pid() const { return run_.pid(); }
    QString database() const { return run_.file("data.mdb"); }
    QStringList boxes() const
    {
        QFile log(boxLog());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)
                                             : QStringList();
    }

    // The main window, the program's visible window with the main caption, active; empty
    // when it did not come up, with the windows seen in *seen.
    QString activeMainWindow(QStringList* seen) const
    {
        QString window;
        QElapsedTimer timer;
        timer.start();
        while (window.isEmpty() && timer.elapsed() < 60000) {
            for (const QString& id :
                 xdotool({"search", "--onlyvisible", "--pid", QString::number(pid())}).split('\n', Qt::SkipEmptyParts)) {
                const QString name = xdotool({"getwindowname", id});
                *seen << name + " " + xdotool({"getwindowgeometry", id}).simplified();
                if (name.startsWith(QString::fromUtf8("充值小票打印软件")))
                    window = id;
            }
            if (window.isEmpty())
                QThread::msleep(100);
        }
        seen->removeDuplicates();
        if (!window.isEmpty()) {
            xdotool({"windowactivate", "--sync", window});
            QThread::msleep(300);
        }
        return window;
    }

private:
    QString boxLog() const { return logs_.filePath("boxes.log"); }

    QTemporaryDir logs_;
    e2e::ProgramRun run_;
};

void type(const QString& text)
{
    xdotool({"type", "--delay", "20", text});
    QThread::msleep(100);
}

void enter()
{
    xdotool({"key", "Return"});
    QThread::msleep(150);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PrintedSale, ATypedSaleComesOutOfThePrinter)
{
#ifndef VARNOCT_TEST_SEAMS
    GTEST_SKIP() << "the program is built without its test seams (VARNOCT_TEST_SEAMS)";
#endif
    if (!useCups(CupsState::Default))
        GTEST_SKIP() << "needs the CUPS daemons of scripts/test.sh";
    const QString display = testDisplay();
    if (display.isEmpty())
        GTEST_SKIP() << "needs the private display of scripts/test.sh";
    Program program(display, qEnvironmentVariable("VARNOCT_CUPS_DEFAULT"));
    QStringList seen;
    ASSERT_FALSE(program.activeMainWindow(&seen).isEmpty())
        << "the main window did not come up; windows seen: " << seen.join("; ").toStdString();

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
    const QString pdf = newJob(jobFolder(CupsState::Default), before);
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
    const QString next = newJob(jobFolder(CupsState::Default), second);
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(readPdf(next).pages.value(0).lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:9"));
}

// The print service stops between two sales: the operator is told, with the
// focus left in the amount field, so that Enter there prints the receipt once
// the service is back. Nothing is printed meanwhile, and data.mdb stays as it was.
TEST(PrintedSale, AStoppedPrintServiceIsReportedAndTheSalePrintsOnceItIsBack)
{
#ifndef VARNOCT_TEST_SEAMS
    GTEST_SKIP() << "the program is built without its test seams (VARNOCT_TEST_SEAMS)";
#endif
    const QString display = testDisplay();
    if (display.isEmpty())
        GTEST_SKIP() << "needs the private display of scripts/test.sh";
    PrivateCups cups;
    if (const QString error = cups.start(); !error.isEmpty())
        GTEST_SKIP() << error.toStdString();
    Program program(display, cups.socket());
    const QByteArray database = fileBytes(program.database());
    QStringList seen;
    ASSERT_FALSE(program.activeMainWindow(&seen).isEmpty())
        << "the main window did not come up; windows seen: " << seen.join("; ").toStdString();

    type("Gold");
    enter();
    type("1001");
    enter();
    enter();
    type("50");
    enter();
    ASSERT_FALSE(newJob(cups.jobFolder(), {}).isEmpty()) << "the first receipt did not arrive";
    const QStringList printed = cups.jobFiles();

    // The next sale, with the service gone.
    cups.stop();
    QThread::msleep(300);
    type("1002");
    enter();
    enter();
    type("30");
    enter();
    QElapsedTimer timer;
    timer.start();
    while (program.boxes().isEmpty() && timer.elapsed() < 20000)
        QThread::msleep(50);
    const QStringList boxes = program.boxes();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains("icon=error")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("text=The print service (CUPS) does not answer at %1; nothing was printed.")
                                      .arg(cups.socket())))
        << boxes[0].toStdString();

    // Back, the service has no job from the failed print; Enter in the amount
    // field, which kept the focus, prints the sale.
    ASSERT_TRUE(cups.start().isEmpty());
    EXPECT_EQ(cups.jobFiles(), printed);
    QThread::msleep(300);
    enter();
    const QString pdf = newJob(cups.jobFolder(), printed);
    ASSERT_FALSE(pdf.isEmpty()) << "Enter in the amount field printed nothing";
    const PdfPage page = readPdf(pdf).pages.value(0);
    EXPECT_EQ(page.lineAt(21.933, 0.25), QString::fromUtf8("充值卡号:1002"));
    EXPECT_EQ(page.lineAt(34.633, 0.25), QString::fromUtf8("充值金额:30"));
    EXPECT_EQ(program.boxes().size(), 1);
    EXPECT_EQ(cups.jobFiles().size(), printed.size() + 1);
    EXPECT_EQ(fileBytes(program.database()), database);
}

}  // namespace
