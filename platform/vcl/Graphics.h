#pragma once
// Pictures and icons. Picture formats are registered by their units at start-up
// (the JPEG reader among them); a picture in an unregistered or damaged format
// raises EInvalidGraphic, or EJPEG for a JPEG that libjpeg refuses.

#include "Exception.h"

#include <QIcon>
#include <QImage>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vcl {

RTL_EXCEPTION_CLASS(EJPEG, rtl::EInvalidGraphic);

// Decodes a baseline or progressive JPEG with libjpeg, at full scale and best
// quality, into 24-bit colour.
QImage decodeJpeg(std::span<const std::uint8_t> bytes);

using PictureDecoder = std::function<QImage(std::span<const std::uint8_t>)>;
// A format is recognised by the leading bytes of its data.
void registerPictureFormat(const std::string& name, std::string signature, PictureDecoder decoder);
void unregisterPictureFormat(const std::string& name);
QImage decodePicture(std::span<const std::uint8_t> bytes);
// The toolkit's own bitmap formats (BMP, PNG), which need no plugin.
void registerBitmapFormats();

// The images of an icon file (bitmaps of 1 to 32 bits, or PNG); EInvalidGraphic when it is damaged.
std::vector<QImage> decodeIconFile(std::span<const std::uint8_t> bytes);

// An icon from a named resource holding an icon file with one or more images.
QIcon iconFromResource(const std::string& name);

}  // namespace vcl
