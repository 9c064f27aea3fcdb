// How long one receipt takes from the start of the print action to the job
// accepted by CUPS, against `lp` submitting the same PDF, in one run. Goal:
// within 1.5 times lp. Start it with bench/print/run.sh, which brings up the
// daemons. The report engine alone is timed too, to show where time goes.

#include "Graphics.h"
#include "PlatformUnits.h"
#include "Printers.h"
#include "QuickRep.h"
#include "TApplication.h"
#include "UnitMain.h"
#include "UnitPrintTesmar57.h"
#include "VarnoctUnits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The receipt page: twelve lines on one title band.
struct Receipt {
    vcl::TComponent form;
    qr::TQuickRep* report = new qr::TQuickRep(&form);
    Receipt()
    {
        report->Page.PaperSize = qr::Custom;
        report->Page.Values = {50, 17354.0208333333, 50, 568.854166666667, 50, 50, 0};
        auto* band = new qr::TQRBand(&form);
        band->setParentReport(report);
        band->Height = 799.041666666667;
        band->Width = 468.3125;
        for (int line = 0; line < 12; ++line) {
            auto* label = new qr::TQRLabel(&form);
            label->setBand(band);
            label->Top = line == 0 ? 21.1666666666667 : 105.833333333333 + (line - 1) * 63.5;
            label->Height = 47.625;
            label->Font = QFont(line == 0 ? "Times New Roman" : "Arial");
            label->FontSize = line == 0 ? 12 : 10;
            label->Loaded();
            label->setCaption(QString::fromUtf8(line == 0 ? "        网吧充值收据" : "充值卡号:1234567890"));
        }
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> timeRuns(int runs, const std::function<void()>& fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::setCommandLine(argc, argv);
    vcl::startControls();
    vcl::registerStandardClasses();
    vcl::registerPictureFormat("JPEG", std::string("\xFF\xD8", 2), vcl::decodeJpeg);
    registerVarnoctResources();
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    if (qEnvironmentVariableIsEmpty("VARNOCT_CUPS_OUT_DEFAULT")) {
        std::fprintf(stderr, "start me with bench/print/run.sh\n");
        return 2;
    }
    Receipt receipt;
    receipt.report->ShowProgress = true;
    receipt.report->Print();  // warm up fonts and the connection
    const QString job = QDir(qEnvironmentVariable("VARNOCT_CUPS_OUT_DEFAULT"))
                            .filePath(QStringLiteral("job-%1.pdf").arg(vcl::TPrinter::LastJobId()));
    for (int i = 0; i < 500 && !QFile::exists(job); ++i)
        QThread::msleep(10);
    const QString same = QDir::temp().filePath("varnoct-bench-receipt.pdf");
    QFile::remove(same);
    if (!QFile::copy(job, same)) {
        std::fprintf(stderr, "the warm-up job did not arrive\n");
        return 1;
    }

    vcl::Application->CreateForm(FormMain);
    FormMain->Show();
    const auto lpOnce = [&] {
        QProcess process;
        process.start("lp", {"-d", "POS58", "-t", "", "-o", "media=Custom.56.9x1735.4mm", same});
        process.waitForFinished();
    };
    // The action and lp take turns, so both meet the same load of the machine.
    std::vector<double> action, lp;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        FormMain->FlatSpeedButton2Click(FormMain->FlatSpeedButton2);
        action.push_back(timer.nsecsElapsed() / 1e6);
        // The print form goes on the next turn of the loop, after the action.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lp.push_back(timeRuns(1, lpOnce)[0]);
    }
    const auto ours = timeRuns(runs, [&] { receipt.report->Print(); });
    const auto build = timeRuns(runs, [&] {
        vcl::Application->CreateForm(PrintTesmar57);
        PrintTesmar57->Free();
    });
    QFile::remove(same);
    std::printf("print action to job accepted: median %.2f ms over %d runs\n", median(action), runs);
    std::printf("report engine alone:          median %.2f ms\n", median(ours));
    std::printf("building the print form:      median %.2f ms\n", median(build));
    std::printf("lp with the same PDF:         median %.2f ms\n", median(lp));
    std::printf("ratio action / lp: %.2f (goal: at most 1.5)\n", median(action) / median(lp));
    FormMain->Free();
    vcl::stopControls();
    return 0;
}
