#pragma once
// What the printing tests share: choosing one of the private CUPS daemons
// (see scripts/services.d/cups.sh), waiting for the file a job became, and
// reading the printed PDF back with poppler's pdftotext.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace printtest {

enum class CupsState { NoPrinter, NoDefault, Default };

// Points the CUPS client at the daemon of that state. False when the daemons
// are not running (the test binary was started outside scripts/test.sh).
bool useCups(CupsState state);
// The folder where the daemon of that state keeps its jobs.
QString jobFolder(CupsState state);
// The job files (job-ID.pdf) a daemon has kept, by name.
QStringList jobFiles(CupsState state);
QStringList jobFilesIn(const QString& folder);

// The PDF of a job once the spooler has written it, or empty after the timeout.
QString waitForJob(CupsState state, int jobId, int timeoutMs = 20000);
QString waitForJobIn(const QString& folder, int jobId, int timeoutMs = 20000);

// A CUPS daemon of the test's own, set up like the "default" one of
// scripts/test.sh (the same queues, POS58 the default), which the test may
// stop and start again. It is ended by the process id it was started with.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the daemon and waits until its queues are in place; the error
    // when it cannot (no cupsd on this machine, or it did not come up).
    QString start();
    // Ends the daemon and waits until it has gone, socket and all.
    void stop();
    bool running() const { return daemon_.state() == QProcess::Running; }

    // Points this process's CUPS client at the daemon.
    void use() const;
    QString socket() const { return dir_ + QStringLiteral("/cups.sock"); }
    QString jobFolder() const { return dir_ + QStringLiteral("/out"); }
    QStringList jobFiles() const;

private:
    QTemporaryDir base_;
    QString dir_;
    QProcess daemon_;
};
// What the spooler handed the backend: user, title, copies, options.
QMap<QString, QString> jobInfo(const QString& pdfPath);

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;  // millimetres from the page's top-left corner
};

struct PdfPage {
    double width = 0;  // millimetres
    double height = 0;
    QList<Word> words;
    // The words of one line, joined by blanks, found by the top of its first word.
    QString lineAt(double top, double tolerance = 0.4) const;
};

struct PdfDocument {
    QList<PdfPage> pages;
};

PdfDocument readPdf(const QString& path);
// The font names the PDF embeds (pdffonts), without a subset's tag, sorted.
QStringList pdfFonts(const QString& path);
// What a receipt embeds with the program's font map, whatever else is
// installed: the Liberation twins of Times New Roman (the bold title) and
// Arial (the lines), and the one Chinese face that draws every Chinese glyph.
inline const QStringList receiptFonts = {"LiberationSans", "LiberationSerif-Bold", "WenQuanYiMicroHei"};

constexpr double pointsToMm(double points) { return points * 25.4 / 72.0; }

}  // namespace printtest

#define REQUIRE_CUPS(state)                                                     \
    do {                                                                        \
        if (!printtest::useCups(state))                                         \
            GTEST_SKIP() << "the private CUPS daemons run under scripts/test.sh"; \
    } while (0)
