#pragma once
// Plain raster operations on 8-bit RGBA images (colour not premultiplied).
// They need no libvips state and may run on any thread.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <algorithm>
#include <thread>
#include <vector>

namespace pixwork {

struct Rgba {
    std::uint8_t r, g, b, a;
};

class RgbaImage {
public:
    RgbaImage() = default;
    // Fully transparent black; throws EngineError when the size is out of range.
    RgbaImage(int width, int height);
    // Adopts pixels allocated by libvips (released with g_free()).
    static RgbaImage adoptVipsPixels(void *pixels, int width, int height);

    RgbaImage(const RgbaImage &other);
    RgbaImage &operator=(const RgbaImage &other);
    RgbaImage(RgbaImage &&) noexcept = default;
    RgbaImage &operator=(RgbaImage &&) noexcept = default;

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }

    std::size_t byteCount() const { return std::size_t(_width) * std::size_t(_height) * 4; }
    std::uint8_t *row(int y) { return _pixels.get() + std::size_t(y) * std::size_t(_width) * 4; }
    const std::uint8_t *row(int y) const { return _pixels.get() + std::size_t(y) * std::size_t(_width) * 4; }
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba colour);
    void fill(Rgba colour);

    std::uint8_t *data() { return _pixels.get(); }
    const std::uint8_t *data() const { return _pixels.get(); }

private:
    using PixelBuffer = std::unique_ptr<std::uint8_t, void (*)(void *)>;
    int _width = 0;
    int _height = 0;
    PixelBuffer _pixels{nullptr, &std::free};
};

// Lanczos resampling (three lobes), horizontal pass first. A target side of 0
// follows the other side and the source's aspect ratio.
RgbaImage lanczosResize(const RgbaImage &source, int width, int height);

// A rectangle of the result that the caller will overwrite; its pixels are left
// transparent instead of being computed.
struct SkipRect {
    int x = 0, y = 0, width = 0, height = 0;
};
RgbaImage lanczosResize(const RgbaImage &source, int width, int height, SkipRect skip);

// Read access to pixels held elsewhere: RGBA, or RGB (three bytes a pixel)
// for an image that is wholly opaque.
struct PixelRows {
    const std::uint8_t *data = nullptr;
    int width = 0, height = 0;
    int channels = 4;

    static PixelRows of(const RgbaImage &image) { return {image.data(), image.width(), image.height(), 4}; }
    const std::uint8_t *row(int y) const { return data + std::size_t(y) * std::size_t(width) * std::size_t(channels); }
};

struct Taps;

// The horizontal pass of lanczosResize on its own, row by row: rows of a
// source sourceWidth wide resampled to width, each exactly as lanczosResize
// computes it for a source that is wholly opaque (opaque true) or not. An RGB
// source is opaque.
class HorizontalResampler {
public:
    HorizontalResampler(int sourceWidth, int width, bool opaque);
    ~HorizontalResampler();
    HorizontalResampler(const HorizontalResampler &) = delete;
    HorizontalResampler &operator=(const HorizontalResampler &) = delete;

    // Rows [firstRow, lastRow) of source into the same rows of target.
    void resampleRows(const PixelRows &source, RgbaImage &target, int firstRow, int lastRow) const;

private:
    int _sourceWidth, _width;
    std::unique_ptr<const Taps> _taps;
    bool _opaque;
};

// The vertical pass of lanczosResize on its own, row by row: any rows, in any
// order and on any thread, each exactly as lanczosResize computes it. The
// source must outlive the resampler.
class VerticalResampler {
public:
    VerticalResampler(const RgbaImage &source, int height);
    ~VerticalResampler();
    VerticalResampler(const VerticalResampler &) = delete;
    VerticalResampler &operator=(const VerticalResampler &) = delete;

    // Columns [firstColumn, lastColumn) of rows [firstRow, lastRow), except
    // what skip covers, into rowOut(y): where column firstColumn of row y
    // goes, the row's RGBA pixels following it.
    void resampleRows(int firstRow, int lastRow, int firstColumn, int lastColumn, const SkipRect &skip,
                      const std::function<std::uint8_t *(int)> &rowOut) const;

private:
    const RgbaImage &_source;
    std::unique_ptr<const Taps> _taps;
    bool _opaque;
};

// Gaussian blur with standard deviation sigma; weights renormalised at the border.
// A kernel is never longer than the image's side (farther taps would lie
// outside it). When it would still reach beyond kMaxExactBlurRadius pixels,
// the blur runs on a reduced copy that is stretched back to the image's size,
// so that the cost stays bounded whatever sigma is. A sigma that is not
// positive (or not a number) gives a copy.
constexpr int kMaxExactBlurRadius = 256;
RgbaImage gaussianBlur(const RgbaImage &source, double sigma);

// Source-over: canvas (x, y) takes image (x + sx, y + sy) where that lies inside the image.
void drawOver(RgbaImage &canvas, const RgbaImage &image, int sx, int sy);

// Anti-aliased fill of the rectangle (x, y, width, height) with quarter-circle corners of radius.
void fillRoundedRect(RgbaImage &canvas, int x, int y, int width, int height, int radius, Rgba colour);

// Whether photo pixel (x, y) of a width x height photo lies outside its rounded corners of radius.
bool isOutsideRoundedCorner(int x, int y, int width, int height, int radius);

// The engine's helper threads. The rule: pixel work never takes more cores
// than the machine has. Every parallelRanges call works on its calling thread
// and borrows helpers from one process-wide pool of hardware_concurrency() - 1
// helpers (at most kMaxThreadsPerCall - 1 per call); a call that finds the pool
// empty works alone. So R callers at once (render or import threads) run at
// most R + cores - 1 threads, where unbounded splitting ran R x 8.
constexpr int kMaxThreadsPerCall = 8;

// Takes up to wanted helpers from the pool and returns how many it got (0 when
// the pool is empty); giveBackHelperThreads returns them.
int takeHelperThreads(int wanted) noexcept;
void giveBackHelperThreads(int count) noexcept;

// Runs work(first, last) over [0, count) split into contiguous ranges, one per
// thread. An exception thrown by work in any range (a failed allocation, an
// EngineError) is caught on the thread that threw it and rethrown here, on the
// caller's thread, once every range has ended; with several, the first
// range's. A helper that cannot be started leaves its ranges to the caller.
template <typename Work>
void parallelRanges(int count, Work &&work) {
    constexpr int kMinimumPerThread = 64;
    int wanted = std::min(kMaxThreadsPerCall, count / kMinimumPerThread) - 1;
    int helpers = wanted > 0 ? takeHelperThreads(wanted) : 0;
    if (helpers == 0) {
        work(0, count);
        return;
    }
    struct Lease {
        int count;
        ~Lease() { giveBackHelperThreads(count); }
    } lease{helpers};
    int chunk = (count + helpers) / (helpers + 1);
    int ranges = (count + chunk - 1) / chunk;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(ranges));
    auto run = [&work, &failures, count, chunk](int range) noexcept {
        try {
            work(range * chunk, std::min(count, (range + 1) * chunk));
        } catch (...) {
            failures[std::size_t(range)] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(ranges - 1));
    int range = 1;
    for (; range < ranges; ++range) {
        try {
            pool.emplace_back(run, range);
        } catch (...) {
            break;  // no thread for this range: the caller runs it below
        }
    }
    run(0);
    for (; range < ranges; ++range) run(range);
    for (auto &thread : pool) thread.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace pixwork
