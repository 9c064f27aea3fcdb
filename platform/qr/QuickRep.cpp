#include "QuickRep.h"

#include "Printers.h"
#include "QRPreview.h"
#include "QRProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>

#include <cmath>
#include <memory>

namespace qr {

TQuickRep::TQuickRep(vcl::TComponent* owner) : vcl::TComponent(owner)
{
    // A new report looks for the default printer, so without one it cannot be
    // made while printers are installed. Its page starts as A4 on any printer;
    // a stored page replaces it, so the driver's own paper is not asked for.
    vcl::TPrinter printer(vcl::TPrinter::DriverReading::Skip);
    Page.Values = {100, 2970, 100, 2100, 100, 100, 0};
}

// Bands hold the report by a guarded pointer, so they let go of it by themselves.
TQuickRep::~TQuickRep() = default;

QList<TQRBand*> TQuickRep::Bands() const { return alive(bands_); }

void TQuickRep::produce(const std::function<QRCanvas(int page)>& startPage)
{
    // Only an open dataset has records; none does, so the report is empty and
    // prints its bands once each only when asked to print when empty.
    if (!PrintIfEmpty)
        return;
    int page = 1;
    QRCanvas canvas = startPage(page);
    const double left = Page[TQRPage::LeftMargin];
    const double bottom = Page[TQRPage::Length] - Page[TQRPage::BottomMargin];
    double top = Page[TQRPage::TopMargin];
    for (TQRBandType type : {rbTitle, rbColumnHeader, rbDetail, rbSummary}) {
        for (TQRBand* band : Bands()) {
            if (band->BandType != type)
                continue;
            if (top + band->Height > bottom && top > Page[TQRPage::TopMargin]) {
                canvas = startPage(++page);
                top = Page[TQRPage::TopMargin];
            }
            if (canvas.painter)
                band->print(canvas, left, top);
            top += band->Height;
        }
    }
}

namespace {
// Marks a report busy for one run, and available again however the run ends.
class BusyRun {
public:
    explicit BusyRun(bool& busy) : busy_(busy), before_(busy) { busy_ = true; }
    ~BusyRun() { busy_ = before_; }
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;

private:
    bool& busy_;
    bool before_;
};
}  // namespace

void TQuickRep::Print()
{
    if (busy_)
        return;
    printOn(PrinterSettings.PrinterName, PrinterSettings.Copies, PrinterSettings.FirstPage,
            PrinterSettings.LastPage);
}

void TQuickRep::printOn(const QString& printerName, int copies, int firstPage, int lastPage)
{
    vcl::TPrinter printer;
    if (printer.PrinterName().isEmpty())
        return;
    if (!printerName.isEmpty())
        printer.SelectPrinter(printerName);
    printWith(printer, copies, firstPage, lastPage);
}

namespace {
// The window that was active before the progress window came up gets the
// activation back when it goes, so the operator's field keeps the keyboard.
class ActivationKeeper {
public:
    ActivationKeeper() : window_(QApplication::activeWindow()) {}
    ~ActivationKeeper()
    {
        if (window_ && window_->isVisible()) {
            window_->activateWindow();
            QApplication::setActiveWindow(window_);
        }
    }
    ActivationKeeper(const ActivationKeeper&) = delete;
    ActivationKeeper& operator=(const ActivationKeeper&) = delete;

private:
    QPointer<QWidget> window_;
};
}  // namespace

void TQuickRep::printWith(vcl::TPrinter& printer, int copies, int firstPage, int lastPage)
{
    ActivationKeeper activation;
    std::unique_ptr<TQRProgressForm> progress;
    if (ShowProgress) {
        progress = std::make_unique<TQRProgressForm>(&printer);
        progress_ = progress.get();
        progress->show();
    }
    BusyRun run(busy_);

    vcl::PrintRequest request;
    request.customPaper = Page.PaperSize == Custom;
    request.paperWidth = static_cast<int>(std::lround(Page[TQRPage::Width]));
    request.paperLength = static_cast<int>(std::lround(Page[TQRPage::Length]));
    request.orientation = Page.Orientation == poLandscape ? vcl::DMORIENT_LANDSCAPE : vcl::DMORIENT_PORTRAIT;
    request.copies = copies;
    printer.JobDeviceMode() = vcl::prepareDeviceMode(printer.Capabilities().deviceMode, request);
    printer.Title = ReportTitle;

    const auto wanted = [&](int page) {
        return (firstPage <= 0 || page >= firstPage) && (lastPage <= 0 || page <= lastPage);
    };
    try {
        produce([&](int page) {
            if (!wanted(page))
                return QRCanvas{};
            if (printer.Printing())
                printer.NewPage();
            else
                printer.BeginDoc();
            // The canvas starts at the printable area's corner, which lies the
            // printer's offset in from the paper's.
            return QRCanvas{printer.Canvas(), printer.Canvas()->device(), printer.XDPI(), printer.YDPI(),
                            printer.PageOffsetX(), printer.PageOffsetY()};
        });
        if (printer.Printing())
            printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

void TQuickRep::Preview()
{
    if (busy_)
        return;
    QCoreApplication::processEvents();
    BusyRun run(busy_);
    TQRPreviewForm window(this);
    window.render();
    QEventLoop loop;
    connect(&window, &TQRPreviewForm::closed, &loop, &QEventLoop::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    window.show();
    if (window.isVisible())
        loop.exec();
}

}  // namespace qr
