#include "Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <atomic>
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

void applyMargins(PrinterCapabilities& caps, const cups_size_t& size)
{
    caps.offsetLeft = hundredthsToTenths(size.left);
    caps.offsetTop = hundredthsToTenths(size.top);
    caps.offsetRight = hundredthsToTenths(size.right);
    caps.offsetBottom = hundredthsToTenths(size.bottom);
}

}  // namespace

QStringList installedPrinters(QString* defaultPrinter)
{
    followCurrentServer();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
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

PrinterCapabilities readPrinterCapabilities(const QString& printer)
{
    PrinterCapabilities caps;
    followCurrentServer();
    NamedDestination dest(printer);
    if (!dest.info)
        throw EPrinter("Printer selected is not valid");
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

int TPrinter::LastJobId() { return lastJobId.load(); }

TPrinter::TPrinter()
{
    QString defaultPrinter;
    printers_ = installedPrinters(&defaultPrinter);
    if (printers_.isEmpty())
        return;
    if (defaultPrinter.isEmpty() || !printers_.contains(defaultPrinter))
        throw EPrinter("There is no default printer currently selected");
    printerName_ = defaultPrinter;
    capabilities_ = readPrinterCapabilities(printerName_);
    jobMode_ = capabilities_.deviceMode;
}

void TPrinter::SelectPrinter(const QString& name)
{
    if (Printing())
        throw EPrinter("Printing in progress");
    if (!printers_.contains(name))
        throw EPrinter("Printer selected is not valid");
    capabilities_ = readPrinterCapabilities(name);
    printerName_ = name;
    jobMode_ = capabilities_.deviceMode;
}

TPrinter::~TPrinter()
{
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

    // The rim of the paper the job asks for, which may differ from the default's.
    if (jobMode_.paperWidth != capabilities_.deviceMode.paperWidth
        || jobMode_.paperLength != capabilities_.deviceMode.paperLength) {
        NamedDestination dest(printerName_);
        cups_size_t size{};
        if (dest.info
            && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest.dest, dest.info, jobMode_.paperWidth * 10,
                                      jobMode_.paperLength * 10, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            applyMargins(capabilities_, size);
    }

    QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/varnoct-job-XXXXXX.pdf"));
    spool.setAutoRemove(false);
    if (!spool.open())
        throw EPrinter("Cannot create the print file in " + QDir::tempPath().toStdString());
    spoolFile_ = spool.fileName();
    spool.close();

    device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device_->setOutputFormat(QPrinter::PdfFormat);
    device_->setOutputFileName(spoolFile_);
    device_->setResolution(capabilities_.resolutionX);
    device_->setDocName(Title);
    device_->setCreator(QStringLiteral("Varnoct"));
    const QPageSize paper(QSizeF(jobMode_.paperWidth / 10.0, jobMode_.paperLength / 10.0), QPageSize::Millimeter,
                          QString(), QPageSize::ExactMatch);
    const QMarginsF rim(capabilities_.offsetLeft / 10.0, capabilities_.offsetTop / 10.0,
                        capabilities_.offsetRight / 10.0, capabilities_.offsetBottom / 10.0);
    device_->setFullPage(false);
    device_->setPageLayout(QPageLayout(
        paper, jobMode_.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait, rim,
        QPageLayout::Millimeter));

    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device_.get())) {
        device_.reset();
        throw EPrinter("Printer is not currently printing");
    }
    painter_ = std::move(painter);
    pageNumber_ = 1;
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

void TPrinter::submit()
{
    const QByteArray printer = printerName_.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray file = QFile::encodeName(spoolFile_);
    const QByteArray title = Title.toUtf8();
    const JobOptions options = cupsJobOptions(jobMode_);

    int jobId = 0;
    QByteArray error;
    auto send = [&] {
        // A worker thread has its own CUPS state; it reads the same settings.
        cups_option_t* cupsOptions = nullptr;
        int count = 0;
        for (const auto& [name, value] : options)
            count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count, &cupsOptions);
        jobId = cupsPrintFile(printer.constData(), file.constData(), title.constData(), count, cupsOptions);
        if (jobId == 0)
            error = cupsLastErrorString();
        cupsFreeOptions(count, cupsOptions);
    };

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        std::thread worker([&] {
            send();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // The quit is queued to this thread, so the loop always sees it, even
        // when the job was taken before the loop started.
        loop.exec();
        worker.join();
    } else {
        send();
    }

    QFile::remove(spoolFile_);
    spoolFile_.clear();
    if (jobId == 0)
        throw EPrinter("Printing failed: " + error.toStdString());
    jobId_ = jobId;
    lastJobId = jobId;
}

}  // namespace vcl
