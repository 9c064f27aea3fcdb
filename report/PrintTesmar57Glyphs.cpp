// The two button glyphs of the print form, drawn rather than stored: a red
// check mark and a red cross, each a strip of two 16 x 16 images (normal, then
// disabled in grey). The form's icon is drawn at build time with the others.

#include "UnitPrintTesmar57.h"

#include "Graphics.h"
#include "Icons.h"
#include "Layout.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace {

enum class Mark { Check, Cross };

std::vector<std::uint8_t> glyphStrip(Mark mark)
{
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int image = 0; image < 2; ++image) {
        painter.setPen(QPen(image == 0 ? QColor(0xC0, 0, 0) : QColor(0x80, 0x80, 0x80), 2));
        const int x = image * 16;
        if (mark == Mark::Check) {
            const QPoint stroke[] = {{x + 3, 8}, {x + 6, 12}, {x + 13, 3}};
            painter.drawPolyline(stroke, 3);
        } else {
            painter.drawLine(x + 4, 4, x + 12, 12);
            painter.drawLine(x + 12, 4, x + 4, 12);
        }
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

}  // namespace

void registerPrintFormResources()
{
    vcl::registerResource(printFormIconResource, printFormIcon());
    // The glyphs are PNG strips; the form can be built wherever the toolkit runs.
    vcl::registerBitmapFormats();
    static const std::vector<std::uint8_t> check = glyphStrip(Mark::Check);
    static const std::vector<std::uint8_t> cross = glyphStrip(Mark::Cross);
    vcl::registerResource(printFormCheckGlyph, check);
    vcl::registerResource(printFormCrossGlyph, cross);
}
