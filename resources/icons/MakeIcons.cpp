// Draws the program's icons and writes them as icon files: a blue and green
// globe behind a grey tower computer, with a laptop in front, for the program
// and its window; a receipt printer with its paper coming out, for the
// receipt print form.
//
// An icon file holds a directory of images, each a device-independent bitmap
// of twice its height (the colour image, then a 1-bit transparency mask).
// Images of 16 and 256 colours carry a palette; 32-bit images carry alpha.

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <vector>

namespace {

// A scene paints itself on a canvas of 48 x 48 units, whatever the image's size.
using Scene = void (*)(QPainter&);

// Painted back to front, so each later shape covers what lies under it: the tower hides the
// globe's right edge and the laptop hides part of both.
void paintComputers(QPainter& p)
{
    // The globe, behind.
    p.setPen(QPen(QColor(0x10, 0x30, 0x90), 1.2));
    p.setBrush(QColor(0x30, 0x70, 0xE0));
    p.drawEllipse(QRectF(2, 2, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0xB0, 0x40));
    // Two separate land masses in one path. Each one's last curve ends at its starting point, (8,
    // 9) and (20, 6), which closes its outline.
    QPainterPath land;
    land.moveTo(8, 9);
    land.cubicTo(14, 5, 18, 10, 15, 14);
    land.cubicTo(12, 18, 19, 20, 16, 26);
    land.cubicTo(11, 24, 6, 18, 8, 9);
    land.moveTo(20, 6);
    land.cubicTo(27, 8, 30, 14, 26, 17);
    land.cubicTo(22, 15, 21, 10, 20, 6);
    p.drawPath(land);
    // The tower computer.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(QRectF(26, 12, 16, 30));
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawRect(QRectF(29, 16, 10, 3));
    p.drawRect(QRectF(29, 22, 10, 3));
    p.setBrush(QColor(0x20, 0xD0, 0x20));
    p.drawEllipse(QRectF(32, 35, 3, 3));
    // The laptop in front.
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRect(QRectF(8, 24, 24, 15));
    p.setBrush(QColor(0x60, 0xA0, 0xF0));
    p.drawRect(QRectF(10, 26, 20, 11));
    p.setBrush(QColor(0x90, 0x90, 0x90));
    QPolygonF base;
    base << QPointF(4, 40) << QPointF(36, 40) << QPointF(32, 45) << QPointF(2, 45);
    p.drawPolygon(base);
}

// The receipt reaches down to y = 26 but the body, painted later, starts at y = 20, so the paper
// seems to come out of the printer.
void paintReceiptPrinter(QPainter& p)
{
    // The receipt, out of the top, with its printed lines.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 2, 20, 24));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
    // The lines lie at y = 7, 11, 15 and 19, just above the body. Their right ends are 31, 28, 29
    // and 30, which gives an uneven edge like printed text.
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(17, 7 + 4 * line), QPointF(line == 0 ? 31 : 27 + line, 7 + 4 * line));
    // The printer's body, its paper slot and its green light.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(QColor(0x50, 0x58, 0x68));
    p.drawRoundedRect(QRectF(4, 20, 40, 24), 4, 4);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRectF(12, 24, 24, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xD0, 0x20));
    p.drawEllipse(QRectF(35, 36, 4, 4));
    p.setBrush(QColor(0xA0, 0xA8, 0xB8));
    p.drawRect(QRectF(8, 36, 20, 3));
}

// Renders a scene at the wanted size by scaling its 48 units: at size 16 a unit is a third of a
// pixel. Each size is drawn afresh rather than shrunk from a larger image.
QImage drawScene(Scene scene, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before painting. What the scene
    // leaves untouched stays transparent and ends up in the mask.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Images under 32 pixels are drawn with hard edges.
    p.setRenderHint(QPainter::Antialiasing, size >= 32);
    p.scale(size / 48.0, size / 48.0);
    scene(p);
    p.end();
    return image;
}

// Pixels store positions in this list, so its order is part of the image data. Black must stay
// first, because bitmap() gives transparent pixels index 0.
std::vector<QRgb> vgaPalette()
{
    return {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
            0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
}

// A 6 x 6 x 6 colour cube with steps of 51 (0 to 255) fills the first 216 places; colour r, g, b
// sits at 36r + 6g + b.
std::vector<QRgb> cubePalette()
{
    std::vector<QRgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours.push_back(qRgb(r * 51, g * 51, b * 51));
    // The 40 places left take greys from 8 to 242 in steps of 6, which brings the palette to
    // exactly 256.
    for (int i = 0; colours.size() < 256; ++i)
        colours.push_back(qRgb(i * 6 + 8, i * 6 + 8, i * 6 + 8));
    return colours;
}

// Finds the closest palette entry by squared distance in red, green and blue, ignoring alpha. The
// largest distance, 3 * 255 * 255 = 195075, is below the starting value, so the first entry is
// always accepted; on a tie the lower index wins.
int nearest(const std::vector<QRgb>& palette, QRgb c)
{
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        int dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c), db = qBlue(palette[i]) - qBlue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

// Low byte first, as icon files require; bits above the sixteenth are dropped.
void put16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void put32(QByteArray& out, quint32 v)
{
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

// One image as a bitmap: header, palette, colour rows bottom-up, mask rows bottom-up.
QByteArray bitmap(const QImage& image, int bits)
{
    // Images are square, so the width serves as the height too.
    const int size = image.width();
    // At 32 bits the palette stays empty, which also makes the colour count in the header 0.
    std::vector<QRgb> palette = bits == 4 ? vgaPalette() : bits == 8 ? cubePalette() : std::vector<QRgb>{};
    QByteArray out;
    // The header's first field is its own length, 40 bytes.
    put32(out, 40);
    put32(out, quint32(size));
    put32(out, quint32(size * 2));
    put16(out, 1);
    put16(out, bits);
    // No compression; the image size and resolution fields that follow may be 0 for an
    // uncompressed bitmap.
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, quint32(palette.size()));
    put32(out, 0);
    // Written low byte first, an entry comes out as blue, green, red and a reserved zero, so the
    // alpha bits are cleared.
    for (QRgb c : palette)
        put32(out, c & 0x00FFFFFF);
    // Rows are padded to a multiple of 4 bytes: 16 pixels at 4 bits are 64 bits, hence 8 bytes.
    const int rowBytes = ((size * bits + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < size; ++x) {
            QRgb c = image.pixel(x, y);
            if (bits == 32) {
                row[x * 4] = char(qBlue(c));
                row[x * 4 + 1] = char(qGreen(c));
                row[x * 4 + 2] = char(qRed(c));
                row[x * 4 + 3] = char(qAlpha(c));
            } else {
                // The threshold of 128 must match the one in the mask loop below, so that each
                // masked pixel is also black.
                int index = qAlpha(c) < 128 ? 0 : nearest(palette, c);
                // At 4 bits two pixels share a byte, the even x in the high half, so the odd one
                // has to be merged into it.
                if (bits == 8)
                    row[x] = char(index);
                else
                    row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
            }
        }
        out.append(row);
    }
    // The mask has its own padding: 48 pixels need 6 bytes but take 8.
    const int maskBytes = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskBytes, '\0');
        // A set bit means transparent, with the leftmost pixel in the top bit: x = 10 sets 0x20 in
        // byte 1.
        for (int x = 0; x < size; ++x)
            if (qAlpha(image.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// One image of an icon file. The bits must be 4, 8 or 32, the depths bitmap() lays out.
struct Entry {
    int size;
    int bits;
};

// Encodes the images before writing the directory, because each directory entry needs its image's
// length and offset. The images must then follow in the same order as their entries.
bool writeIcon(const char* path, Scene scene, const std::vector<Entry>& entries)
{
    QByteArray file;
    put16(file, 0);
    put16(file, 1);
    put16(file, int(entries.size()));
    std::vector<QByteArray> images;
    for (const auto& e : entries)
        images.push_back(bitmap(drawScene(scene, e.size), e.bits));
    // The first image starts after the 6-byte header and 16 bytes per entry: with 8 entries, at
    // 134.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // Width and height have one byte each, which the sizes used here, up to 48, fit.
        file.append(char(e.size));
        file.append(char(e.size));
        // The colour count is one byte too, so 256 colours are given as 0, as are images without a
        // palette.
        file.append(char(e.bits == 4 ? 16 : 0));
        file.append('\0');
        put16(file, 1);
        put16(file, e.bits);
        put32(file, quint32(images[i].size()));
        put32(file, offset);
        offset += quint32(images[i].size());
    }
    for (const auto& image : images)
        file.append(image);
    QFile out(QString::fromLocal8Bit(path));
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s window.ico mainicon.ico printform.ico\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    bool ok = writeIcon(argv[1], paintComputers,
                        {{32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}});
    // The call stands before "&& ok" so that a failure in one file does not keep the others from
    // being written.
    ok = writeIcon(argv[2], paintComputers, {{32, 4}}) && ok;
    ok = writeIcon(argv[3], paintReceiptPrinter, {{32, 4}, {16, 4}, {32, 32}, {16, 32}}) && ok;
    return ok ? 0 : 1;
}
