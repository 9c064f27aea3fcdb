// Writes the background gradient as a progressive JFIF file (YCbCr, 8 bits a
// sample, no chroma subsampling so that neighbouring rows keep their colours).

#include "Gradient.h"

#include <cstdio>
#include <vector>

#include <jpeglib.h>

// Exits with 2 for wrong arguments and 1 when the file cannot be opened or closed. Errors inside
// libjpeg end the program through its standard handler, so its calls are not checked.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.jpg\n", argv[0]);
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = gradient::width;
    info.image_height = gradient::height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and reset the sampling factors, so they come
    // between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(gradient::width * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop after 151 rows.
    while (info.next_scanline < info.image_height) {
        auto colour = gradient::rowColour(static_cast<int>(info.next_scanline));
        for (int x = 0; x < gradient::width; ++x) {
            row[x * 3] = static_cast<JSAMPLE>(colour.r);
            row[x * 3 + 1] = static_cast<JSAMPLE>(colour.g);
            row[x * 3 + 2] = static_cast<JSAMPLE>(colour.b);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes buffered data, so a late write error shows up here.
    return std::fclose(out) == 0 ? 0 : 1;
}
