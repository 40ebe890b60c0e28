#pragma once
// JPEG files made with libjpeg in any structure it writes: sampling,
// progressive, non-interleaved, restarts, optimized tables, arithmetic
// coding, grey or CMYK, with an EXIF orientation.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <cstdint>
#include <vector>

namespace jpeg_test_files {

using Bytes = std::vector<std::uint8_t>;

struct JpegOptions {
    int lumaH = 1, lumaV = 1;  // the luma's sampling; chroma is 1x1
    bool grey = false;
    bool cmyk = false;  // four components, sampled 1x1
    bool progressive = false;
    bool nonInterleaved = false;  // sequential, one scan per component
    bool optimize = false;
    bool arithmetic = false;
    int restartRows = 0;
    int quality = 90;
};

JpegOptions sampled(int h, int v);

// libjpeg's error exit, throwing std::runtime_error with its text.
[[noreturn]] void throwOnError(j_common_ptr info);

// A busy picture (every coefficient position carries data) as a JPEG, with
// an Exif block holding only the orientation unless orientation is 0.
Bytes makeJpeg(int width, int height, const JpegOptions &options, int orientation);

// Exif APP1 payload holding only the orientation.
Bytes exifWithOrientation(int orientation);

}  // namespace jpeg_test_files
