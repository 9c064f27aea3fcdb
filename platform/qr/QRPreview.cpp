/*
 * Shows a report's pages in a scrolling window and prints the report with choices taken from a
 * dialog. Rendering has the report paint each page into an image, which is kept and shown in a
 * label; the number of images is the dialog's page limit, so rendering comes before choosing
 * pages. Printing does not use the images: it hands the stored choices to the report.
 */
#include "QRPreview.h"

#include "EventGuard.h"
#include "Printers.h"
#include "QRGeometry.h"
#include "QuickRep.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace qr {

TQRPrintDialog::TQRPrintDialog(const QStringList& printers, const QString& current, int copies, int pageCount,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print"));
    auto* form = new QFormLayout(this);
    printers_ = new QComboBox(this);
    printers_->addItem(QStringLiteral("(default printer)"), QString());
    for (const QString& name : printers)
        printers_->addItem(name, name);
    // findData gives -1 for a printer that is not in the list; the lower bound of 0 then selects
    // the default entry, whose data is empty.
    printers_->setCurrentIndex(std::max(0, printers_->findData(current)));
    copies_ = new QSpinBox(this);
    copies_->setRange(1, 999);
    copies_->setValue(copies);
    from_ = new QSpinBox(this);
    // The upper bound stays at 1 or more, so the range is valid even with no pages. The box's
    // initial 0 is pulled up to 1, which makes the whole report the starting choice.
    from_->setRange(1, std::max(1, pageCount));
    to_ = new QSpinBox(this);
    to_->setRange(1, std::max(1, pageCount));
    to_->setValue(std::max(1, pageCount));
    form->addRow(QStringLiteral("Printer:"), printers_);
    form->addRow(QStringLiteral("Copies:"), copies_);
    form->addRow(QStringLiteral("From page:"), from_);
    form->addRow(QStringLiteral("To page:"), to_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString TQRPrintDialog::printer() const { return printers_->currentData().toString(); }
int TQRPrintDialog::copies() const { return copies_->value(); }
int TQRPrintDialog::firstPage() const { return from_->value(); }
int TQRPrintDialog::lastPage() const { return to_->value(); }

TQRPreviewForm::TQRPreviewForm(TQuickRep* report, QWidget* parent) : QWidget(parent, Qt::Window), report_(report)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    // Closing only hides the form, so its pages and choices can still be read afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton(QStringLiteral("Print"), this);
    setup_ = new QPushButton(QStringLiteral("Printer setup"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(print_);
    buttons->addWidget(setup_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    auto* scroll = new QScrollArea(this);
    pageArea_ = new QWidget;
    // Constructing the layout with pageArea_ as parent installs it, and render() fetches it back
    // through layout(). It has to be there before setWidget, which also gives the scroll area
    // ownership of pageArea_.
    new QVBoxLayout(pageArea_);
    scroll->setWidget(pageArea_);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll);
    connect(print_, &QPushButton::clicked, this, &TQRPreviewForm::printPages);
    connect(setup_, &QPushButton::clicked, this, &TQRPreviewForm::choosePrinter);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    resize(480, 640);
}

void TQRPreviewForm::render()
{
    pages_.clear();
    // A page 2100 tenths wide becomes 793.7, so 794 pixels.
    const int width = static_cast<int>(std::lround(tenthsToPixels(report_->Page[TQRPage::Width])));
    const int height = static_cast<int>(std::lround(tenthsToPixels(report_->Page[TQRPage::Length])));
    // Declared outside the callback because the returned canvas points to it while the page is
    // being drawn.
    QPainter painter;
    report_->produce([&](int) {
        // The previous page's painter must end before the append, which may move the images in
        // memory while it still points at one.
        if (painter.isActive())
            painter.end();
        pages_.append(QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32));
        QImage& page = pages_.last();
        // 96 / 0.0254 is 3779.5, rounded up. Fonts sized in points get their pixel size from this
        // resolution.
        page.setDotsPerMeterX(3780);  // 96 dpi
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        painter.begin(&page);
        return QRCanvas{&painter, &page, 96, 96, 0, 0};
    });
    // The callback ends only the page before its own, so the last one is ended here, before the
    // images are turned into pixmaps.
    if (painter.isActive())
        painter.end();
    for (const QImage& page : pages_) {
        auto* label = new QLabel(pageArea_);
        label->setPixmap(QPixmap::fromImage(page));
        pageArea_->layout()->addWidget(label);
    }
}

void TQRPreviewForm::printPages()
{
    // Until the dialog has been accepted once, both page numbers passed here are 0.
    vcl::guarded([this] { report_->printOn(chosenPrinter, chosenCopies, chosenFirstPage, chosenLastPage); });
}

void TQRPreviewForm::choosePrinter()
{
    QString none;
    TQRPrintDialog dialog(vcl::installedPrinters(&none), chosenPrinter, chosenCopies,
                          static_cast<int>(pages_.size()), this);
    // Cancelling leaves all four choices as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    chosenPrinter = dialog.printer();
    chosenCopies = dialog.copies();
    chosenFirstPage = dialog.firstPage();
    chosenLastPage = dialog.lastPage();
}

void TQRPreviewForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Qt hides the window after this handler returns, so receivers called directly still find it
    // visible.
    emit closed();
}

}  // namespace qr
