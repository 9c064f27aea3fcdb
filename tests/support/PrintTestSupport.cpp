/*
 * Points this process's CUPS client at a daemon, waits for the PDF files that print jobs leave in
 * a folder, and reads their pages, words and fonts back through pdftotext and pdffonts. A
 * CupsState selects a daemon and its job folder by way of environment variables, while PrivateCups
 * runs a daemon for one test and stops it on destruction. useCups and PrivateCups::use both change
 * the environment of the whole process, so the last call decides which daemon later client calls
 * reach.
 */
#include "PrintTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

#include <signal.h>
#include <sys/prctl.h>

namespace printtest {

namespace {
// The names are suffixes of environment variables: NoPrinter leads to VARNOCT_CUPS_EMPTY for the
// socket and VARNOCT_CUPS_OUT_EMPTY for the job folder.
const char* stateName(CupsState state)
{
    switch (state) {
    case CupsState::NoPrinter: return "EMPTY";
    case CupsState::NoDefault: return "NODEFAULT";
    case CupsState::Default: return "DEFAULT";
    }
    return "";
}

QString env(const QByteArray& name) { return QString::fromLocal8Bit(qgetenv(name.constData())); }

// The CUPS client of this process asks the daemon at the socket, and names no
// printer of its own.
void pointClientAt(const QString& socket)
{
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    // CUPS takes the default destination from these variables when they are set, so a value
    // inherited from the shell would hide the default, or the lack of one, that the daemon
    // reports.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}
}  // namespace

// Returns false and leaves the environment as it was when no socket is named for the state, so the
// caller can tell that this daemon is not available.
bool useCups(CupsState state)
{
    const QString socket = env(QByteArray("VARNOCT_CUPS_") + stateName(state));
    if (socket.isEmpty())
        return false;
    pointClientAt(socket);
    return true;
}

QString jobFolder(CupsState state) { return env(QByteArray("VARNOCT_CUPS_OUT_") + stateName(state)); }

QStringList jobFiles(CupsState state) { return jobFilesIn(jobFolder(state)); }

// The order is that of the names as text, not of the job numbers: job-10.pdf comes before
// job-2.pdf.
QStringList jobFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name);
}

QString waitForJob(CupsState state, int jobId, int timeoutMs) { return waitForJobIn(jobFolder(state), jobId, timeoutMs); }

// Looks for the file every 20 ms and returns an empty string once the time is up. With a timeout
// of 0 it does not look at all.
QString waitForJobIn(const QString& folder, int jobId, int timeoutMs)
{
    const QString path = QDir(folder).filePath(QStringLiteral("job-%1.pdf").arg(jobId));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (QFileInfo::exists(path))
            return path;
        QThread::msleep(20);
    }
    return {};
}

PrivateCups::PrivateCups() : dir_(base_.filePath(QStringLiteral("cups")))
{
    // The daemon's filters and backend run as its unprivileged user.
    QFile::setPermissions(base_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

PrivateCups::~PrivateCups() { stop(); }

// Returns an empty string on success, else the reason for the failure. The order matters: the
// configuration is made first, then the daemon starts on it, and the queues are added once it
// runs. A call while the daemon is running does nothing.
QString PrivateCups::start()
{
    if (running())
        return {};
    // In the system's folders, which a normal user's PATH does not name on Debian.
    const QString cupsd =
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd is not installed");
    // Both output channels are merged so that the error text holds whatever the script printed,
    // followed by the arguments of the failed call.
    const auto tool = [this](const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"), QStringList{QStringLiteral(VARNOCT_CUPSD_TOOL)} + args);
        process.waitForFinished(30000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            ? QString()
            : QString::fromLocal8Bit(process.readAll()).trimmed() + QStringLiteral(" (cupsd.sh ") + args.join(' ')
                + QLatin1Char(')');
    };
    if (QString error = tool({QStringLiteral("configure"), dir_}); !error.isEmpty())
        return error;
    // Should the test die without its destructors (a crash, a sanitizer's abort), the daemon goes with it.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.setStandardOutputFile(dir_ + QStringLiteral("/log/cupsd.out"), QIODevice::Append);
    daemon_.setStandardErrorFile(dir_ + QStringLiteral("/log/cupsd.out"), QIODevice::Append);
    // With -f cupsd stays in the foreground, so that daemon_ is the daemon itself and its state
    // and signals apply to it.
    daemon_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir_ + QStringLiteral("/etc/cupsd.conf"),
                          QStringLiteral("-s"), dir_ + QStringLiteral("/etc/cups-files.conf")});
    if (!daemon_.waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + daemon_.errorString();
    // Adding the queues again after a restart changes nothing.
    return tool({QStringLiteral("queues"), dir_, QStringLiteral("default")});
}

// Asks the daemon to end and kills it only if it is still there after 10 seconds. It does nothing
// when none is running, so the destructor may call it after an explicit stop.
void PrivateCups::stop()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

void PrivateCups::use() const { pointClientAt(socket()); }

QStringList PrivateCups::jobFiles() const { return jobFilesIn(jobFolder()); }

// The details of job-7.pdf are read from job-7.info beside it; the map is empty when that file
// cannot be opened.
QMap<QString, QString> jobInfo(const QString& pdfPath)
{
    QString infoPath = pdfPath;
    infoPath.replace(QRegularExpression(QStringLiteral("\\.pdf$")), QStringLiteral(".info"));
    QFile file(infoPath);
    QMap<QString, QString> info;
    if (!file.open(QIODevice::ReadOnly))
        return info;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the first equals sign separates, so "options=a=b" gives the key "options" and the
        // value "a=b". Lines without one, or with nothing before it, are passed over.
        const int eq = line.indexOf('=');
        if (eq > 0)
            info.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return info;
}

// Joins the words whose top edge lies within the tolerance, in their stored order: for a top of 10
// and a tolerance of 0.5, words at 9.6 and 10.4 are taken and one at 10.6 is not.
QString PdfPage::lineAt(double top, double tolerance) const
{
    QStringList parts;
    for (const Word& word : words)
        if (std::abs(word.yMin - top) <= tolerance)
            parts << word.text;
    return parts.join(QLatin1Char(' '));
}

namespace {
// Only standard output is returned, so a program that cannot be started looks like one that
// printed nothing: readPdf then has no pages and pdfFonts no names.
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last, or "&amp;lt;" would turn into "<" instead of the "&lt;" that it
    // stands for.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}
}  // namespace

PdfDocument readPdf(const QString& path)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">(.*)</word>"));
    PdfDocument doc;
    // Each page and word element is matched on a line of its own. A word belongs to the page
    // opened last, and one before any page is ignored.
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        if (auto m = pageRe.match(line); m.hasMatch()) {
            doc.pages.append(PdfPage{pointsToMm(m.captured(1).toDouble()), pointsToMm(m.captured(2).toDouble()), {}});
        } else if (auto w = wordRe.match(line); w.hasMatch() && !doc.pages.isEmpty()) {
            doc.pages.last().words.append(Word{unescape(w.captured(5)), pointsToMm(w.captured(1).toDouble()),
                                               pointsToMm(w.captured(2).toDouble()),
                                               pointsToMm(w.captured(3).toDouble()),
                                               pointsToMm(w.captured(4).toDouble())});
        }
    }
    return doc;
}

QStringList pdfFonts(const QString& path)
{
    QStringList fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    // The first two lines of pdffonts are the column titles and the dashes under them.
    for (int i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            const QString name = lines[i].section(QLatin1Char(' '), 0, 0);
            fonts << (name.indexOf(QLatin1Char('+')) == 6 ? name.mid(7) : name);  // "ABCDEF+Name" of a subset
        }
    // Sorted so that a comparison does not depend on the order of the fonts in the file; repeated
    // names stay.
    fonts.sort();
    return fonts;
}

}  // namespace printtest
