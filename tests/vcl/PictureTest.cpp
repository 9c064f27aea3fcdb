/*
 * Checks that the picture decoders give back known pixels and turn damaged input into exceptions.
 * The inputs are made in memory: encode compresses a small JPEG whose colour depends only on the
 * row, and the icon tests put their files together byte by byte, so the expected values can be
 * worked out from the code. The signature test changes the registrations that decodePicture goes
 * by and leaves JPEG registered when it ends.
 */
#include "Graphics.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Encodes rows of one colour each, baseline or progressive.
std::vector<std::uint8_t> encode(int width, int height, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the memory itself and reports it through buffer and
    // size; freeing it is left to the caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Full resolution for the colour channels too: with the default halved chroma, neighbouring
    // rows would be mixed and could drift from the values the tests expect.
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    // The scan script depends on the components, so it comes after jpeg_set_defaults and before
    // compression starts.
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(width * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Row 5 gives red 40 and blue 215. The values fit a byte up to row 31 (248); row 32
            // would wrap to 0.
            row[x * 3] = static_cast<JSAMPLE>(y * 8);
            row[x * 3 + 1] = 0x80;
            row[x * 3 + 2] = static_cast<JSAMPLE>(255 - y * 8);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The size is final only after jpeg_finish_compress, and jpeg_destroy_compress does not free
    // the output, so it is copied here and then freed.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace

TEST(Jpeg, BaselineAndProgressiveDecodeToTheirRows)
{
    for (bool progressive : {false, true}) {
        auto bytes = encode(16, 24, progressive);
        QImage image = vcl::decodeJpeg(bytes);
        // A wrong size ends the test here, before pixelColor is asked for a pixel outside the
        // image.
        ASSERT_EQ(image.size(), QSize(16, 24));
        for (int y = 0; y < 24; y += 5) {
            QColor c = image.pixelColor(8, y);
            // JPEG is lossy, so a channel may be off by 4: at row 20, red may be 156 to 164 and
            // blue 91 to 99.
            EXPECT_NEAR(c.red(), y * 8, 4) << progressive << " row " << y;
            EXPECT_NEAR(c.green(), 0x80, 4);
            EXPECT_NEAR(c.blue(), 255 - y * 8, 4);
        }
    }
}

TEST(Jpeg, DamagedDataRaisesAnErrorAndNeverReadsPastTheEnd)
{
    auto good = encode(16, 24, true);
    // Nothing at all, a start marker alone, an APP0 segment that declares 16 bytes but holds 6,
    // and a file cut inside its first quantisation table. None of them gets as far as the image
    // dimensions, so there is no picture to fill in.
    std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {0xFF, 0xD8},
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 40),
    };
    for (const auto& bytes : damaged)
        EXPECT_THROW(vcl::decodeJpeg(bytes), vcl::EJPEG) << bytes.size();
    // Cut anywhere: either libjpeg fills in what is missing and the picture keeps
    // its size, or the cut is reported; the sanitizer build sees every read.
    for (std::size_t length = 0; length < good.size(); length += 3) {
        // Length 0 is tried as well. Only EJPEG is accepted below; another exception type would
        // leave the loop and fail the test.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        try {
            EXPECT_EQ(vcl::decodeJpeg(cut).size(), QSize(16, 24)) << length;
        } catch (const vcl::EJPEG&) {
        }
    }
}

TEST(Pictures, TheFormatIsFoundByItsSignature)
{
    // Registrations outlive a single test, so JPEG is taken out first; otherwise the next check
    // would depend on what ran before.
    vcl::unregisterPictureFormat("JPEG");
    auto bytes = encode(4, 4, false);
    EXPECT_THROW(vcl::decodePicture(bytes), rtl::EInvalidGraphic);  // not registered yet
    vcl::registerPictureFormat("JPEG", std::string("\xFF\xD8", 2), vcl::decodeJpeg);
    EXPECT_EQ(vcl::decodePicture(bytes).size(), QSize(4, 4));
    // These bytes do not begin with FF D8, so the JPEG entry just added must not claim them.
    const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_THROW(vcl::decodePicture(gif), rtl::EInvalidGraphic);
}

TEST(Icons, DamagedIconFilesRaiseInvalidGraphic)
{
    // A well-formed file of one 2 x 2 bitmap at 32 bits, then damaged copies of it.
    std::vector<std::uint8_t> file = {0, 0, 1, 0, 1, 0,  2, 2, 0, 0, 1, 0, 32, 0};
    // Low byte first, as icon files store numbers: 40 becomes 28 00 00 00 in hex.
    auto put32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // The image takes 64 bytes: 40 of header, 16 of pixels and 8 of mask, as each mask row is
    // padded to 4 bytes.
    std::vector<std::uint8_t> bitmap;
    put32(bitmap, 40);
    put32(bitmap, 2);
    // The height in an icon's bitmap header counts colour rows and mask rows together: 2 + 2.
    put32(bitmap, 4);
    bitmap.insert(bitmap.end(), {1, 0, 32, 0});
    for (int i = 0; i < 6; ++i)
        put32(bitmap, 0);
    for (int i = 0; i < 4; ++i)
        put32(bitmap, 0xFF0000FFu);  // blue, opaque
    for (int i = 0; i < 2; ++i)
        put32(bitmap, 0);            // mask rows
    put32(file, static_cast<std::uint32_t>(bitmap.size()));
    // The image follows the 6-byte header and one 16-byte entry, so the whole file has 22 + 64 =
    // 86 bytes.
    put32(file, 22);
    file.insert(file.end(), bitmap.begin(), bitmap.end());

    auto images = vcl::decodeIconFile(file);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].size(), QSize(2, 2));
    EXPECT_EQ(images[0].pixel(1, 1), 0xFF0000FFu);

    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.push_back({});
    damaged.push_back(std::vector<std::uint8_t>(file.begin(), file.end() - 1));  // one byte short
    auto badOffset = file;
    // The low byte of the offset goes from 22 to 255, beyond the 86 bytes.
    badOffset[18] = 0xFF;
    damaged.push_back(badOffset);
    auto badBits = file;
    // Byte 14 of the bitmap header is the low byte of the bits per pixel: 32 becomes 7, a depth
    // that bitmaps do not have.
    badBits[22 + 14] = 7;
    damaged.push_back(badBits);
    auto manyImages = file;
    // The count goes from 1 to 255, and that many entries alone would need 6 + 16 * 255 = 4086
    // bytes.
    manyImages[4] = 0xFF;
    damaged.push_back(manyImages);
    for (const auto& bytes : damaged)
        EXPECT_THROW(vcl::decodeIconFile(bytes), rtl::EInvalidGraphic) << bytes.size();
}

// The PNG is stored once, so the file stays small, yet decoding each entry would give 17 * 1024 *
// 1024 = 17,825,792 pixels. The sum has to be refused, which a limit on single images would not
// notice.
TEST(Icons, EntriesThatShareOneLargeImageCannotMultiplyWhatTheFileDecodesTo)
{
    QImage large(1024, 1024, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "PNG"));

    const std::uint16_t entries = 17;  // all name the same bytes: 17 million pixels
    std::vector<std::uint8_t> file = {0, 0, 1, 0, static_cast<std::uint8_t>(entries), 0};
    auto put32 = [&](std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // The first byte after the header and the entries: 6 + 16 * 17 = 278.
    const std::uint32_t offset = 6 + 16 * entries;
    for (int i = 0; i < entries; ++i) {
        file.insert(file.end(), {0, 0, 0, 0, 1, 0, 32, 0});
        put32(static_cast<std::uint32_t>(png.size()));
        put32(offset);
    }
    file.insert(file.end(), png.begin(), png.end());
    EXPECT_THROW(vcl::decodeIconFile(file), rtl::EInvalidGraphic);
}
