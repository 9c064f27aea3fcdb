/*
 * Writes a print request into a copy of the driver's device mode, then turns such a mode into name
 * and value pairs for the spooler. The field bits link the two steps: the first sets those for
 * copies, source and orientation, and the second leaves out any of these three whose bit is
 * missing.
 */
#include "PrinterDeviceMode.h"

namespace vcl {

DeviceMode prepareDeviceMode(const DeviceMode& driver, const PrintRequest& request)
{
    DeviceMode mode = driver;
    if (request.customPaper) {
        if (driver.has(dmPaperLengthField))
            mode.paperLength = request.paperLength;
        if (driver.has(dmPaperWidthField))
            mode.paperWidth = request.paperWidth;
        if (driver.has(dmPaperSizeField))
            mode.paperSize = DMPAPER_USER;
    }
    mode.fields |= dmCopiesField;
    mode.copies = request.copies;
    // The driver's own-bin flag survives whichever source is chosen.
    const int ownBin = driver.defaultSource & DMBIN_USER;
    // A driver source of 0x0102 becomes 0x0107 when the driver lists the field; cupsJobOptions()
    // masks the flag off again before comparing with DMBIN_AUTO.
    mode.defaultSource = (driver.has(dmDefaultSourceField) ? DMBIN_AUTO : DMBIN_UPPER) | ownBin;
    mode.fields |= dmDefaultSourceField;
    mode.fields |= dmOrientationField;
    mode.orientation = request.orientation;
    return mode;
}

namespace {
QString tenthsAsMillimetres(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}
}  // namespace

JobOptions cupsJobOptions(const DeviceMode& mode)
{
    JobOptions options;
    // A driver without the paper-size field is not given DMPAPER_USER, so its width or length bit
    // marks the size as custom.
    const bool custom = mode.paperSize == DMPAPER_USER
        || (!mode.has(dmPaperSizeField) && (mode.has(dmPaperWidthField) || mode.has(dmPaperLengthField)));
    // A width of 569 and a length of 17354 give Custom.56.9x1735.4mm.
    if (custom && mode.paperWidth > 0 && mode.paperLength > 0)
        options.append({QStringLiteral("media"), QStringLiteral("Custom.%1x%2mm")
                                     .arg(tenthsAsMillimetres(mode.paperWidth), tenthsAsMillimetres(mode.paperLength))});
    else if (!mode.paperName.isEmpty())
        options.append({QStringLiteral("media"), mode.paperName});
    if (mode.has(dmCopiesField))
        options.append({QStringLiteral("copies"), QString::number(mode.copies)});
    if (mode.has(dmDefaultSourceField) && (mode.defaultSource & 0xFF) == DMBIN_AUTO)
        options.append({QStringLiteral("media-source"), QStringLiteral("auto")});
    if (mode.has(dmOrientationField))
        options.append({QStringLiteral("orientation-requested"), QString::number(mode.orientation == DMORIENT_LANDSCAPE ? 4 : 3)});
    return options;
}

}  // namespace vcl
