// The built program copied into a folder of its own: it looks for data.mdb
// beside its own file, and an ended desktop session leaves the sales rows.

#include "MdbExport.h"
#include "ProgramFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef VARNOCT_TEST_SEAMS
        GTEST_SKIP() << "the program is built without its test seams (VARNOCT_TEST_SEAMS)";
#endif
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(folder_.copyProgram());
    }

    // Starts the copy, waits until it has shown `boxes` message boxes (each is
    // answered at once), then ends the desktop session.
    QStringList runUntilBoxes(int boxes)
    {
        const QString log = folder_.file("boxes.log");
        QProcess process;
        QProcessEnvironment env = folder_.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VARNOCT_TEST_BOX_LOG", log);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath());  // not the program's folder
        process.start(folder_.programFile(), {});
        EXPECT_TRUE(process.waitForStarted(10000));
        QStringList lines;
        for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(50)) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= boxes || process.state() != QProcess::Running)
                break;
        }
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        return lines;
    }

    testsupport::ProgramFolder folder_;
};

TEST_F(ProgramFolder, WithoutDataMdbBesideItTheProgramSaysSoAndNamesThatFile)
{
    const QStringList boxes = runUntilBoxes(2);
    ASSERT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes[0], QString::fromUtf8("title=Error\ticon=error\tbuttons=&Yes\tmodal=1\ttext=提示：数据库连接出错！"));
    EXPECT_TRUE(boxes[1].startsWith("title=Varnoct\ticon=error\tbuttons=OK\t")) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(folder_.database())) << boxes[1].toStdString();
}

TEST_F(ProgramFolder, AnEndedSessionLeavesTheSalesRows)
{
    // No notes table: the box it gives at show tells that the window is up.
    const QString database = folder_.database();
    const QString recipe = folder_.file("data.recipe");
    QFile out(recipe);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("table xiaoshou\ncolumn 编号 Long autonumber\ncolumn 充值卡号 Text 50\nrow NULL 1001\nrow NULL 1002\n");
    out.close();
    QProcess jettool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JET_PASSWORD", "953217");
    jettool.setProcessEnvironment(env);
    jettool.start(QStringLiteral(VARNOCT_JETTOOL), {"create", database, recipe});
    ASSERT_TRUE(jettool.waitForFinished(30000));
    ASSERT_EQ(jettool.exitCode(), 0) << jettool.readAllStandardError().toStdString();

    const QStringList boxes = runUntilBoxes(1);
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains("beizhu")) << boxes[0].toStdString();
    EXPECT_EQ(testsupport::exportedRows(database.toStdString(), "xiaoshou").size(), 2u);
}

}  // namespace
