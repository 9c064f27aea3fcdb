#include "Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vcl {

namespace {

std::atomic<int> lastJobId{0};

// CUPS keeps the server it talks to per thread; forget it so that the
// client's current settings are read afresh, as they stand at this print.
void followCurrentServer()
{
    cupsSetServer(nullptr);
}

QString destinationName(const cups_dest_t& dest)
{
    QString name = QString::fromUtf8(dest.name);
    if (dest.instance)
        name += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    return name;
}

struct NamedDestination {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    explicit NamedDestination(const cups_dest_t& known)
    {
        cupsCopyDest(const_cast<cups_dest_t*>(&known), 0, &dest);
        if (dest)
            info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    }
    explicit NamedDestination(const QString& printer)
    {
        const QStringList parts = printer.split(QLatin1Char('/'));
        const QByteArray name = parts.value(0).toUtf8();
        const QByteArray instance = parts.value(1).toUtf8();
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), parts.size() > 1 ? instance.constData() : nullptr);
        if (dest)
            info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    }
    ~NamedDestination()
    {
        cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
    NamedDestination(const NamedDestination&) = delete;
    NamedDestination& operator=(const NamedDestination&) = delete;

    ipp_attribute_t* supported(const char* option) const
    {
        return info ? cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, option) : nullptr;
    }
    ipp_attribute_t* byDefault(const char* option) const
    {
        return info ? cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, option) : nullptr;
    }
};

QStringList strings(ipp_attribute_t* attr)
{
    QStringList values;
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        if (const char* value = ippGetString(attr, i, nullptr))
            values << QString::fromUtf8(value);
    return values;
}

int hundredthsToTenths(int hundredths)
{
    return (hundredths + 5) / 10;
}

// The rim as CUPS states it, in hundredths of a millimetre: rounding it to
// tenths here, or to whole points as Qt's page layout does, would move every
// line printed on such a printer.
void applyMargins(PrinterCapabilities& caps, const cups_size_t& size)
{
    caps.offsetLeft = size.left / 10.0;
    caps.offsetTop = size.top / 10.0;
    caps.offsetRight = size.right / 10.0;
    caps.offsetBottom = size.bottom / 10.0;
}

// What CUPS reports when it could not reach the spooler at all.
bool unanswered(ipp_status_t status) { return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE; }

[[noreturn]] void raiseServiceUnreachable()
{
    throw EPrinter("The print service (CUPS) does not answer at " + std::string(cupsServer())
                   + "; nothing was printed");
}

}  // namespace

QStringList installedPrinters(QString* defaultPrinter)
{
    followCurrentServer();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count == 0) {
        // Only a spooler that answered and knows no printer means "none installed".
        const ipp_status_t status = cupsLastError();
        if (unanswered(status))
            raiseServiceUnreachable();
        // Anything else, a connection that broke off among them, is a failure too.
        if (status != IPP_STATUS_OK && status != IPP_STATUS_ERROR_NOT_FOUND)
            throw EPrinter("The print service (CUPS) at " + std::string(cupsServer()) + " gave no list of printers ("
                           + std::string(cupsLastErrorString()) + "); nothing was printed");
    }
    QStringList names;
    if (defaultPrinter)
        defaultPrinter->clear();
    for (int i = 0; i < count; ++i) {
        names << destinationName(dests[i]);
        if (dests[i].is_default && defaultPrinter)
            *defaultPrinter = names.last();
    }
    cupsFreeDests(count, dests);
    return names;
}

namespace {
PrinterCapabilities readCapabilities(const NamedDestination& dest);
}

PrinterCapabilities readPrinterCapabilities(const QString& printer)
{
    followCurrentServer();
    return readCapabilities(NamedDestination(printer));
}

namespace {
PrinterCapabilities readCapabilities(const NamedDestination& dest)
{
    PrinterCapabilities caps;
    if (!dest.info) {
        if (unanswered(cupsLastError()))
            raiseServiceUnreachable();
        throw EPrinter("Printer selected is not valid");
    }
    DeviceMode& mode = caps.deviceMode;

    const QStringList media = strings(dest.supported(CUPS_MEDIA));
    bool custom = false, named = false;
    // A driver that takes custom sizes lists their range as custom_min_/custom_max_.
    for (const QString& entry : media)
        (entry.startsWith(QLatin1String("custom_min_")) || entry.startsWith(QLatin1String("custom_max_")) ? custom
                                                                                                          : named) =
            true;
    if (custom)
        mode.fields |= dmPaperLengthField | dmPaperWidthField;
    if (named)
        mode.fields |= dmPaperSizeField;

    const QStringList sources = strings(dest.supported(CUPS_MEDIA_SOURCE));
    if (!sources.isEmpty()) {
        mode.fields |= dmDefaultSourceField;
        // A driver that names no current source feeds from the first it lists.
        const QString current = strings(dest.byDefault(CUPS_MEDIA_SOURCE)).value(0, sources.first());
        mode.defaultSource = current == QLatin1String("auto")
            ? DMBIN_AUTO
            : DMBIN_USER | (static_cast<int>(sources.indexOf(current)) + 1);
    }
    if (dest.supported(CUPS_COPIES))
        mode.fields |= dmCopiesField;
    if (dest.supported(CUPS_ORIENTATION))
        mode.fields |= dmOrientationField;
    mode.copies = 1;
    mode.orientation = DMORIENT_PORTRAIT;

    cups_size_t size{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.dest, dest.info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        mode.paperName = QString::fromUtf8(size.media);
        mode.paperWidth = hundredthsToTenths(size.width);
        mode.paperLength = hundredthsToTenths(size.length);
        applyMargins(caps, size);
    }

    if (ipp_attribute_t* res = dest.byDefault("printer-resolution")) {
        int yres = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int xres = ippGetResolution(res, 0, &yres, &units);
        if (units == IPP_RES_PER_CM) {
            xres = xres * 254 / 100;
            yres = yres * 254 / 100;
        }
        if (xres > 0 && yres > 0) {
            caps.resolutionX = xres;
            caps.resolutionY = yres;
        }
    }
    return caps;
}
}  // namespace

struct TPrinter::Destination {
    cups_dest_t* dest = nullptr;
    ~Destination()
    {
        if (dest)
            cupsFreeDests(1, dest);
    }
};

// The driver's record as read, kept for questions about other paper sizes.
struct TPrinter::Driver {
    std::unique_ptr<NamedDestination> dest;
    PrinterCapabilities caps;
};

namespace {
std::shared_ptr<TPrinter::Driver> readDriver(std::unique_ptr<NamedDestination> dest)
{
    auto driver = std::make_shared<TPrinter::Driver>();
    driver->caps = readCapabilities(*dest);
    driver->dest = std::move(dest);
    return driver;
}
}  // namespace

int TPrinter::LastJobId() { return lastJobId.load(); }

TPrinter::TPrinter(DriverReading reading)
{
    followCurrentServer();
    // The default first: one question to the spooler on the usual path. Only
    // without a default does the list say whether that is an error.
    if (cups_dest_t* chosen = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
        printerName_ = destinationName(*chosen);
        destination_ = std::make_shared<Destination>();
        destination_->dest = chosen;
        if (reading == DriverReading::Read)
            reading_ = std::async(std::launch::async, [dest = destination_] {
                return readDriver(std::make_unique<NamedDestination>(*dest->dest));
            });
        return;
    }
    if (!Printers().isEmpty())
        throw EPrinter("There is no default printer currently selected");
}

const QStringList& TPrinter::Printers() const
{
    if (!printers_) {
        printers_ = installedPrinters(nullptr);
        // The default counts among the installed printers however it was named.
        if (!printerName_.isEmpty() && !printers_->contains(printerName_))
            printers_->append(printerName_);
    }
    return *printers_;
}

const PrinterCapabilities& TPrinter::Capabilities() const
{
    if (!driver_ && reading_.valid())
        driver_ = reading_.get();
    if (!driver_) {
        if (printerName_.isEmpty())
            throw EPrinter("There is no default printer currently selected");
        followCurrentServer();
        driver_ = destination_ && destination_->dest
            ? readDriver(std::make_unique<NamedDestination>(*destination_->dest))
            : readDriver(std::make_unique<NamedDestination>(printerName_));
    }
    return driver_->caps;
}

DeviceMode& TPrinter::JobDeviceMode()
{
    if (!jobMode_)
        jobMode_ = Capabilities().deviceMode;
    return *jobMode_;
}

void TPrinter::SelectPrinter(const QString& name)
{
    if (Printing())
        throw EPrinter("Printing in progress");
    if (!Printers().contains(name))
        throw EPrinter("Printer selected is not valid");
    if (reading_.valid())
        reading_.wait();
    reading_ = {};
    followCurrentServer();
    driver_ = readDriver(std::make_unique<NamedDestination>(name));
    printerName_ = name;
    destination_.reset();
    jobMode_.reset();
}

TPrinter::~TPrinter()
{
    spooler_.reset();
    painter_.reset();
    device_.reset();
    if (!spoolFile_.isEmpty())
        QFile::remove(spoolFile_);
}

void TPrinter::BeginDoc()
{
    if (printerName_.isEmpty())
        throw EPrinter("There is no default printer currently selected");
    if (Printing())
        throw EPrinter("Printing in progress");

    const DeviceMode& job = JobDeviceMode();
    PrinterCapabilities& caps = driver_->caps;
    // The rim of the paper the job asks for, which may differ from the default's.
    if (job.paperWidth != caps.deviceMode.paperWidth || job.paperLength != caps.deviceMode.paperLength) {
        const NamedDestination& dest = *driver_->dest;
        cups_size_t size{};
        if (dest.info
            && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest.dest, dest.info, job.paperWidth * 10,
                                      job.paperLength * 10, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            applyMargins(caps, size);
    }

    if (!spoolFile_.isEmpty())
        QFile::remove(spoolFile_);
    spoolFile_.clear();
    QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/varnoct-job-XXXXXX.pdf"));
    spool.setAutoRemove(false);
    if (!spool.open())
        throw EPrinter("Cannot create the print file in " + QDir::tempPath().toStdString());
    spoolFile_ = spool.fileName();
    spool.close();

    // The job is drawn as PDF, which CUPS takes from any driver. A PDF
    // writer rather than a QPrinter: the latter looks the default printer up
    // again through the spooler on every construction.
    device_ = std::make_unique<QPdfWriter>(spoolFile_);
    device_->setResolution(caps.resolutionX);
    device_->setTitle(Title);
    device_->setCreator(QStringLiteral("Varnoct"));
    // Qt's page size keeps a size in whole points beside the one it was given,
    // and its PDF writer takes the page's MediaBox from the points: the
    // receipt's 56.9 x 1735.4 mm page becomes 161 x 4919 pt (56.80 x
    // 1735.32 mm) in this very file, the nearest it can be.
    const QPageSize paper(QSizeF(job.paperWidth / 10.0, job.paperLength / 10.0), QPageSize::Millimeter, QString(),
                          QPageSize::ExactMatch);
    // Its page layout rounds margins to whole points as well, so the layout
    // has none and the canvas is moved to the printable area's corner below,
    // by the rim exactly as the driver gave it.
    device_->setPageLayout(QPageLayout(
        paper, job.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
        QPageLayout::Millimeter));

    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device_.get())) {
        device_.reset();
        throw EPrinter("Printer is not currently printing");
    }
    // The painter keeps this across new pages.
    painter->translate(caps.offsetLeft * caps.resolutionX / 254.0, caps.offsetTop * caps.resolutionY / 254.0);
    painter_ = std::move(painter);
    pageNumber_ = 1;
    startJob();
}

void TPrinter::NewPage()
{
    if (!Printing())
        throw EPrinter("Printer is not currently printing");
    device_->newPage();
    ++pageNumber_;
}

void TPrinter::EndDoc()
{
    if (!Printing())
        throw EPrinter("Printer is not currently printing");
    painter_->end();
    painter_.reset();
    device_.reset();
    submit();
}

void TPrinter::Abort()
{
    if (!Printing())
        return;
    try {
        EndDoc();
    } catch (...) {
        // Already failing: the first failure is the one to report.
    }
}

// Sends one job from a worker thread, so that the event loop keeps running
// meanwhile. The job is created as soon as the document begins, while its
// pages are still being drawn; the document follows once it is written.
class TPrinter::Spooler {
public:
    Spooler(QByteArray printer, QByteArray title, JobOptions options)
        : printer_(std::move(printer)), title_(std::move(title)), options_(std::move(options)),
          worker_([this] { run(); })
    {
    }
    ~Spooler()
    {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;

    // Hands over the written document and waits, with events running, until
    // the spooler has taken it. Returns the job id, or 0 and the error, and
    // whether the spooler gave no answer at all.
    int send(const QByteArray& file, QByteArray* error, bool* noAnswer)
    {
        QEventLoop loop;
        {
            std::unique_lock lock(mutex_);
            file_ = file;
            ready_ = true;
            wake_.notify_all();
            if (!done_ && QCoreApplication::instance()) {
                loop_ = &loop;
                lock.unlock();
                loop.exec();
                lock.lock();
                loop_ = nullptr;
            }
            // The loop may end early when the application quits; the worker
            // never outlives what it reports to.
            wake_.wait(lock, [this] { return done_; });
            *error = error_;
            *noAnswer = noAnswer_;
            return jobId_;
        }
    }

private:
    void run()
    {
        // A worker thread has its own CUPS state; it reads the same settings.
        cups_option_t* cupsOptions = nullptr;
        int count = 0;
        for (const auto& [name, value] : options_)
            count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count, &cupsOptions);
        int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer_.constData(), title_.constData(), count, cupsOptions);
        cupsFreeOptions(count, cupsOptions);
        QByteArray error = id ? QByteArray() : QByteArray(cupsLastErrorString());

        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return ready_ || abandoned_; });
        const QByteArray file = file_;
        const bool abandoned = !ready_;
        lock.unlock();

        if (id && abandoned) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.constData(), id, 0);
            id = 0;
        } else if (id) {
            error = sendDocument(id, file);
            if (!error.isEmpty())
                id = 0;
        }
        const bool noAnswer = !id && !abandoned && unanswered(cupsLastError());

        lock.lock();
        jobId_ = id;
        error_ = error;
        noAnswer_ = noAnswer;
        done_ = true;
        if (loop_)
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        wake_.notify_all();
    }

    QByteArray sendDocument(int id, const QByteArray& path)
    {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly))
            return "cannot read the print file";
        const QByteArray document = file.readAll();
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer_.constData(), id, title_.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE)
            return cupsLastErrorString();
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData(), static_cast<size_t>(document.size()))
            != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.constData());
            return cupsLastErrorString();
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.constData()) > IPP_STATUS_OK_CONFLICTING)
            return cupsLastErrorString();
        return {};
    }

    const QByteArray printer_;
    const QByteArray title_;
    const JobOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    QByteArray file_;
    bool ready_ = false;
    bool abandoned_ = false;
    bool done_ = false;
    int jobId_ = 0;
    QByteArray error_;
    bool noAnswer_ = false;
    QEventLoop* loop_ = nullptr;
    std::thread worker_;
};

void TPrinter::startJob()
{
    spooler_ = std::make_unique<Spooler>(printerName_.section(QLatin1Char('/'), 0, 0).toUtf8(), Title.toUtf8(),
                                         cupsJobOptions(JobDeviceMode()));
}

void TPrinter::submit()
{
    QByteArray error;
    bool noAnswer = false;
    const int jobId = spooler_->send(QFile::encodeName(spoolFile_), &error, &noAnswer);
    spooler_.reset();
    if (noAnswer)
        raiseServiceUnreachable();
    if (jobId == 0)
        throw EPrinter("Printing failed: " + error.toStdString());
    jobId_ = jobId;
    lastJobId = jobId;
}

}  // namespace vcl
