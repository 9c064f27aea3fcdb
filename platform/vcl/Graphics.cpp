#include "Graphics.h"

#include "Layout.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>

#include <csetjmp>
#include <cstdio>
#include <map>

#include <jpeglib.h>

namespace vcl {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onJpegWarning(j_common_ptr, int) {}  // corrupt-data warnings are not failures of their own

struct Format {
    std::string signature;
    PictureDecoder decoder;
};
std::map<std::string, Format>& formats()
{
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
    if (setjmp(errors.jump)) {
        delete image;
        jpeg_destroy_decompress(&info);
        throw EJPEG(std::string("JPEG error: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.scale_num = info.scale_denom = 1;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.dither_mode = JDITHER_NONE;
    info.quantize_colors = FALSE;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        info.output_width > 16384 || info.output_height > 16384) {
        jpeg_destroy_decompress(&info);
        throw EJPEG("JPEG error: unsupported picture size or colour layout");
    }
    image = new QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    QImage result = *image;
    delete image;
    return result;
}

void registerPictureFormat(const std::string& name, std::string signature, PictureDecoder decoder)
{
    formats()[name] = {std::move(signature), std::move(decoder)};
}

void unregisterPictureFormat(const std::string& name) { formats().erase(name); }

QImage decodePicture(std::span<const std::uint8_t> bytes)
{
    for (const auto& [name, format] : formats()) {
        const auto& sig = format.signature;
        if (bytes.size() >= sig.size() && std::equal(sig.begin(), sig.end(), bytes.begin(),
                                                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return format.decoder(bytes);
    }
    throw rtl::EInvalidGraphic("Unknown picture format");
}

QIcon iconFromResource(const std::string& name)
{
    auto bytes = findResource(name);
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QImage image = reader.read();
        if (image.isNull())
            break;
        icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        throw rtl::EInvalidGraphic("Invalid icon " + name);
    return icon;
}

}  // namespace vcl
