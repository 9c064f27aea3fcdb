#pragma once
// The job settings of one print, kept in the shape of a printer driver's
// device mode: a set of field bits saying which fields the driver knows, and
// the fields themselves. Lengths are in tenths of a millimetre.
//
// Two pure steps sit between the driver and the spooler, so both can be
// checked without a printer: prepareDeviceMode() turns the driver's current
// mode and what the report asks for into the job's mode, and cupsJobOptions()
// says that mode in the spooler's words.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

namespace vcl {

enum DeviceModeField : std::uint32_t {
    dmOrientationField = 0x0001,
    dmPaperSizeField = 0x0002,
    dmPaperLengthField = 0x0004,
    dmPaperWidthField = 0x0008,
    dmCopiesField = 0x0100,
    dmDefaultSourceField = 0x0200,
};

constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
constexpr int DMPAPER_USER = 256;
constexpr int DMBIN_UPPER = 1;
constexpr int DMBIN_AUTO = 7;
// Set on a paper source that the driver defines itself rather than a standard one.
constexpr int DMBIN_USER = 0x0100;

struct DeviceMode {
    std::uint32_t fields = 0;
    int orientation = DMORIENT_PORTRAIT;
    int paperSize = 0;
    int paperLength = 0;
    int paperWidth = 0;
    int copies = 1;
    int defaultSource = 0;
    // The driver's own name of its current paper, used when no custom size is set.
    QString paperName;

    bool has(DeviceModeField field) const { return (fields & field) != 0; }
    bool operator==(const DeviceMode&) const = default;
};

// What a report asks of the printer for one run.
struct PrintRequest {
    bool customPaper = true;
    int paperWidth = 0;   // tenths of a millimetre
    int paperLength = 0;  // tenths of a millimetre
    int orientation = DMORIENT_PORTRAIT;
    int copies = 1;
    // Duplex is never asked for, so the driver's own duplex setting stands.
};

// The job's device mode: the driver's mode with the request written into the
// fields the driver lists, and copies, source and orientation always set.
DeviceMode prepareDeviceMode(const DeviceMode& driver, const PrintRequest& request);

using JobOptions = QList<QPair<QString, QString>>;

// The spooler options that carry a prepared device mode to the job.
JobOptions cupsJobOptions(const DeviceMode& mode);

}  // namespace vcl
