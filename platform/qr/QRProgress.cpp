/*
 * Shows a small progress window that stays on top without taking the focus, and passes a Cancel
 * click to the printer as a request. The click does not close the window or change the bar.
 */
#include "QRProgress.h"

#include "Desktop.h"
#include "Printers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace qr {

TQRProgressForm::TQRProgressForm(vcl::TPrinter* printer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                          | Qt::WindowDoesNotAcceptFocus),
      printer_(printer)
{
    setWindowTitle(QStringLiteral("Printing progress"));
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(149, 97);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setGeometry(8, 12, 133, 16);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setGeometry(8, 34, 133, 16);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(37, 60, 75, 25);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (printer_)
            printer_->RequestCancel();
    });
}

void TQRProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // skipping them leaves the window where the user moved it.
    if (!event->spontaneous())
        vcl::desktop::centreOnScreen(this);
}

void TQRProgressForm::setProgress(int percent, const QString& status)
{
    // QProgressBar ignores a value outside 0 to 100, so progress() then still returns the earlier
    // one.
    bar_->setValue(percent);
    status_->setText(status);
}

int TQRProgressForm::progress() const { return bar_->value(); }

QString TQRProgressForm::status() const { return status_->text(); }

}  // namespace qr
