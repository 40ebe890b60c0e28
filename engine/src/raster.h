#pragma once
// Plain raster operations on 8-bit RGBA images (colour not premultiplied).
// They need no libvips state and may run on any thread.

#include <cstdint>
#include <cstdlib>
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

// Gaussian blur with standard deviation sigma; weights renormalised at the border.
RgbaImage gaussianBlur(const RgbaImage &source, double sigma);

// Source-over: canvas (x, y) takes image (x + sx, y + sy) where that lies inside the image.
void drawOver(RgbaImage &canvas, const RgbaImage &image, int sx, int sy);

// Anti-aliased fill of the rectangle (x, y, width, height) with quarter-circle corners of radius.
void fillRoundedRect(RgbaImage &canvas, int x, int y, int width, int height, int radius, Rgba colour);

// Whether photo pixel (x, y) of a width x height photo lies outside its rounded corners of radius.
bool isOutsideRoundedCorner(int x, int y, int width, int height, int radius);

// Runs work(first, last) over [0, count) split into contiguous ranges, one per core.
template <typename Work>
void parallelRanges(int count, Work &&work) {
    constexpr int kMinimumPerThread = 64;
    int threads = int(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8u));
    threads = std::max(1, std::min(threads, count / kMinimumPerThread));
    if (threads == 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> pool;
    int chunk = (count + threads - 1) / threads;
    for (int first = chunk; first < count; first += chunk) {
        pool.emplace_back([&work, first, count, chunk] { work(first, std::min(count, first + chunk)); });
    }
    work(0, std::min(count, chunk));
    for (auto &thread : pool) thread.join();
}


}  // namespace pixwork
