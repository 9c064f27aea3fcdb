/*
 * Converts lengths between tenths of a millimetre and pixels, 254 tenths to the inch, and splits
 * captions into lines.
 */
#include "QRGeometry.h"

#include <cmath>

namespace qr {

int positionToDevice(double v, double offset, int dpi)
{
    return static_cast<int>(std::lround((v - offset) * dpi / 254.0));
}

int lengthToDevice(double v, int dpi)
{
    return static_cast<int>(std::lround(v * dpi / 254.0));
}

double pixelsToTenths(double pixels) { return pixels * 254.0 / 96.0; }

double tenthsToPixels(double tenths) { return tenths * 96.0 / 254.0; }

QStringList captionLines(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('\n'));
    // An empty caption still gives one line, itself empty.
    return text.split(QLatin1Char('\r'));
}

}  // namespace qr
