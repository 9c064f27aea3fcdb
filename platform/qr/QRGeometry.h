#pragma once
// How report lengths (tenths of a millimetre) become device pixels, and how a
// caption becomes the lines a label prints. Pure functions, so the rules can
// be checked without a printer.

#include <QString>
#include <QStringList>

namespace qr {

// A position v from the paper's corner, on a device of dpi dots per inch whose
// origin lies offset tenths of a millimetre in from that corner.
int positionToDevice(double v, double offset, int dpi);
// A length v on that device.
int lengthToDevice(double v, int dpi);

// Screen pixels (96 dpi) and tenths of a millimetre.
double pixelsToTenths(double pixels);
double tenthsToPixels(double tenths);

// A caption as a label holds it: line feeds dropped, one line per carriage return.
QStringList captionLines(const QString& caption);

}  // namespace qr
