#include "jpeg_integrity.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <string>

#include "engine_error.h"
#include "jpeg_codec.h"
#include "vips_image_io.h"

namespace pixwork {

namespace {

struct CheckingErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf stop;
    char reason[JMSG_LENGTH_MAX] = {};
};

CheckingErrors &errorsOf(j_common_ptr info) { return *reinterpret_cast<CheckingErrors *>(info->err); }

[[noreturn]] void stopOnError(j_common_ptr info) {
    CheckingErrors &errors = errorsOf(info);
    (*info->err->format_message)(info, errors.reason);
    std::longjmp(errors.stop, 1);
}

// Warnings have level -1; trace messages (level >= 0) are ignored.
void judgeMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    if (jpeg_codec::isUntidyHeader(info)) return;
    stopOnError(info);
}

void silent(j_common_ptr) {}

// libjpeg's error manager that stops on errors and on every warning but
// untidy header bytes, and prints nothing.
jpeg_error_mgr *checkingErrorManager(CheckingErrors &errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = stopOnError;
    errors.manager.emit_message = judgeMessage;
    errors.manager.output_message = silent;
    return &errors.manager;
}

// Runs every libjpeg call whose failure longjmps back here: no C++ object
// with a destructor may live in this frame. Returns false with errors.reason set.
bool decodeToTheEnd(jpeg_decompress_struct &info, CheckingErrors &errors, const std::uint8_t *data, std::size_t size,
                    std::uint8_t *row, std::size_t rowBytes) {
    if (setjmp(errors.stop) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_codec::useCheckingSource(info, data, size);
    jpeg_read_header(&info, TRUE);
    if (!row) return true;  // the header alone
    if (std::int64_t(info.image_width) * info.image_height > kMaxImagePixels) {
        std::snprintf(errors.reason, sizeof errors.reason, "image of %ux%u pixels exceeds the limit of %lld pixels",
                      info.image_width, info.image_height, static_cast<long long>(kMaxImagePixels));
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    info.dct_method = JDCT_IFAST;
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    if (std::size_t(info.output_width) * std::size_t(info.output_components) > rowBytes) {
        std::snprintf(errors.reason, sizeof errors.reason, "unexpected JPEG row width");
        return false;
    }
    JSAMPROW rows[1] = {row};
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
    jpeg_finish_decompress(&info);
    return true;
}

// Reads the header and starts a decode at eighths/8 of the size into 8-bit
// RGB or grey; false with errors.reason set, or with colourUnsupported for a
// colour space this decode leaves to libvips. No C++ object with a destructor
// may live in this frame.
bool startScaledDecode(jpeg_decompress_struct &info, CheckingErrors &errors, const std::uint8_t *data, std::size_t size,
                       int eighths, bool &colourUnsupported) {
    if (setjmp(errors.stop) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_codec::useCheckingSource(info, data, size);
    jpeg_read_header(&info, TRUE);
    if (std::int64_t(info.image_width) * info.image_height > kMaxImagePixels) {
        std::snprintf(errors.reason, sizeof errors.reason, "image of %ux%u pixels exceeds the limit of %lld pixels",
                      info.image_width, info.image_height, static_cast<long long>(kMaxImagePixels));
        return false;
    }
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
        info.out_color_space = JCS_RGB;
    } else if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
    } else {
        colourUnsupported = true;
        return false;
    }
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    return true;
}

// Reads every row into pixels (rowBytes apart) and finishes the decode;
// false with errors.reason set. No C++ object with a destructor may live in
// this frame.
bool readScaledRows(jpeg_decompress_struct &info, CheckingErrors &errors, std::uint8_t *pixels, std::size_t rowBytes) {
    if (setjmp(errors.stop) != 0) return false;
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + (info.output_scanline + i) * rowBytes;
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

namespace {

void checkJpeg(const std::uint8_t *data, std::size_t size, bool wholeData) {
    if (!data || size == 0) throw EngineError(FailureStep::Load, "the image buffer is empty");
    CheckingErrors errors;
    jpeg_decompress_struct info{};
    info.err = checkingErrorManager(errors);
    // A row at one eighth of the widest JPEG (65535 pixels), four components.
    constexpr std::size_t kRowBytes = (65535 / 8 + 1) * 4;
    std::unique_ptr<std::uint8_t[]> row;
    if (wholeData) row = std::make_unique<std::uint8_t[]>(kRowBytes);
    const bool sound = decodeToTheEnd(info, errors, data, size, row.get(), kRowBytes);
    jpeg_destroy_decompress(&info);
    if (!sound) throw EngineError(FailureStep::Load, errors.reason);
}

}  // namespace

void checkJpegData(const std::uint8_t *data, std::size_t size) { checkJpeg(data, size, true); }

void checkJpegHeader(const std::uint8_t *data, std::size_t size) { checkJpeg(data, size, false); }

std::optional<ScaledJpeg> decodeCheckedJpeg(const std::uint8_t *data, std::size_t size, int eighths) {
    if (!data || size == 0) throw EngineError(FailureStep::Load, "the image buffer is empty");
    CheckingErrors errors;
    jpeg_decompress_struct info{};
    info.err = checkingErrorManager(errors);
    bool colourUnsupported = false;
    const bool started = startScaledDecode(info, errors, data, size, std::clamp(eighths, 1, 8), colourUnsupported);
    if (!started) {
        jpeg_destroy_decompress(&info);
        if (colourUnsupported) return std::nullopt;
        throw EngineError(FailureStep::Load, errors.reason);
    }
    ScaledJpeg decoded;
    decoded.width = int(info.output_width);
    decoded.height = int(info.output_height);
    decoded.bands = info.output_components;
    const std::size_t rowBytes = std::size_t(decoded.width) * std::size_t(decoded.bands);
    try {
        decoded.pixels = std::make_shared_for_overwrite<std::uint8_t[]>(rowBytes * std::size_t(decoded.height));
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    const bool sound = readScaledRows(info, errors, decoded.pixels.get(), rowBytes);
    jpeg_destroy_decompress(&info);
    if (!sound) throw EngineError(FailureStep::Load, errors.reason);
    return decoded;
}

}  // namespace pixwork
