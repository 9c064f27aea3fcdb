#pragma once
// What the printing tests share: choosing one of the private CUPS daemons
// (see scripts/services.d/cups.sh), waiting for the file a job became, and
// reading the printed PDF back with poppler's pdftotext.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace printtest {

enum class CupsState { NoPrinter, NoDefault, Default };

// Points the CUPS client at the daemon of that state. False when the daemons
// are not running (the test binary was started outside scripts/test.sh).
bool useCups(CupsState state);
// The folder where the daemon of that state keeps its jobs.
QString jobFolder(CupsState state);
QStringList jobFiles(CupsState state);

// The PDF of a job once the spooler has written it, or empty after the timeout.
QString waitForJob(CupsState state, int jobId, int timeoutMs = 20000);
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
