/*
 * Links labels to bands and bands to reports, and paints both on a device. Setting a caption or
 * finishing a load splits the text into lines and, with AutoSize on, refits the label's box;
 * printing draws those stored lines without laying out again. Lengths stay in tenths of a
 * millimetre until drawing, when band and label positions are summed first and then rounded to
 * pixels.
 */
#include "QRCtrls.h"

#include "QRGeometry.h"
#include "QuickRep.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qr {

TQRBand::TQRBand(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TQRBand::~TQRBand() { setParentReport(nullptr); }

void TQRBand::setParentReport(TQuickRep* report)
{
    // A destroyed report reads as null through the QPointer, so a band that outlives it skips the
    // removal.
    if (report_)
        report_->removeBand(this);
    report_ = report;
    if (report_)
        report_->addBand(this);
}

QList<TQRLabel*> TQRBand::Labels() const { return alive(labels_); }

void TQRBand::print(const QRCanvas& canvas, double left, double top) const
{
    const QRect area(positionToDevice(left, canvas.offsetX, canvas.dpiX),
                     positionToDevice(top, canvas.offsetY, canvas.dpiY), lengthToDevice(Width, canvas.dpiX),
                     lengthToDevice(Height, canvas.dpiY));
    canvas.painter->fillRect(area, Color);
    for (TQRLabel* label : Labels())
        label->print(canvas, left, top);
}

TQRLabel::TQRLabel(vcl::TComponent* owner) : vcl::TComponent(owner)
{
    Font.setPointSize(FontSize);
}

TQRLabel::~TQRLabel() { setBand(nullptr); }

void TQRLabel::setBand(TQRBand* band)
{
    if (band_)
        band_->labels_.removeAll(this);
    band_ = band;
    if (band_)
        band_->labels_.append(this);
}

void TQRLabel::setCaption(const QString& caption)
{
    caption_ = caption;
    layOut();
}

void TQRLabel::Loaded()
{
    // The size goes in first because layOut measures with Font.
    Font.setPointSize(FontSize);
    layOut();
}

namespace {
// The label's font as the screen shows it: its point size at 96 dpi, in whole pixels.
QFont screenFont(const QFont& font)
{
    QFont screen = font;
    screen.setPixelSize(static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
    return screen;
}
}  // namespace

void TQRLabel::layOut()
{
    lines_ = captionLines(caption_);
    if (!AutoSize)
        return;
    const QFontMetricsF metrics(screenFont(Font));
    double widest = 0;
    for (const QString& line : lines_)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(line)));
    // One spare pixel is added: a widest line of 47 pixels gives 48, which is 127 tenths.
    const double newWidth = pixelsToTenths(widest + 1);
    // Holds the right edge or the centre still, so it needs the old Width: with Left 100 and Width
    // 200, a new width of 150 moves Left to 150 or 125.
    if (Alignment == taRightJustify)
        Left += Width - newWidth;
    else if (Alignment == taCenter)
        Left += (Width - newWidth) / 2;
    Width = newWidth;
    // Ensures the height of one line only, however many there are, and keeps a taller box.
    Height = std::max(Height, pixelsToTenths(std::ceil(metrics.height())));
}

void TQRLabel::print(const QRCanvas& canvas, double bandLeft, double bandTop) const
{
    const double left = bandLeft + Left;
    const double top = bandTop + Top;
    const int x = positionToDevice(left, canvas.offsetX, canvas.dpiX);
    const int y = positionToDevice(top, canvas.offsetY, canvas.dpiY);
    QPainter& painter = *canvas.painter;
    if (!Transparent)
        painter.fillRect(QRect(x, y, lengthToDevice(Width, canvas.dpiX), lengthToDevice(Height, canvas.dpiY)), Color);

    const QFontMetricsF metrics(Font, canvas.device);
    const double lineHeight = metrics.height();
    // Lines go down from the top while they fit the label's height (plus a
    // tenth of a millimetre); the label never grows, and lines are not clipped.
    const double room = lengthToDevice(Height + 1, canvas.dpiY);
    painter.save();
    painter.setFont(Font);
    painter.setPen(FontColor);
    painter.setBackgroundMode(Qt::TransparentMode);
    double lineTop = y;
    for (const QString& line : lines_) {
        if (lineTop + lineHeight - y > room)
            break;
        if (!line.isEmpty())
            painter.drawText(QPointF(x, lineTop + metrics.ascent()), line);
        lineTop += lineHeight;
    }
    painter.restore();
}

}  // namespace qr
