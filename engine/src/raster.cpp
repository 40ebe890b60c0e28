#include "raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include <glib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine_error.h"
#include "vips_image_io.h"

namespace pixwork {

struct Tap {
    int index;
    float weight;
};

struct TapSpan {
    std::size_t first;
    std::size_t count;
};

// Normalised Lanczos taps for every target coordinate, widened by the reduction factor.
struct Taps {
    std::vector<Tap> taps;
    std::vector<TapSpan> spans;
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLanczosSupport = 3.0;

// Rounds half up into 0..255. Clamping first keeps the conversion in range
// (and a value that is not a number gives 0).
inline std::uint8_t clampRound(double value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return std::uint8_t(int(value + 0.5));
}

// Whether every pixel is fully opaque, so that resampling may skip the alpha weighting.
bool isOpaque(const RgbaImage &image) {
    const std::uint8_t *px = image.data();
    for (std::size_t i = 3; i < image.byteCount(); i += 4) {
        if (px[i] != 255) return false;
    }
    return true;
}

double sinc(double x) {
    if (x == 0) return 1;
    return std::sin(kPi * x) / (kPi * x);
}

double lanczos(double x) {
    x = std::fabs(x);
    return x < kLanczosSupport ? sinc(x) * sinc(x / kLanczosSupport) : 0.0;
}

Taps lanczosTaps(int targetSize, int sourceSize) {
    Taps result;
    result.spans.reserve(std::size_t(targetSize));
    double ratio = double(sourceSize) / targetSize;
    double scale = std::max(ratio, 1.0);
    double reach = std::ceil(scale * kLanczosSupport);
    for (int v = 0; v < targetSize; ++v) {
        double centre = (v + 0.5) * ratio - 0.5;
        int begin = std::max(0, int(std::ceil(centre - reach)));
        int end = std::min(int(std::ceil(centre + reach)), sourceSize - 1);
        std::size_t first = result.taps.size();
        double sum = 0;
        for (int u = begin; u <= end; ++u) {
            double weight = lanczos((u - centre) / scale);
            if (weight == 0) continue;
            sum += weight;
            result.taps.push_back({u, float(weight)});
        }
        if (sum != 0) {
            for (std::size_t i = first; i < result.taps.size(); ++i)
                result.taps[i].weight = float(result.taps[i].weight / sum);
        }
        result.spans.push_back({first, result.taps.size() - first});
    }
    return result;
}

// The four channels of a pixel side by side. Each lane of a sum of Lanes
// goes through the same multiplications and additions, in the same order, as
// the sum of that channel alone, so the results are the same to the bit; the
// processor just does the four channels at once.
using Lanes = float __attribute__((vector_size(16)));

Lanes lanesOf(const std::uint8_t *px) {
#if defined(__SSE2__)
    // Four bytes widened to four 32-bit integers and converted together.
    std::uint32_t packed;
    std::memcpy(&packed, px, sizeof packed);
    __m128i zero = _mm_setzero_si128();
    __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(packed)), zero);
    return Lanes(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
#else
    return Lanes{float(px[0]), float(px[1]), float(px[2]), float(px[3])};
#endif
}

// Colour weighted by alpha: sums of w*a*c and w*a, then c = sum / alpha sum.
// The colour is read with 1 in the alpha lane, so that one product by w*a
// gives both the weighted colour and, in the alpha lane, w*a itself.
Lanes colourWithUnitAlpha(const std::uint8_t *px) {
    Lanes lanes = lanesOf(px);
    lanes[3] = 1.f;
    return lanes;
}

void addWeighted(Lanes &sum, const std::uint8_t *px, float weight) {
    sum += colourWithUnitAlpha(px) * (px[3] * weight);
}

void storeResampled(std::uint8_t *out, Lanes sum) {
    if (sum[3] == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    float inverse = 1.0f / sum[3];
    out[0] = clampRound(sum[0] * inverse);
    out[1] = clampRound(sum[1] * inverse);
    out[2] = clampRound(sum[2] * inverse);
    out[3] = clampRound(sum[3]);
}

inline void storeOpaque(std::uint8_t *out, Lanes sum) {
    out[0] = clampRound(sum[0]);
    out[1] = clampRound(sum[1]);
    out[2] = clampRound(sum[2]);
    out[3] = 255;
}

// One source row as Lanes, converted once: the taps of neighbouring outputs
// overlap, so a horizontal pass reads each pixel many times. Opaque rows keep
// their plain colour; others the colour with unit alpha and, apart, the alpha.
struct RowLanes {
    std::vector<Lanes> colour;
    std::vector<float> alpha;
    explicit RowLanes(int width) : colour(std::size_t(width)), alpha(std::size_t(width)) {}
    void read(const std::uint8_t *row, bool opaque) {
        for (std::size_t x = 0; x < colour.size(); ++x) {
            const std::uint8_t *px = row + x * 4;
            colour[x] = opaque ? lanesOf(px) : colourWithUnitAlpha(px);
            alpha[x] = px[3];
        }
    }
    // Three bytes a pixel, opaque: the alpha lane is never read.
    void readRgb(const std::uint8_t *row) {
        for (std::size_t x = 0; x < colour.size(); ++x) {
            const std::uint8_t *px = row + x * 3;
            colour[x] = Lanes{float(px[0]), float(px[1]), float(px[2]), 255.f};
            alpha[x] = 255.f;
        }
    }
    void addWeighted(Lanes &sum, std::size_t x, float weight) const { sum += colour[x] * (alpha[x] * weight); }
};

// Sums four outputs side by side, each in its own order of taps, so that each
// result is what summing it alone gives; four independent sums keep the
// processor's adders busy where one sum waits on its previous addition.
constexpr int kOutputsAtOnce = 4;

// One row resampled through taps; add(sum, sourceIndex, weight) accumulates a
// tap and store(x, sum) writes output x.
template <typename Add, typename Store>
void resampleRow(const Taps &taps, int width, Add add, Store store) {
    auto resampleOne = [&](int x) {
        Lanes sum{};
        TapSpan span = taps.spans[std::size_t(x)];
        for (std::size_t i = span.first; i < span.first + span.count; ++i) {
            add(sum, std::size_t(taps.taps[i].index), taps.taps[i].weight);
        }
        store(x, sum);
    };
    int x = 0;
    for (; x + kOutputsAtOnce <= width; x += kOutputsAtOnce) {
        const TapSpan *spans = &taps.spans[std::size_t(x)];
        bool sameLength = std::all_of(spans + 1, spans + kOutputsAtOnce,
                                      [&](const TapSpan &span) { return span.count == spans[0].count; });
        if (!sameLength) {
            for (int k = 0; k < kOutputsAtOnce; ++k) resampleOne(x + k);
            continue;
        }
        Lanes sums[kOutputsAtOnce] = {};
        for (std::size_t i = 0; i < spans[0].count; ++i) {
            for (int k = 0; k < kOutputsAtOnce; ++k) {
                const Tap &tap = taps.taps[spans[k].first + i];
                add(sums[k], std::size_t(tap.index), tap.weight);
            }
        }
        for (int k = 0; k < kOutputsAtOnce; ++k) store(x + k, sums[k]);
    }
    for (; x < width; ++x) resampleOne(x);
}

RgbaImage resizeHorizontal(const RgbaImage &source, int width) {
    RgbaImage target(width, source.height());
    HorizontalResampler resampler(source.width(), width, isOpaque(source));
    parallelRanges(source.height(), [&](int firstRow, int lastRow) {
        resampler.resampleRows(PixelRows::of(source), target, firstRow, lastRow);
    });
    return target;
}

// Accumulates the columns [first, last) of whole rows, so that the inner loop
// walks memory in order.
struct RowAccumulator {
    // Sums for the columns [origin, origin + width).
    explicit RowAccumulator(int width, int origin = 0) : _sums(std::size_t(width)), _origin(std::size_t(origin)) {}
    Lanes &at(std::size_t x) { return _sums[x - _origin]; }
    void clear(std::size_t first, std::size_t last) {
        std::fill(_sums.begin() + long(first - _origin), _sums.begin() + long(last - _origin), Lanes{});
    }
    // Over opaque rows the alpha weighting cancels out: plain weighted sums, no alpha.
    void addOpaque(const std::uint8_t *row, float weight, std::size_t first, std::size_t last) {
        for (std::size_t x = first; x < last; ++x) at(x) += lanesOf(row + x * 4) * weight;
    }
    void add(const std::uint8_t *row, float weight, std::size_t first, std::size_t last) {
        for (std::size_t x = first; x < last; ++x) addWeighted(at(x), row + x * 4, weight);
    }

private:
    std::vector<Lanes> _sums;
    std::size_t _origin;
};

// The column ranges of [first, last) in row y that are computed: all of it, or
// what lies beside skip.
std::vector<std::pair<int, int>> columnsToCompute(int y, int first, int last, const SkipRect &skip) {
    bool rowSkipped = y >= skip.y && y < skip.y + skip.height && skip.width > 0;
    if (!rowSkipped) return {{first, last}};
    std::vector<std::pair<int, int>> ranges;
    int skipFirst = std::clamp(skip.x, first, last), skipLast = std::clamp(skip.x + skip.width, first, last);
    if (skipFirst > first) ranges.push_back({first, skipFirst});
    if (skipLast < last) ranges.push_back({skipLast, last});
    return ranges;
}

RgbaImage resizeVertical(const RgbaImage &source, int height, const SkipRect &skip) {
    RgbaImage target(source.width(), height);
    VerticalResampler resampler(source, height);
    parallelRanges(height, [&](int firstRow, int lastRow) {
        resampler.resampleRows(firstRow, lastRow, 0, source.width(), skip, [&](int y) { return target.row(y); });
    });
    return target;
}

// The kernel's half for distances 0 .. radius, radius = ceil(3 sigma) but at
// most side - 1: a tap farther away than that never lies inside an image of
// that side, so the shorter kernel gives the same result at a bounded cost.
std::vector<float> gaussianKernel(double sigma, int side) {
    double reach = std::min(std::ceil(sigma * 3.0), double(std::max(0, side - 1)));
    auto radius = int(reach);
    std::vector<float> kernel(std::size_t(radius) + 1);
    for (int i = 0; i <= radius; ++i) kernel[std::size_t(i)] = float(std::exp(-double(i) * i / (2 * sigma * sigma)));
    return kernel;
}

// Blur result: colour weighted by alpha, alpha averaged over the weights that took part.
void storeBlurred(std::uint8_t *out, Lanes sum, float weightSum) {
    if (sum[3] == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = clampRound(sum[0] / sum[3]);
    out[1] = clampRound(sum[1] / sum[3]);
    out[2] = clampRound(sum[2] / sum[3]);
    out[3] = clampRound(sum[3] / weightSum);
}

RgbaImage blurHorizontal(const RgbaImage &source, const std::vector<float> &kernel) {
    int radius = int(kernel.size()) - 1;
    RgbaImage target(source.width(), source.height());
    int width = source.width();
    parallelRanges(source.height(), [&](int firstRow, int lastRow) {
        RowLanes in(width);
        for (int y = firstRow; y < lastRow; ++y) {
            in.read(source.row(y), false);
            std::uint8_t *out = target.row(y);
            int x = 0;
            while (x < width) {
                float weightSum = 0;
                if (x >= radius && x + kOutputsAtOnce - 1 + radius < width) {
                    // Whole kernels: the same taps at four positions.
                    Lanes sums[kOutputsAtOnce] = {};
                    for (int offset = -radius; offset <= radius; ++offset) {
                        float weight = kernel[std::size_t(std::abs(offset))];
                        weightSum += weight;
                        for (int k = 0; k < kOutputsAtOnce; ++k)
                            in.addWeighted(sums[k], std::size_t(x + k + offset), weight);
                    }
                    for (int k = 0; k < kOutputsAtOnce; ++k)
                        storeBlurred(out + std::size_t(x + k) * 4, sums[k], weightSum);
                    x += kOutputsAtOnce;
                    continue;
                }
                int begin = std::max(0, x - radius), end = std::min(width - 1, x + radius);
                Lanes sum{};
                for (int ix = begin; ix <= end; ++ix) {
                    float weight = kernel[std::size_t(std::abs(x - ix))];
                    weightSum += weight;
                    in.addWeighted(sum, std::size_t(ix), weight);
                }
                storeBlurred(out + std::size_t(x) * 4, sum, weightSum);
                ++x;
            }
        }
    });
    return target;
}

RgbaImage blurVertical(const RgbaImage &source, const std::vector<float> &kernel) {
    int radius = int(kernel.size()) - 1;
    RgbaImage target(source.width(), source.height());
    int height = source.height();
    parallelRanges(height, [&](int firstRow, int lastRow) {
        RowAccumulator sums(source.width());
        for (int y = firstRow; y < lastRow; ++y) {
            auto width = std::size_t(source.width());
            sums.clear(0, width);
            int begin = std::max(0, y - radius), end = std::min(height - 1, y + radius);
            float weightSum = 0;
            for (int iy = begin; iy <= end; ++iy) {
                float weight = kernel[std::size_t(std::abs(y - iy))];
                weightSum += weight;
                sums.add(source.row(iy), weight, 0, width);
            }
            std::uint8_t *out = target.row(y);
            for (std::size_t x = 0; x < width; ++x) storeBlurred(out + x * 4, sums.at(x), weightSum);
        }
    });
    return target;
}

void blendOver(std::uint8_t *canvas, const std::uint8_t *source) {
    unsigned sourceAlpha = source[3];
    if (sourceAlpha == 255) {
        std::copy(source, source + 4, canvas);
        return;
    }
    if (sourceAlpha == 0) return;
    float sa = sourceAlpha / 255.f;
    float da = canvas[3] / 255.f * (1 - sa);
    float outAlpha = sa + da;
    for (int c = 0; c < 3; ++c) canvas[c] = clampRound((source[c] * sa + canvas[c] * da) / outAlpha);
    canvas[3] = clampRound(outAlpha * 255.f);
}

}  // namespace

namespace {

std::atomic<int> &helperPool() {
    static std::atomic<int> pool{int(std::max(1u, std::thread::hardware_concurrency())) - 1};
    return pool;
}

}  // namespace

int takeHelperThreads(int wanted) noexcept {
    std::atomic<int> &pool = helperPool();
    int available = pool.load();
    int taken = 0;
    do {
        taken = std::min(wanted, available);
        if (taken <= 0) return 0;
    } while (!pool.compare_exchange_weak(available, available - taken));
    return taken;
}

void giveBackHelperThreads(int count) noexcept { helperPool() += count; }

RgbaImage::RgbaImage(int width, int height) {
    if (width < 0 || height < 0) throw EngineError(FailureStep::None, "negative image size");
    if (width > 0 && height > 0) checkPixelCount(width, height, FailureStep::None);
    _width = width;
    _height = height;
    if (byteCount() == 0) return;
    _pixels.reset(static_cast<std::uint8_t *>(std::calloc(byteCount(), 1)));  // released with free()
    if (!_pixels) throw std::bad_alloc();
}

RgbaImage RgbaImage::adoptVipsPixels(void *pixels, int width, int height) {
    RgbaImage image;
    image._width = width;
    image._height = height;
    image._pixels = PixelBuffer(static_cast<std::uint8_t *>(pixels), &g_free);  // matches libvips's g_malloc()
    return image;
}

RgbaImage::RgbaImage(const RgbaImage &other) : RgbaImage(other._width, other._height) {
    if (byteCount() > 0) std::copy(other.data(), other.data() + byteCount(), data());
}

RgbaImage &RgbaImage::operator=(const RgbaImage &other) {
    if (this != &other) *this = RgbaImage(other);
    return *this;
}

Rgba RgbaImage::pixel(int x, int y) const {
    const std::uint8_t *px = row(y) + std::size_t(x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

void RgbaImage::setPixel(int x, int y, Rgba colour) {
    std::uint8_t *px = row(y) + std::size_t(x) * 4;
    px[0] = colour.r;
    px[1] = colour.g;
    px[2] = colour.b;
    px[3] = colour.a;
}

void RgbaImage::fill(Rgba colour) {
    std::uint8_t *px = data();
    for (std::size_t i = 0; i < byteCount(); i += 4) {
        px[i] = colour.r;
        px[i + 1] = colour.g;
        px[i + 2] = colour.b;
        px[i + 3] = colour.a;
    }
}

HorizontalResampler::HorizontalResampler(int sourceWidth, int width, bool opaque)
    : _sourceWidth(sourceWidth),
      _width(width),
      _taps(std::make_unique<Taps>(lanczosTaps(width, sourceWidth))),
      _opaque(opaque) {}

HorizontalResampler::~HorizontalResampler() = default;

void HorizontalResampler::resampleRows(const PixelRows &source, RgbaImage &target, int firstRow, int lastRow) const {
    RowLanes in(_sourceWidth);
    for (int y = firstRow; y < lastRow; ++y) {
        if (source.channels == 3) {
            in.readRgb(source.row(y));
        } else {
            in.read(source.row(y), _opaque);
        }
        std::uint8_t *out = target.row(y);
        if (_opaque) {
            resampleRow(
                *_taps, _width, [&](Lanes &sum, std::size_t index, float weight) { sum += in.colour[index] * weight; },
                [&](int x, Lanes sum) { storeOpaque(out + std::size_t(x) * 4, sum); });
        } else {
            resampleRow(
                *_taps, _width,
                [&](Lanes &sum, std::size_t index, float weight) { in.addWeighted(sum, index, weight); },
                [&](int x, Lanes sum) { storeResampled(out + std::size_t(x) * 4, sum); });
        }
    }
}

VerticalResampler::VerticalResampler(const RgbaImage &source, int height)
    : _source(source), _taps(std::make_unique<Taps>(lanczosTaps(height, source.height()))), _opaque(isOpaque(source)) {}

VerticalResampler::~VerticalResampler() = default;

void VerticalResampler::resampleRows(int firstRow, int lastRow, int firstColumn, int lastColumn, const SkipRect &skip,
                                     const std::function<std::uint8_t *(int)> &rowOut) const {
    RowAccumulator sums(lastColumn - firstColumn, firstColumn);
    for (int y = firstRow; y < lastRow; ++y) {
        TapSpan span = _taps->spans[std::size_t(y)];
        std::uint8_t *out = rowOut(y);  // where column firstColumn goes
        for (auto [computedFirst, computedLast] : columnsToCompute(y, firstColumn, lastColumn, skip)) {
            auto first = std::size_t(computedFirst), last = std::size_t(computedLast);
            sums.clear(first, last);
            for (std::size_t i = span.first; i < span.first + span.count; ++i) {
                const std::uint8_t *row = _source.row(_taps->taps[i].index);
                if (_opaque) {
                    sums.addOpaque(row, _taps->taps[i].weight, first, last);
                } else {
                    sums.add(row, _taps->taps[i].weight, first, last);
                }
            }
            for (std::size_t x = first; x < last; ++x) {
                std::uint8_t *pixel = out + (x - std::size_t(firstColumn)) * 4;
                if (_opaque) {
                    storeOpaque(pixel, sums.at(x));
                } else {
                    storeResampled(pixel, sums.at(x));
                }
            }
        }
    }
}

RgbaImage lanczosResize(const RgbaImage &source, int width, int height) {
    return lanczosResize(source, width, height, {});
}

RgbaImage lanczosResize(const RgbaImage &source, int width, int height, SkipRect skip) {
    if (width < 0 || height < 0 || source.empty()) return {};
    if (width == 0 && height == 0) return {};
    if (width == 0) width = std::max(1, int(std::floor(double(height) * source.width() / source.height() + 0.5)));
    if (height == 0) height = std::max(1, int(std::floor(double(width) * source.height() / source.width() + 0.5)));
    checkPixelCount(width, height, FailureStep::None);
    if (width == source.width() && height == source.height()) return source;
    RgbaImage horizontal = width == source.width() ? source : resizeHorizontal(source, width);
    return height == source.height() ? horizontal : resizeVertical(horizontal, height, skip);
}

RgbaImage gaussianBlur(const RgbaImage &source, double sigma) {
    if (!(sigma > 0) || source.empty()) return source;
    std::vector<float> horizontal = gaussianKernel(sigma, source.width());
    std::vector<float> vertical = gaussianKernel(sigma, source.height());
    if (std::max(horizontal.size(), vertical.size()) <= std::size_t(kMaxExactBlurRadius) + 1) {
        return blurVertical(blurHorizontal(source, horizontal), vertical);
    }
    // Each pass costs width x height x radius, which a huge sigma on a large
    // canvas makes practically endless. A kernel this wide leaves no detail
    // finer than the reduction factor, so the blur runs on a copy reduced until
    // the radius is about kMaxExactBlurRadius and is stretched back.
    double factor = double(std::max(horizontal.size(), vertical.size()) - 1) / kMaxExactBlurRadius;
    int width = std::max(1, int(std::lround(source.width() / factor)));
    int height = std::max(1, int(std::lround(source.height() / factor)));
    RgbaImage reduced = lanczosResize(source, width, height);
    RgbaImage blurred = blurVertical(blurHorizontal(reduced, gaussianKernel(sigma * width / source.width(), width)),
                                     gaussianKernel(sigma * height / source.height(), height));
    return lanczosResize(blurred, source.width(), source.height());
}

void drawOver(RgbaImage &canvas, const RgbaImage &image, int sx, int sy) {
    int firstX = std::max(0, -sx), lastX = std::min(canvas.width(), image.width() - sx);
    int firstY = std::max(0, -sy), lastY = std::min(canvas.height(), image.height() - sy);
    if (firstX >= lastX || firstY >= lastY) return;
    parallelRanges(lastY - firstY, [&](int first, int last) {
        for (int y = firstY + first; y < firstY + last; ++y) {
            std::uint8_t *out = canvas.row(y);
            const std::uint8_t *in = image.row(y + sy);
            for (int x = firstX; x < lastX; ++x) blendOver(out + std::size_t(x) * 4, in + std::size_t(x + sx) * 4);
        }
    });
}

namespace {

bool insideRoundedRect(double px, double py, double left, double top, double right, double bottom, double radius) {
    if (px < left || px > right || py < top || py > bottom) return false;
    double cx = std::clamp(px, left + radius, right - radius);
    double cy = std::clamp(py, top + radius, bottom - radius);
    double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

void fillRoundedRect(RgbaImage &canvas, int x, int y, int width, int height, int radius, Rgba colour) {
    if (width <= 0 || height <= 0) return;
    double r = std::clamp(double(radius), 0.0, std::min(width, height) / 2.0);
    double left = x, top = y, right = double(x) + width, bottom = double(y) + height;
    constexpr int kSamples = 4;  // 4 x 4 samples per pixel give 17 coverage levels
    int firstX = std::max(0, x), lastX = std::min(canvas.width(), x + width);
    int firstY = std::max(0, y), lastY = std::min(canvas.height(), y + height);
    for (int py = firstY; py < lastY; ++py) {
        for (int px = firstX; px < lastX; ++px) {
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    covered += insideRoundedRect(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples, left, top,
                                                 right, bottom, r);
                }
            }
            if (covered == 0) continue;
            std::uint8_t source[4] = {colour.r, colour.g, colour.b,
                                      clampRound(colour.a * double(covered) / (kSamples * kSamples))};
            blendOver(canvas.row(py) + std::size_t(px) * 4, source);
        }
    }
}

bool isOutsideRoundedCorner(int x, int y, int width, int height, int radius) {
    int r = radius;
    bool inCornerSquare =
        (x < r && y < r) || (x > width - r && y < r) || (x < r && y > height - r) || (x > width - r && y > height - r);
    if (!inCornerSquare) return false;
    auto fartherThanRadius = [&](int cx, int cy) {
        double dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy > double(r) * r;
    };
    return fartherThanRadius(r, r) && fartherThanRadius(width - r - 1, r) && fartherThanRadius(r, height - r - 1) &&
           fartherThanRadius(width - r - 1, height - r - 1);
}

}  // namespace pixwork
