/*
 * Builds JPEG files in memory by driving libjpeg directly, so a test can pick the coding
 * structure. makeJpeg fills the compressor's fields in the order libjpeg asks for, writes the Exif
 * marker if wanted, then feeds it the rows of testPattern. Errors raised inside libjpeg leave
 * through throwOnError as exceptions. The picture depends on size and channel count alone, so
 * equal arguments give equal pixels.
 */
#include "libjpeg_files.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace jpeg_test_files {

[[noreturn]] void throwOnError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(text);
}

namespace {

// A busy picture, so that every coefficient position carries data.
std::vector<std::uint8_t> testPattern(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(channels));
    // The seed comes from the size: 64 x 48 gives 64 * 31 + 48 = 2032, so the noise repeats from
    // run to run.
    std::mt19937 random(std::uint32_t(width * 31 + height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels)];
            const int noise = int(random() % 40);
            p[0] = std::uint8_t((x * 255 / width + noise) % 256);
            p[1] = std::uint8_t((y * 255 / height + noise / 2) % 256);
            p[2] = std::uint8_t(((x + y) * 3 + noise) % 256);
            if (channels == 4) p[3] = std::uint8_t((x * y + noise) % 256);
        }
    }
    return pixels;
}

}  // namespace

// The other options keep their defaults: sampled(2, 1) is a sequential colour JPEG of quality 90.
JpegOptions sampled(int h, int v) { return {h, v}; }

// Exif APP1 payload holding only the orientation.
Bytes exifWithOrientation(int orientation) {
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
            std::uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
}

Bytes makeJpeg(int width, int height, const JpegOptions &options, int orientation) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // jpeg_std_error fills in every handler, so error_exit is replaced after it; err must be set
    // before jpeg_create_compress, which can already report errors.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throwOnError;
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const int channels = options.cmyk ? 4 : 3;
    info.input_components = channels;
    info.in_color_space = options.cmyk ? JCS_CMYK : JCS_RGB;
    // Picks the JPEG colour space from in_color_space and resets the coding parameters, so the
    // input fields come before it and all overrides after it.
    jpeg_set_defaults(&info);
    if (options.grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.comp_info[0].h_samp_factor = options.lumaH;
    info.comp_info[0].v_samp_factor = options.lumaV;
    info.optimize_coding = options.optimize ? TRUE : FALSE;
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = options.restartRows;
    if (options.progressive) jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (options.nonInterleaved) {
        // One scan per component with all coefficients, 0 to 63. This replaces a progressive
        // script if both options are set. libjpeg keeps the pointer, so scans lives outside this
        // block.
        for (int ci = 0; ci < info.num_components; ++ci) scans.push_back({1, {ci}, 0, 63, 0, 0});
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes extra markers only between jpeg_start_compress and the first row.
    if (orientation != 0) {
        Bytes exif = exifWithOrientation(orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    }
    std::vector<std::uint8_t> pixels = testPattern(width, height, channels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + std::size_t(info.next_scanline) * std::size_t(width) * std::size_t(channels);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg allocated the buffer and leaves it to the caller, so it is copied and then freed
    // here.
    Bytes result(buffer, buffer + size);
    std::free(buffer);
    return result;
}

}  // namespace jpeg_test_files
