/*
 * Tests the program's unit table from two sides. In this process, the last six entries are wrapped
 * in recorders and run through the table runner, which shows the order of starting and stopping.
 * From outside, the built program is started as a child process, steered by environment variables,
 * and judged by its exit code and the message boxes it logs. The in-process recorders share two
 * globals, so the real entries must be copied in and the record emptied before the runner starts.
 */
#include "VarnoctUnits.h"

#include "PlatformUnits.h"
#include "ProgramFolder.h"
#include "Program.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

namespace {

// Records the program's own steps in the order they run.
std::vector<std::string> calls;
// The real entries from table positions 88 to 93. The wrappers below take no arguments, so they
// find their unit here by template index, and the array must be filled before any of them runs.
std::array<rtl::UnitEntry, 6> own;

// Each K yields a separate function without parameters, which is the form a table entry holds.
template <int K>
void up()
{
    // Recorded before the real step runs, so a step that throws would still appear in the list.
    calls.push_back("up " + own[K].name);
    if (own[K].initialization)
        own[K].initialization();
}
template <int K>
void down()
{
    // Also recorded first, and recorded even if the unit has no shutdown step to call.
    calls.push_back("down " + own[K].name);
    if (own[K].finalization)
        own[K].finalization();
}

// What is left of a finished child process. The boxes hold one string per non-empty log line, with
// tabs between the fields of a line.
struct ChildRun {
    int exitCode = -1;
    bool crashed = false;
    QStringList boxes;
};

// Tells from the Linux process status whether a handler for SIGTERM is installed. A status file
// that cannot be opened, or one without the SigCgt line, counts as no handler.
bool catchesTerminate(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The value after the seven characters of the label is a hexadecimal mask in which signal n
    // owns bit n - 1. SIGTERM is 15, so a mask of 4000 shifted right by 14 leaves 1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Runs the built program with the test seams set; a normal run is ended the way a logout ends it.
ChildRun runProgram(const QStringList& environment, bool endItOurselves)
{
    // A new directory for each run means no box from an earlier run can be read back. It is
    // removed on return, so the log has to be read before then.
    QTemporaryDir dir;
    QString log = dir.filePath("boxes.log");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VARNOCT_TEST_BOX_LOG", log);
    // Only the first equals sign separates name from value; later ones stay in the value. These
    // entries are inserted last and so win over inherited ones of the same name.
    for (const QString& item : environment)
        env.insert(item.section('=', 0, 0), item.section('=', 1));
    program.setProcessEnvironment(env);
    program.start(testsupport::builtProgram(), {});
    EXPECT_TRUE(program.waitForStarted(10000));
    if (endItOurselves) {
        // Once the program catches SIGTERM (the application object is up), end the session the way a logout does.
        QElapsedTimer clock;
        clock.start();
        // A SIGTERM sent before the handler exists would kill the child by default action, and
        // QProcess would report that as a crash. The 20 second limit keeps a child that never
        // installs a handler from blocking the test for good.
        while (program.state() == QProcess::Running && !catchesTerminate(program.processId()) && clock.elapsed() < 20000)
            QThread::msleep(20);
        // Gives the child a little more time after the handler appears and brings the process
        // state up to date for the check below. Running into the timeout is the usual case, so the
        // result is not tested.
        program.waitForFinished(300);
        if (program.state() == QProcess::Running)
            program.terminate();
    }
    EXPECT_TRUE(program.waitForFinished(30000));
    ChildRun run;
    // Qt's exit code means something only after a normal exit, so the crash flag is kept beside
    // it.
    run.crashed = program.exitStatus() == QProcess::CrashExit;
    run.exitCode = program.exitCode();
    // If there is no log to open, the list stays empty, which the tests read as a run that showed
    // no box.
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        run.boxes = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// Runs of the built program, steered through its test seams.
class ProgramRun : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so no child process is started in
    // that case.
    void SetUp() override
    {
#ifndef VARNOCT_TEST_SEAMS
        GTEST_SKIP() << "the program is built without its test seams (VARNOCT_TEST_SEAMS)";
#endif
    }
};

}  // namespace

TEST(UnitTable, NinetyFourEntriesWithTheProgramsOwnSixLast)
{
    auto units = varnoctUnits();
    // Fatal on a mismatch, because the checks below index up to 88 + 5 = 93.
    ASSERT_EQ(static_cast<int>(units.size()), varnoctUnitCount);
    const char* names[] = {"BarLL", "BarHL", "Barcode", "UnitPrintTesmar57", "UnitMain", "Varnoct"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(units[88 + i].name, names[i]);
    EXPECT_EQ(units[93].initialization, nullptr);  // the program's own unit has no start-up step
    EXPECT_NE(units[93].finalization, nullptr);
    for (int k = 0; k < 93; ++k)
        EXPECT_FALSE(units[k].name.empty()) << k + 1;
}

TEST(UnitTable, OwnUnitsStartInTableOrderAfterThePlatformsAndShutDownFrom94)
{
    auto units = varnoctUnits();
    for (int i = 0; i < 6; ++i)
        own[i] = units[88 + i];
    // The platform's steps are the toolkit of this very test process; only their places count here.
    std::vector<rtl::UnitEntry> table;
    // The placeholders keep names and places but have no steps, so the six real units still sit at
    // indexes 88 to 93 and the runner counts to 94.
    for (int k = 0; k < 88; ++k)
        table.push_back({units[k].name, nullptr, nullptr});
    table.push_back({own[0].name, up<0>, down<0>});
    table.push_back({own[1].name, up<1>, down<1>});
    table.push_back({own[2].name, up<2>, down<2>});
    table.push_back({own[3].name, up<3>, down<3>});
    table.push_back({own[4].name, up<4>, down<4>});
    // Start-up stays null as in the real entry, so this unit shows up in the record only when it
    // shuts down.
    table.push_back({own[5].name, nullptr, down<5>});
    rtl::UnitTable runner(table);
    calls.clear();
    runner.startUp();
    // Entries without a start-up step count as well: only five entries here have one, yet progress
    // reaches 94.
    EXPECT_EQ(runner.progress(), 94);
    runner.shutDown();
    EXPECT_EQ(runner.progress(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"up BarLL", "up BarHL", "up Barcode", "up UnitPrintTesmar57",
                                               "up UnitMain", "down Varnoct", "down UnitMain",
                                               "down UnitPrintTesmar57", "down Barcode", "down BarHL", "down BarLL"}));
}

TEST_F(ProgramRun, ANormalRunEndsWithExitCodeZeroAndNoBox)
{
    ChildRun run = runProgram({}, true);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
}

TEST_F(ProgramRun, AFailureInAUnitsStartUpIsRuntimeError217)
{
    // The first and the last of the program's own units that have a start-up step.
    for (const char* unit : {"BarLL", "UnitMain"}) {
        ChildRun run = runProgram({QStringLiteral("VARNOCT_TEST_FAULT=%1").arg(unit)}, false);
        EXPECT_FALSE(run.crashed) << unit;
        EXPECT_EQ(run.exitCode, 217) << unit;
        ASSERT_EQ(run.boxes.size(), 1) << unit;
        EXPECT_TRUE(run.boxes[0].contains(QRegularExpression(
            "^title=Error\ticon=error\tbuttons=OK\tmodal=.\ttext=Runtime error 217 at [0-9A-F]{8}$")))
            << run.boxes[0].toStdString();
    }
}

TEST_F(ProgramRun, ACorruptBackgroundPictureEndsWithTheApplicationErrorBoxAndExitCodeOne)
{
    QTemporaryDir dir;
    // The first sample is built with an explicit length because it contains zero bytes, at which a
    // plain C string would end.
    struct Case {
        QByteArray bytes;
        const char* className;
    } cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 17), "EJPEG"},
        {QByteArray(), "EInvalidGraphic"},
        {QByteArray("GIF89a not a jpeg"), "EInvalidGraphic"},
    };
    for (const auto& c : cases) {
        QString path = dir.filePath("picture.jpg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out the buffered bytes before the child process opens the picture.
        file.close();
        ChildRun run = runProgram({"VARNOCT_TEST_PICTURE=" + path}, false);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.boxes.size(), 1);
        const QString& box = run.boxes[0];
        EXPECT_TRUE(box.startsWith("title=Application Error\ticon=error\tbuttons=OK\tmodal=1\t")) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("Exception %1 in module Varnoct at ").arg(c.className))) << box.toStdString();
        // Once unescaped, the pattern wants a full stop, then a backslash and the letter n as two
        // characters, then more text. A line break inside a box is thus expected in escaped form,
        // which keeps each box on one log line.
        EXPECT_TRUE(box.contains(QRegularExpression(" at [0-9A-F]{8}\\.\\\\n."))) << box.toStdString();
    }
}
