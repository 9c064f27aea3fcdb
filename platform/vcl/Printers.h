#pragma once
// The printer object: one per print. It lists the installed CUPS printers and
// takes the one the system names as default at the moment it is made. Pages
// are drawn into a PDF with Qt's PDF writer. The job is opened with CUPS when
// the document begins and gets the PDF when it ends; while CUPS takes it the
// event loop keeps running, so the windows stay live.
//
// Canvas coordinates are device pixels at the printer's resolution, measured
// from the corner of the printable area, as a driver's device context is: a
// caller that wants a position from the paper's edge subtracts PageOffset.

#include "PrinterDeviceMode.h"
#include "Exception.h"

#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

class QPainter;
class QPdfWriter;

namespace vcl {

class EPrinter : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    const char* className() const override { return "EPrinter"; }
};

// What a driver reports of itself, read from the CUPS destination and its PPD.
struct PrinterCapabilities {
    DeviceMode deviceMode;  // the driver's current mode; fields = what it lists
    int resolutionX = 300;  // dots per inch
    int resolutionY = 300;
    // The unprintable rim of the current paper in tenths of a millimetre, as
    // exact as the driver states it (CUPS: hundredths).
    double offsetLeft = 0;
    double offsetTop = 0;
    double offsetRight = 0;
    double offsetBottom = 0;
};

class TPrinter {
public:
    enum class DriverReading { Read, Skip };
    // Finds the default printer. With printers but no usable default it raises
    // "There is no default printer currently selected". Unless told to skip
    // it, the default's driver is read meanwhile, in the background.
    explicit TPrinter(DriverReading reading = DriverReading::Read);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    const QStringList& Printers() const;
    // The printer a job goes to; empty exactly when there are no printers.
    const QString& PrinterName() const { return printerName_; }

    // Sends the job to another installed printer instead of the default.
    void SelectPrinter(const QString& name);

    // Read from the driver when first asked for.
    const PrinterCapabilities& Capabilities() const;
    // The job's mode: starts as the driver's, changed by the caller before BeginDoc.
    DeviceMode& JobDeviceMode();

    QString Title;

    void BeginDoc();
    void NewPage();
    // Ends the document and hands it to the spooler. Returns once CUPS has
    // accepted the job; events are processed meanwhile.
    void EndDoc();
    // Ends a started document after a failure: what was drawn still goes out.
    void Abort();

    bool Printing() const { return painter_ != nullptr; }
    QPainter* Canvas() const { return painter_.get(); }
    int XDPI() const { return Capabilities().resolutionX; }
    int YDPI() const { return Capabilities().resolutionY; }
    double PageOffsetX() const { return Capabilities().offsetLeft; }
    double PageOffsetY() const { return Capabilities().offsetTop; }
    int PageNumber() const { return pageNumber_; }
    // The spooler's id of the job this printer sent, 0 before.
    int JobId() const { return jobId_; }
    // The PDF this printer drew, as it was handed to the spooler: kept until
    // the next document begins or the printer object goes.
    const QString& DocumentFile() const { return spoolFile_; }

    // A cancel request, as a progress window's Cancel button makes it; a
    // report may look at it between records.
    void RequestCancel() { cancelRequested_ = true; }
    bool CancelRequested() const { return cancelRequested_; }

    // The spooler id of the last job any printer object of this process sent.
    static int LastJobId();

    // The driver's record as read from the spooler (defined where it is read).
    struct Driver;

private:
    void startJob();
    void submit();
    struct Destination;
    class Spooler;

    mutable std::optional<QStringList> printers_;
    QString printerName_;
    // The spooler's record of the default, kept from its look-up so that
    // reading its driver needs no second one.
    std::shared_ptr<Destination> destination_;
    mutable std::shared_ptr<Driver> driver_;
    mutable std::future<std::shared_ptr<Driver>> reading_;
    std::optional<DeviceMode> jobMode_;
    std::unique_ptr<QPdfWriter> device_;
    std::unique_ptr<QPainter> painter_;
    QString spoolFile_;
    std::unique_ptr<Spooler> spooler_;
    int pageNumber_ = 0;
    int jobId_ = 0;
    bool cancelRequested_ = false;
};

// The installed printers and the default, as CUPS sees them now. A spooler
// that cannot be asked raises, naming the print service: no answer is not
// the same as an answer without printers.
QStringList installedPrinters(QString* defaultPrinter);
PrinterCapabilities readPrinterCapabilities(const QString& printer);

}  // namespace vcl
