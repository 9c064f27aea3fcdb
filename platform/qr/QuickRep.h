#pragma once
// The report: a page of bands, printed on the default printer or shown in a
// preview window. One run at a time; a request while a run goes on is ignored.
//
// Page lengths are tenths of a millimetre. Page.Values holds them in the order
// the layout stores them: bottom margin, length, top margin, width, left
// margin, right margin, column space.

#include "QRCtrls.h"
#include "QRProgress.h"
#include "TComponent.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

namespace vcl {
class TPrinter;
}

namespace qr {

enum TQRPaperSize { Default, Letter, A4, Custom };
enum TPrinterOrientation { poPortrait, poLandscape };
enum TQRBin { First, Upper, Lower, Middle, Manual, Envelope, EnvManual, Auto };

struct TQRPage {
    enum Value { BottomMargin, Length, TopMargin, Width, LeftMargin, RightMargin, ColumnSpace };
    std::array<double, 7> Values{};
    double operator[](Value v) const { return Values[v]; }
    TQRPaperSize PaperSize = A4;
    TPrinterOrientation Orientation = poPortrait;
    int Columns = 1;
};

struct TQRPrinterSettings {
    int Copies = 1;
    bool Duplex = false;
    int FirstPage = 0;  // 0 and 0: every page
    int LastPage = 0;
    TQRBin OutputBin = Auto;
    QString PrinterName;  // empty: the default printer
};

class TQuickRep : public vcl::TComponent {
    Q_OBJECT
public:
    // Reads the default printer's paper for a new page, so with printers but
    // no default it raises the printer error.
    explicit TQuickRep(vcl::TComponent* owner = nullptr);
    ~TQuickRep() override;

    TQRPage Page;
    TQRPrinterSettings PrinterSettings;
    bool PrintIfEmpty = true;
    bool ShowProgress = true;
    QString ReportTitle;
    // The report's dataset; a dataset takes part only while it is open. No
    // dataset of this program is ever open, so the report prints as empty.
    vcl::TComponent* DataSet = nullptr;

    QList<TQRBand*> Bands() const;

    // Prints on the default printer, without a dialog. Without any printer it
    // does nothing. Returns once the spooler has taken the job.
    void Print();
    // Shows the page in the preview window; returns once that window is closed.
    void Preview();
    bool Busy() const { return busy_; }

    // Draws every page of one run; used by Print and by the preview window.
    // startPage is called before each page (1, 2, ...) and must return the
    // canvas to draw it on.
    void produce(const std::function<QRCanvas(int page)>& startPage);
    int pageCount() const { return 1; }

    static const vcl::StoredProperties<TQuickRep> storedProperties;  // what a layout may set

    // The progress window of the print going on, for tests and the curious.
    TQRProgressForm* progressForm() const { return progress_; }

    // Prints on a chosen printer: the preview's print button.
    void printOn(const QString& printerName, int copies, int firstPage, int lastPage);

private:
    friend class TQRBand;
    void addBand(TQRBand* band) { bands_.append(band); }
    void removeBand(TQRBand* band) { bands_.removeAll(band); }
    void printWith(vcl::TPrinter& printer, int copies, int firstPage, int lastPage);

    QList<QPointer<TQRBand>> bands_;
    QPointer<TQRProgressForm> progress_;
    bool busy_ = false;
};

// Makes TQuickRep, TQRBand and TQRLabel known to stored layouts.
void registerReportClasses();

}  // namespace qr
