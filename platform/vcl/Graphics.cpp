/*
 * Turns raw picture bytes into QImages. Decoders sit in a registry under a name and a leading
 * signature, and decodePicture hands the bytes to the first one whose signature matches. JPEG goes
 * through libjpeg, whose C error callback is turned into an exception by a long jump. Icon files
 * have a parser of their own, which checks each entry's offsets and sizes before it reads pixels,
 * and iconFromResource builds a QIcon from the result. Formats must be registered before
 * decodePicture can recognise them.
 */
#include "Graphics.h"

#include "Layout.h"

#include <QPixmap>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <map>

#include <jpeglib.h>

namespace vcl {

namespace {

struct ErrorManager {
    // Must stay the first member: onJpegError casts libjpeg's pointer to this base back to the
    // whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // libjpeg requires that error_exit does not return. The jump also avoids throwing a C++
    // exception through its C frames.
    std::longjmp(errors->jump, 1);
}

void onJpegWarning(j_common_ptr, int) {}  // corrupt-data warnings are not failures of their own

struct Format {
    std::string signature;
    PictureDecoder decoder;
};
std::map<std::string, Format>& formats()
{
    // A local static exists from the first call on, so other units may register during their own
    // static initialisation.
    static std::map<std::string, Format> f;
    return f;
}

}  // namespace

QImage decodeJpeg(std::span<const std::uint8_t> bytes)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegWarning;
    // Everything that must survive a longjmp lives outside the protected part.
    QImage* volatile image = nullptr;
    // setjmp returns 0 at first and 1 after an error. The image pointer is volatile so that its
    // value is still right here, and deleting null is harmless if the error came before the
    // allocation.
    if (setjmp(errors.jump)) {
        delete image;
        jpeg_destroy_decompress(&info);
        throw EJPEG(std::string("JPEG error: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    // The bytes are not copied, so they must stay alive until decoding ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.scale_num = info.scale_denom = 1;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.dither_mode = JDITHER_NONE;
    info.quantize_colors = FALSE;
    jpeg_start_decompress(&info);
    // The output size is known only after jpeg_start_decompress. Three components are needed
    // because each row is written straight into an RGB888 image.
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        info.output_width > 16384 || info.output_height > 16384) {
        jpeg_destroy_decompress(&info);
        throw EJPEG("JPEG error: unsupported picture size or colour layout");
    }
    image = new QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // QImage pads its rows to 4 bytes, so each address comes from scanLine: 5 pixels take 15
        // bytes, but the next row starts at 16.
        JSAMPROW row = image->scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The copy shares the pixel data by reference count, so deleting the heap object does not free
    // it.
    QImage result = *image;
    delete image;
    return result;
}

void registerPictureFormat(const std::string& name, std::string signature, PictureDecoder decoder)
{
    // A name registered twice keeps the later signature and decoder.
    formats()[name] = {std::move(signature), std::move(decoder)};
}

void unregisterPictureFormat(const std::string& name) { formats().erase(name); }

void registerBitmapFormats()
{
    auto decoder = [](const char* format) {
        // Captures the bare pointer, which is fine for the string literals passed below.
        return [format](std::span<const std::uint8_t> bytes) {
            QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), format);
            if (image.isNull())
                throw rtl::EInvalidGraphic("Bitmap image is not valid");
            return image;
        };
    };
    registerPictureFormat("BMP", "BM", decoder("BMP"));
    registerPictureFormat("PNG", "\x89PNG", decoder("PNG"));
}

QImage decodePicture(std::span<const std::uint8_t> bytes)
{
    // Formats are tried in order of name, not of registration. Both sides are compared as unsigned
    // bytes, since 0x89 in a signed char would be negative and never match.
    for (const auto& [name, format] : formats()) {
        const auto& sig = format.signature;
        if (bytes.size() >= sig.size() && std::equal(sig.begin(), sig.end(), bytes.begin(),
                                                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return format.decoder(bytes);
    }
    throw rtl::EInvalidGraphic("Unknown picture format");
}

namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// One image of an icon file: a PNG stream, or a bitmap of twice the icon's
// height (colour rows, then the 1-bit mask rows, both bottom-up). Returns a
// null image for anything malformed; nothing is read outside the entry.
QImage iconImage(std::span<const std::uint8_t> b)
{
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (b.size() >= 8 && std::equal(std::begin(png), std::end(png), b.begin()))
        return QImage::fromData(b.data(), static_cast<int>(b.size()), "PNG");
    if (b.size() < 40 || le32(b, 0) < 40)
        return {};
    // The stored height counts colour and mask rows together, so 64 means a 32-row icon. A
    // negative height reads as a huge number and fails the range check below.
    const std::uint32_t header = le32(b, 0), width = le32(b, 4), height = le32(b, 8) / 2, bits = le16(b, 14);
    if (width == 0 || width > 256 || height == 0 || height > 256 || le32(b, 16) != 0)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    // A stored count of 0 means the full palette, such as 16 colours for 4 bits.
    std::size_t colours = bits <= 8 ? (le32(b, 32) ? le32(b, 32) : 1u << bits) : 0;
    if (colours > 256)
        return {};
    const std::size_t palette = header, pixels = palette + colours * 4;
    // Rows are padded to 4 bytes. A 32x32 icon of 4 bits has 16-byte colour rows and 4-byte mask
    // rows; with a 40-byte header and 16 colours, pixels start at 104, the mask at 616, and the
    // data ends at 744.
    const std::size_t rowBytes = ((width * bits + 31) / 32) * 4, maskBytes = ((width + 31) / 32) * 4;
    const std::size_t mask = pixels + rowBytes * height;
    if (mask + maskBytes * height > b.size())
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = pixels + rowBytes * (height - 1 - y), maskRow = mask + maskBytes * (height - 1 - y);
        for (std::uint32_t x = 0; x < width; ++x) {
            QRgb c;
            if (bits == 32 || bits == 24) {
                const std::size_t at = row + x * (bits / 8);
                c = qRgba(b[at + 2], b[at + 1], b[at], bits == 32 ? b[at + 3] : 0xFF);
            } else {
                // The leftmost pixel is in the highest bits: at 4 bits, x = 5 is the low half of
                // byte 2; at 1 bit, x = 10 is bit 5 of byte 1.
                std::uint32_t index = bits == 8 ? b[row + x]
                                    : bits == 4 ? (b[row + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                                : (b[row + x / 8] >> (7 - x % 8)) & 1;
                if (index >= colours)
                    return {};
                const std::size_t at = palette + index * 4;
                c = qRgb(b[at + 2], b[at + 1], b[at]);
            }
            const bool transparent = (b[maskRow + x / 8] >> (7 - x % 8)) & 1;
            // 32-bit images carry their own alpha, so the mask applies only to the other depths.
            if (transparent && bits != 32)
                c = qRgba(0, 0, 0, 0);
            image.setPixel(static_cast<int>(x), static_cast<int>(y), c);
        }
    }
    return image;
}

}  // namespace

// Entries may share their bytes, so a small damaged file could name the same
// image thousands of times: what a file decodes to is bounded, at 256 images
// of the largest bitmap an entry may hold.
constexpr std::size_t maxIconFilePixels = std::size_t{256} * 256 * 256;

std::vector<QImage> decodeIconFile(std::span<const std::uint8_t> bytes)
{
    std::vector<QImage> images;
    std::size_t pixels = 0;
    if (bytes.size() < 6 || le16(bytes, 0) != 0 || le16(bytes, 2) != 1)
        throw rtl::EInvalidGraphic("Invalid icon");
    const std::size_t count = le16(bytes, 4);
    if (6 + 16 * count > bytes.size())
        throw rtl::EInvalidGraphic("Invalid icon");
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::size_t size = le32(bytes, entry + 8), offset = le32(bytes, entry + 12);
        // Comparing with the remainder after offset avoids a sum that could overflow.
        if (offset > bytes.size() || size > bytes.size() - offset)
            throw rtl::EInvalidGraphic("Invalid icon");
        QImage image = iconImage(bytes.subspan(offset, size));
        if (image.isNull())
            throw rtl::EInvalidGraphic("Invalid icon");
        // PNG entries count towards the total too, although iconImage sets no size limit for them.
        pixels += static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
        if (pixels > maxIconFilePixels)
            throw rtl::EInvalidGraphic("Invalid icon");
        images.push_back(image);
    }
    if (images.empty())
        throw rtl::EInvalidGraphic("Invalid icon");
    return images;
}

QIcon iconFromResource(const std::string& name)
{
    QIcon icon;
    try {
        // QPixmap needs the application object to exist, so this cannot run before it. The catch
        // below adds the resource's name to the error.
        for (const QImage& image : decodeIconFile(findResource(name)))
            icon.addPixmap(QPixmap::fromImage(image));
    } catch (const rtl::EInvalidGraphic&) {
        throw rtl::EInvalidGraphic("Invalid icon " + name);
    }
    return icon;
}

}  // namespace vcl
