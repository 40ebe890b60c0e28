#pragma once
// Splits a fuzzer's input into a few small numbers and the image bytes, and
// makes the shapes that broke the engine before: images with a side of a few
// pixels, and arguments at the int limits.

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "vips_image_io.h"

struct FuzzInput {
    const uint8_t *data;
    size_t size;

    // A number in [0, limit) taken from the front of the input (0 when it is used up).
    int32_t take(int32_t limit) {
        if (size < 2) return 0;
        int32_t value = int32_t((data[0] << 8) | data[1]) % limit;
        data += 2;
        size -= 2;
        return value;
    }

    // Either a number in [low, low + span) or one of the values at the int
    // limits and the engine's own limits that overflowed sums before. Sizes
    // (margins) take only the edges that are refused or leave a small canvas:
    // a canvas of 100 megapixels is valid and only slow.
    int32_t takeArgument(int32_t low, int32_t span, bool isSize = false) {
        static constexpr int32_t kEdges[] = {
            std::numeric_limits<int32_t>::max(),
            std::numeric_limits<int32_t>::min(),
            std::numeric_limits<int32_t>::max() - 1,
            std::numeric_limits<int32_t>::max() / 2 + 1,
            -(std::numeric_limits<int32_t>::max() / 2),
            200'000'000,
            -200'000'000,
            200'000'001,
            0,
            -1,
            1,
            65536,
            -65536,
            1 << 20,  // not sizes
        };
        constexpr int32_t kEdgeCount = int32_t(sizeof kEdges / sizeof kEdges[0]);
        constexpr int32_t kSizeEdgeCount = kEdgeCount - 3;
        int32_t choice = take(span + (isSize ? kSizeEdgeCount : kEdgeCount));
        return choice < span ? low + choice : kEdges[choice - span];
    }

    // A blur's real argument: ordinary values or NaN, the infinities and huge ones.
    float takeBlur(int32_t span) {
        static constexpr float kEdges[] = {std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           1e30f,
                                           65536.f,
                                           -1e30f};
        constexpr int32_t kEdgeCount = int32_t(sizeof kEdges / sizeof kEdges[0]);
        int32_t choice = take(span + kEdgeCount);
        return choice < span ? float(choice) : kEdges[choice - span];
    }
};

// libvips, started once for every target.
inline bool vipsStarted() {
    static bool started = VIPS_INIT("fuzz") == 0;
    return started;
}

// With the input's first number odd, an image made here replaces the input's
// bytes: a JPEG or PNG of 1 to 16383 pixels by 1 to 8 (either way round), so
// that the short sides the decoder's shrink got wrong are tried on every run.
// Returns false (and leaves image empty) when the input's bytes are the image.
inline bool takeSyntheticImage(FuzzInput &input, std::vector<uint8_t> &image) {
    if (input.take(2) == 0) return false;
    if (!vipsStarted()) return false;
    int32_t longSide = 1 + input.take(16383), shortSide = 1 + input.take(8);
    bool tall = input.take(2) == 1, png = input.take(2) == 1;
    int width = tall ? shortSide : longSide, height = tall ? longSide : shortSide;
    vips::VImage pixels = (vips::VImage::xyz(width, height)[0] * 7 + 30).cast(VIPS_FORMAT_UCHAR);
    pixels =
        pixels.bandjoin_const({90, 200}).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void *bytes = nullptr;
    size_t length = 0;
    pixels.write_to_buffer(png ? ".png" : ".jpg", &bytes, &length);
    image.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + length);
    g_free(bytes);  // matches write_to_buffer's g_malloc()
    return true;
}

// The engine refuses images and canvases larger than this.
constexpr double kEngineAcceptsPixels = double(pixwork::kMaxImagePixels);

// The width and height the bytes' header declares ({0, 0} when they do not decode).
struct DeclaredSize {
    double width = 0, height = 0;
};

inline DeclaredSize declaredSize(const uint8_t *bytes, size_t length) {
    if (!vipsStarted()) return {};
    VipsImage *header = vips_image_new_from_buffer(bytes, length, "", nullptr);
    if (header == nullptr) {
        vips_error_clear();
        return {};
    }
    DeclaredSize size{double(vips_image_get_width(header)), double(vips_image_get_height(header))};
    g_object_unref(header);
    return size;
}

// True for an image (or a canvas made around one) larger than a megapixel that
// the engine would still accept. Framing it is valid and takes a fraction of a
// second in a release build, but minutes with the sanitizers and the coverage
// counters in every pixel loop: a fuzzer would report it as a hang. Sizes
// beyond the engine's limit stay in, since they are refused before any pixel
// is decoded.
inline bool isSlowValidSize(double pixels) {
    constexpr double kFuzzPixelLimit = 1e6;
    return pixels > kFuzzPixelLimit && pixels <= kEngineAcceptsPixels;
}

// True when blurring a canvas of that many pixels by sigma costs more than a
// few seconds with the sanitizers. A blur costs about pixels x taps, and the
// engine never runs a kernel wider than 2 x 256 + 1 taps at full size.
inline bool isSlowValidBlur(double pixels, float sigma) {
    constexpr double kFuzzPixelTaps = 4e6, kWidestKernelTaps = 513;
    double taps =
        std::isfinite(sigma) ? std::min(kWidestKernelTaps, 1 + 6 * std::fabs(double(sigma))) : kWidestKernelTaps;
    return pixels * taps > kFuzzPixelTaps && pixels <= kEngineAcceptsPixels;
}

inline bool declaresSlowValidImage(const uint8_t *bytes, size_t length) {
    DeclaredSize size = declaredSize(bytes, length);
    return isSlowValidSize(size.width * size.height);
}

inline void freeAll(void *a, void *b = nullptr, void *c = nullptr) {
    std::free(a);
    std::free(b);
    std::free(c);
}
