// The raster operations behind compositing and the blurred card.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>
#include <thread>

#include "blur_card.h"
#include "engine_error.h"
#include "export_guard.h"
#include "raster.h"
#include "raster_codec.h"
#include "test_images.h"
#include "vips_image_io.h"
#include "vips_runtime.h"

using namespace pixwork;

namespace {

// A flat image makes weighting errors visible: a weighted mean of equal pixels must give the same
// pixel back, so weights that do not add up to 1 show as a changed byte.
RgbaImage uniform(int width, int height, Rgba colour) {
    RgbaImage image(width, height);
    image.fill(colour);
    return image;
}

// Exact on all four bytes, with no tolerance. Colour counts under alpha 0 too, so {255, 0, 0, 0}
// and {0, 0, 0, 0} differ.
bool sameColour(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(LanczosResize, KeepsAUniformColourUpAndDown) {
    RgbaImage source = uniform(97, 61, {10, 200, 90, 255});
    // The three sizes shrink both sides, enlarge both sides, and keep the width of 97 so that only
    // the height changes.
    for (auto [width, height] : {std::pair{10, 6}, std::pair{300, 200}, std::pair{97, 30}}) {
        RgbaImage resized = lanczosResize(source, width, height);
        ASSERT_EQ(resized.width(), width);
        ASSERT_EQ(resized.height(), height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_TRUE(sameColour(resized.pixel(x, y), {10, 200, 90, 255})) << x << "," << y;
        }
    }
}

TEST(LanczosResize, FollowsTheAspectRatioForAZeroSide) {
    RgbaImage source = uniform(600, 400, {1, 2, 3, 255});
    // 600 * 100 / 400 = 150.
    EXPECT_EQ(lanczosResize(source, 0, 100).width(), 150);
    EXPECT_EQ(lanczosResize(source, 301, 0).height(), 201);  // floor(200.67 + 0.5)
    // The height would be 1 * 1 / 1000, which rounds to 0; a derived side is held at 1 pixel or
    // more.
    EXPECT_EQ(lanczosResize(uniform(1000, 1, {}), 1, 0).height(), 1);
}

TEST(LanczosResize, WeighsColourByAlpha) {
    // The single output pixel is centred between the two source pixels, so each weighs one half.
    // Weighted by alpha, red is 255 * 127.5 / 127.5 = 255 and green adds nothing, while alpha is
    // the plain mean of 255 and 0, about 128. Averaging the colours without alpha would give a
    // half red, half green pixel.
    RgbaImage source(2, 1);
    source.setPixel(0, 0, {255, 0, 0, 255});
    source.setPixel(1, 0, {0, 255, 0, 0});  // transparent green must not tint
    Rgba merged = lanczosResize(source, 1, 1).pixel(0, 0);
    EXPECT_EQ(merged.r, 255);
    EXPECT_EQ(merged.g, 0);
    EXPECT_GT(merged.a, 0);
    EXPECT_LT(merged.a, 255);
}

TEST(GaussianBlur, RenormalisesAtTheBorder) {
    // Sigma 4 reaches 12 pixels, so at a corner much of the kernel lies outside the image. The
    // result must be divided by the weights that fell inside; divided by the whole kernel's sum,
    // alpha would drop below 255 there.
    RgbaImage blurred = gaussianBlur(uniform(40, 30, {50, 100, 150, 255}), 4.0);
    EXPECT_TRUE(sameColour(blurred.pixel(0, 0), {50, 100, 150, 255}));
    EXPECT_TRUE(sameColour(blurred.pixel(39, 29), {50, 100, 150, 255}));
}

TEST(GaussianBlur, SpreadsASinglePointSymmetrically) {
    RgbaImage image(21, 21);
    image.setPixel(10, 10, {0, 0, 0, 255});
    // Sigma 2 reaches 6 pixels to each side, so the point at (10, 10) touches x and y from 4 to 16
    // and leaves (0, 0) without any alpha.
    RgbaImage blurred = gaussianBlur(image, 2.0);
    EXPECT_EQ(blurred.pixel(8, 10).a, blurred.pixel(12, 10).a);
    // Three pixels up against three pixels to the right: this compares the vertical pass with the
    // horizontal one, where the line before compares two sides of the same pass.
    EXPECT_EQ(blurred.pixel(10, 7).a, blurred.pixel(13, 10).a);
    EXPECT_GT(blurred.pixel(10, 10).a, blurred.pixel(11, 10).a);
    EXPECT_TRUE(sameColour(blurred.pixel(0, 0), {0, 0, 0, 0})) << "no alpha reaches: transparent black";
    EXPECT_TRUE(sameColour(gaussianBlur(image, 0).pixel(10, 10), {0, 0, 0, 255})) << "sigma 0 is a copy";
}

TEST(DrawOver, PutsTheImageTopLeftAtMinusOffset) {
    RgbaImage canvas = uniform(10, 10, {255, 255, 255, 255});
    // The offsets are negated: -2, -4 puts the 3x3 square at x 2 to 4 and y 4 to 6. The checks
    // read its first and last pixel and the neighbours just beyond its right and left edges.
    drawOver(canvas, uniform(3, 3, {0, 0, 0, 255}), -2, -4);
    EXPECT_TRUE(sameColour(canvas.pixel(2, 4), {0, 0, 0, 255}));
    EXPECT_TRUE(sameColour(canvas.pixel(4, 6), {0, 0, 0, 255}));
    EXPECT_TRUE(sameColour(canvas.pixel(5, 6), {255, 255, 255, 255}));
    EXPECT_TRUE(sameColour(canvas.pixel(1, 4), {255, 255, 255, 255}));
    // Black at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127; the tolerance of 1 allows
    // for either rounding. The opaque canvas must stay opaque.
    drawOver(canvas, uniform(3, 3, {0, 0, 0, 128}), 0, 0);
    EXPECT_EQ(canvas.pixel(9, 0).r, 255);
    EXPECT_NEAR(canvas.pixel(0, 0).r, 127, 1);
    EXPECT_EQ(canvas.pixel(0, 0).a, 255);
}

TEST(FillRoundedRect, CoversTheInsideAndSoftensTheCorners) {
    RgbaImage layer(40, 40);
    // The rectangle covers pixels 5 to 34 on both axes. Column 5 at row 20 is on the straight part
    // of the edge, below the corner's ten rows, so it is fully covered, and column 4 is already
    // outside.
    fillRoundedRect(layer, 5, 5, 30, 30, 10, {0, 0, 0, 255});
    EXPECT_EQ(layer.pixel(20, 20).a, 255);
    EXPECT_EQ(layer.pixel(5, 20).a, 255);
    EXPECT_EQ(layer.pixel(4, 20).a, 0);
    EXPECT_EQ(layer.pixel(5, 5).a, 0) << "the corner is cut away";
    // Counts the pixels of the top left 10x10 corner square that are neither empty nor full; a
    // hard-edged arc would leave the count at 0.
    int partial = 0;
    for (int y = 5; y < 15; ++y) {
        for (int x = 5; x < 15; ++x) partial += layer.pixel(x, y).a > 0 && layer.pixel(x, y).a < 255;
    }
    EXPECT_GT(partial, 0) << "the arc is anti-aliased";
}

struct CornerCase {
    int x, y;
    bool outside;
};

TEST(RoundedCorner, FollowsTheCornerTest) {
    const int width = 100, height = 80, radius = 10;
    // The top left cases fit a squared distance from (10, 10) compared with 10 * 10: (2, 2) gives
    // 64 + 64 = 128 and is outside, (5, 5) gives 50 and is kept, and (10, 0) gives exactly 100 and
    // is kept. The pairs (96, 3), (97, 2) and (3, 76), (2, 77) hold the other corners to the same
    // arc, one step to each side of it.
    const CornerCase cases[] = {{0, 0, true},    {2, 2, true},   {5, 5, false},  {10, 0, false}, {0, 10, false},
                                {99, 0, true},   {91, 0, true},  {99, 79, true}, {0, 79, true},  {50, 0, false},
                                {89, 10, false}, {96, 3, false}, {97, 2, true},  {3, 76, false}, {2, 77, true}};
    for (const CornerCase &c : cases) {
        EXPECT_EQ(isOutsideRoundedCorner(c.x, c.y, width, height, radius), c.outside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(isOutsideRoundedCorner(0, 0, width, height, 0)) << "radius 0 keeps every pixel";
}

TEST(BlurCardGeometry, WorksAtATenthForLargePhotos) {
    // The layer is a tenth of the photo, not of the card: 600x400, although the card is 6960x4850.
    // Margins, radius and sigmas shrink by ten as well, which leaves 600 - 48 - 48 = 504 by 400 -
    // 27 - 58 = 315 for the shadow's rectangle.
    WorkingGeometry reduced = workingGeometry(6000, 4000, 480, 270, 480, 580, 100, 100, 300);
    EXPECT_EQ(reduced.width, 600);
    EXPECT_EQ(reduced.height, 400);
    EXPECT_EQ(reduced.left, 48);
    EXPECT_EQ(reduced.top, 27);
    EXPECT_EQ(reduced.width - reduced.left - reduced.right, 504);
    EXPECT_EQ(reduced.height - reduced.top - reduced.bottom, 315);
    EXPECT_EQ(reduced.radius, 10);
    EXPECT_EQ(reduced.shadowSigma, 10);
    EXPECT_DOUBLE_EQ(reduced.backgroundSigma, 30.0);

    // A small photo is worked on at full size, and here the layer has the card's own size: 700 +
    // 40 + 40 = 780 by 500 + 30 + 60 = 590. The radius stays at 50 instead of being divided.
    WorkingGeometry full = workingGeometry(700, 500, 40, 30, 40, 60, 20, 50, 30);
    EXPECT_EQ(full.width, 780);
    EXPECT_EQ(full.height, 590);
    EXPECT_EQ(full.width - full.left - full.right, 700) << "the shadow lies exactly under the photo";
    EXPECT_EQ(full.radius, 50);
}

TEST(BlurCard, PlacesThePhotoAtItsMarginsWithRoundedCorners) {
    RgbaImage photo = uniform(6000, 4000, {200, 10, 10, 255});
    RgbaImage card = framedImage(photo, 480, 270, 480, 580, 100, 100, 300);
    EXPECT_EQ(card.width(), 6960);
    EXPECT_EQ(card.height(), 4850);
    EXPECT_TRUE(sameColour(card.pixel(480 + 3000, 270 + 2000), {200, 10, 10, 255}));
    // 100 pixels along the top edge the arc of radius 100 has just ended, so this pixel shows the
    // photo unchanged, while the corner pixel checked next does not.
    EXPECT_TRUE(sameColour(card.pixel(480 + 100, 270), {200, 10, 10, 255}));
    EXPECT_FALSE(sameColour(card.pixel(480, 270), {200, 10, 10, 255})) << "corner of radius 100 is cut";
    EXPECT_EQ(card.pixel(10, 10).a, 255) << "the stretched background covers the canvas";
}

TEST(BlurCard, NegativeCornerRadiusLeavesNoUnpaintedRows) {
    RgbaImage photo = uniform(1200, 800, {200, 10, 10, 255});
    // The photo covers rows 60 to 859, so rows 59 and 860 are its direct neighbours. If the
    // negative radius shifted the bounds of the painted background, these two rows would be the
    // first to stay transparent.
    RgbaImage card = framedImage(photo, 100, 60, 100, 140, 20, -30, 50);
    EXPECT_EQ(card.pixel(600, 59).a, 255) << "the row above the photo shows the stretched background";
    EXPECT_EQ(card.pixel(600, 60 + 800).a, 255) << "the row below the photo shows the stretched background";
    EXPECT_TRUE(sameColour(card.pixel(100, 60), {200, 10, 10, 255})) << "no corner is cut";
}

// Margins that crop a large photo to exactly the reduced layer's width: the
// card still has the height its margins give, the layer stretched along y.
TEST(BlurCard, ACardAsWideAsItsReducedLayerHasItsFullHeight) {
    RgbaImage photo = uniform(1000, 800, {30, 90, 200, 255});
    // The width is 1000 - 450 - 450 = 100, equal to a tenth of the photo, but the height is 800 +
    // 20 + 30 = 850 against a layer of 80 rows. Equal widths alone therefore do not mean that the
    // layer can be used without stretching.
    RgbaImage card = framedImage(photo, -450, 20, -450, 30, 5, 0, 10);
    ASSERT_EQ(card.width(), 100);
    ASSERT_EQ(card.height(), 850);
    EXPECT_EQ(card.pixel(50, 849).a, 255) << "the last row shows the stretched background";
    // With a left margin of -450 and a top margin of 20, this card pixel shows the photo's pixel
    // (500, 380).
    EXPECT_TRUE(sameColour(card.pixel(50, 400), {30, 90, 200, 255})) << "the photo's middle";
}

// An exception in a parallelRanges thread (a failed allocation) once called
// std::terminate: it now reaches the caller, and through the export guard
// becomes the export's failure answer.
TEST(ParallelRanges, RethrowsAnExceptionOfAnyRangeOnTheCaller) {
    constexpr int kRows = 4096;
    // The failure is placed in the first, a middle and the last row, so that it does not depend on
    // which range, and so which thread, meets it.
    for (int failingRow : {0, kRows / 2, kRows - 1}) {
        SCOPED_TRACE(failingRow);
        std::vector<std::atomic<int>> done(kRows);
        auto body = [&](int first, int last) {
            // Thrown before the counting loop, so the failing range counts none of its rows.
            if (failingRow >= first && failingRow < last) throw std::bad_alloc();
            for (int row = first; row < last; ++row) ++done[std::size_t(row)];
        };
        EXPECT_THROW(parallelRanges(kRows, body), std::bad_alloc);
        // The same body runs a second time inside the guard, which turns std::bad_alloc into an
        // EngineError and hands it to the second function for the answer.
        std::string answer = guardExport(
            [&]() -> std::string {
                parallelRanges(kRows, body);
                return "done";
            },
            [](const EngineError &error) { return std::string(error.what()); });
        EXPECT_EQ(answer, "out of memory");
        // Both runs above count into the same array, so a row may reach 2. Less is fine, since
        // ranges may be left out after a failure; 3 would mean that a row ran twice within one
        // call.
        for (int row = 0; row < kRows; ++row) EXPECT_LE(done[std::size_t(row)].load(), 2);
    }
    // The helpers of a call that failed went back to the pool.
    int available = takeHelperThreads(kMaxThreadsPerCall);
    // Returned before the check, so that a failing expectation does not leave the shared pool
    // empty for the tests after this one.
    giveBackHelperThreads(available);
    // The pool holds one helper less than there are cores, as the caller works too: on 4 cores up
    // to 3 can be borrowed, if the limit per call allows it. hardware_concurrency() may answer 0
    // for unknown, which counts as one core. A helper lost by a failed call would make the number
    // smaller.
    EXPECT_EQ(available, std::min<int>(kMaxThreadsPerCall, int(std::max(1u, std::thread::hardware_concurrency())) - 1));
}

TEST(ParallelRanges, CoversEveryRowOnce) {
    // 0 rows must simply return, 63, 64 and 129 lie around multiples of 64, and 4099 is prime, so
    // it cannot be split into equal ranges.
    for (int count : {0, 1, 63, 64, 129, 1000, 4099}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
        parallelRanges(count, [&](int first, int last) {
            // The counters are atomic because ranges run on several threads. A gap between ranges
            // leaves a 0, an overlap gives a 2.
            for (int row = first; row < last; ++row) ++seen[std::size_t(row)];
        });
        for (int row = 0; row < count; ++row) ASSERT_EQ(seen[std::size_t(row)].load(), 1) << count << " " << row;
    }
}

// Render threads x engine threads once oversubscribed the cores: every call
// split its rows over up to 8 threads of its own.
TEST(ParallelRanges, CallersTogetherBorrowNoMoreHelpersThanTheCoresAllow) {
    int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    constexpr int kCallers = 6;
    std::atomic<int> running{0}, mostRunning{0};
    auto body = [&](int first, int last) {
        int now = ++running;
        int most = mostRunning.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into most,
        // so the loop ends as soon as this thread has stored its count or another has stored one
        // at least as high.
        while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
        }
        // The sleep follows the size of the range, 2 ms for 64 rows and 16 ms for all 512, so that
        // ranges overlap in time and the maximum has a chance to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (last - first) / 64));
        --running;
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) callers.emplace_back([&] { parallelRanges(8 * 64, body); });
    for (auto &caller : callers) caller.join();
    // Each caller works on its own thread and all share one pool of helpers: with 8 cores at most
    // 6 + 7 = 13 bodies run at once.
    EXPECT_LE(mostRunning.load(), kCallers + cores - 1);
}

// Gaussian blur with a sigma far beyond the image once built a kernel of
// 3 sigma taps; it now ends quickly and still blurs.
TEST(GaussianBlur, BoundsTheKernelByTheImage) {
    RgbaImage image = uniform(160, 100, {0, 0, 0, 255});
    for (int x = 0; x < 80; ++x) {
        for (int y = 0; y < 100; ++y) image.setPixel(x, y, {255, 255, 255, 255});
    }
    // Already at sigma 1000 the farthest column, 159 away, weighs exp(-159 * 159 / 2000000), about
    // 0.99, so each output is close to the mean of the whole row. The larger values, up to
    // infinity, would not fit an int as a kernel radius.
    for (double sigma : {1e3, 65536.0, 1e30, double(std::numeric_limits<float>::infinity())}) {
        SCOPED_TRACE(sigma);
        RgbaImage blurred = gaussianBlur(image, sigma);
        ASSERT_EQ(blurred.width(), 160);
        ASSERT_EQ(blurred.height(), 100);
        // Nearly flat: the two halves meet in the middle grey.
        EXPECT_NEAR(blurred.pixel(0, 50).r, 128, 20);
        EXPECT_NEAR(blurred.pixel(159, 50).r, 128, 20);
    }
    // The corner is white in the source and would turn grey in a real blur at a large sigma, so
    // white shows that the pixels were left alone.
    EXPECT_TRUE(sameColour(gaussianBlur(image, std::nan("")).pixel(0, 0), {255, 255, 255, 255})) << "NaN gives a copy";
}

// A huge blur on a large canvas costs less than a moderate one (its kernel
// once spanned the whole canvas for every pixel: minutes on a large canvas).
TEST(GaussianBlur, StaysFastForAHugeSigmaOnALargeCanvas) {
    RgbaImage canvas = uniform(600, 400, {10, 20, 30, 255});
    // Times one blur. A flat canvas must keep its colour at any sigma, so the check inside also
    // rules out a blur that is quick because it does nothing useful.
    auto secondsFor = [&](double sigma) {
        auto started = std::chrono::steady_clock::now();
        RgbaImage blurred = gaussianBlur(canvas, sigma);
        EXPECT_TRUE(sameColour(blurred.pixel(300, 200), {10, 20, 30, 255}));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    double moderate = secondsFor(20.0);
    double huge = secondsFor(65536.0);
    // The limit is relative to the moderate blur on the same machine, so a slow machine does not
    // fail it; the 0.2 s absorb noise. Sigma 20 reaches 60 pixels to each side, while a kernel for
    // 65536 bounded only by the image would span the full 600 columns.
    EXPECT_LT(huge, moderate + 0.2) << "moderate blur: " << moderate << " s";
}

// Margins whose canvas does not fit, and radii at the int limits.
TEST(BlurCard, RefusesOversizedMarginsAndTakesExtremeRadii) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    RgbaImage photo = uniform(50, 40, {200, 10, 10, 255});
    EXPECT_THROW(framedImage(photo, kMax, 0, 0, 0, 1, 1, 1), EngineError);
    // The margins cancel out to a width of 50, so a check of the final size alone would accept
    // them, although 50 + kMax - 10 does not fit an int on the way.
    EXPECT_THROW(framedImage(photo, kMax - 10, 0, -(kMax - 10), 0, 1, 1, 1), EngineError);
    // The same along y: kMin + kMax is -1, which would give an innocent height of 39.
    EXPECT_THROW(framedImage(photo, 0, kMin, 0, kMax, 1, 1, 1), EngineError);
    EXPECT_THROW(framedImage(photo, -25, 0, -25, 0, 1, 1, 1), EngineError) << "a canvas 0 pixels wide";
    // No radius is refused, including negative ones, 40 which is more than half of either side,
    // and kMax whose square overflows an int. The card's size comes from photo and margins alone:
    // 50 + 5 + 5 by 40 + 5 + 5.
    for (int radius : {kMin, -1, 0, 10, 40, kMax}) {
        RgbaImage card = framedImage(photo, 5, 5, 5, 5, 2, radius, 2);
        EXPECT_EQ(card.width(), 60);
        EXPECT_EQ(card.height(), 50);
    }
    // Negative margins crop: 50 - 10 - 10 = 30 columns remain, and the card's first pixel is the
    // photo's (10, 10).
    RgbaImage cropped = framedImage(photo, -10, -10, -10, -10, 2, 0, 2);
    EXPECT_EQ(cropped.width(), 30);
    EXPECT_TRUE(sameColour(cropped.pixel(0, 0), {200, 10, 10, 255}));
}

// Plain sums, one output and one channel at a time in tap order: the passes
// may do the work in any arrangement, but must give these bytes exactly.
namespace plain {

std::uint8_t roundedByte(double value) {
    // Written as a negation so that NaN, for which each comparison is false, also gives 0 and
    // never reaches the cast to int.
    if (!(value > 0)) return 0;
    // Rounds halves up: 254.5 gives 255. The 0.5 is added in double, since in float the largest
    // value below 0.5 would be rounded up to 1.
    return value >= 255 ? 255 : std::uint8_t(int(value + 0.5));
}

// Colours are summed multiplied by alpha, so r / a is the colour again. The fields are float on
// purpose: the tests compare bytes exactly, and a wider type or another order of additions could
// round differently.
struct Sum {
    float r = 0, g = 0, b = 0, a = 0;
};

// Output i of a pass along one axis: in(j) reads source pixel j on that axis.
template <typename Read>
Sum weightedSum(const std::vector<std::pair<int, float>> &taps, Read in) {
    Sum sum;
    for (auto [index, weight] : taps) {
        Rgba px = in(index);
        // A fully transparent pixel gets wa = 0 and so adds neither colour nor alpha, whatever its
        // colour bytes hold.
        float wa = px.a * weight;
        sum.r += px.r * wa;
        sum.g += px.g * wa;
        sum.b += px.b * wa;
        sum.a += wa;
    }
    return sum;
}

// For sources with alpha 255 throughout. It needs taps whose weights already add up to 1, as
// lanczosTaps returns them, because nothing is divided here. Lanczos weights can be negative, so a
// sum may leave 0 to 255; roundedByte clamps it.
template <typename Read>
Rgba opaqueSum(const std::vector<std::pair<int, float>> &taps, Read in) {
    float r = 0, g = 0, b = 0;
    for (auto [index, weight] : taps) {
        Rgba px = in(index);
        r += px.r * weight;
        g += px.g * weight;
        b += px.b * weight;
    }
    return {roundedByte(r), roundedByte(g), roundedByte(b), 255};
}

// The source pixels and weights behind output pixel v when sourceSize pixels become target. For 37
// to 9 the ratio is 4.11, the reach 13 and the centre of output 0 is 1.56, so source pixels 0 to
// 15 are looked at.
std::vector<std::pair<int, float>> lanczosTaps(int target, int sourceSize, int v) {
    auto lanczos = [](double x) {
        auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t); };
        x = std::fabs(x);
        return x < 3 ? sinc(x) * sinc(x / 3) : 0.0;
    };
    // Shrinking widens the kernel by the ratio so that no source pixel is skipped; enlarging keeps
    // scale 1 and a reach of 3.
    double ratio = double(sourceSize) / target, scale = std::max(ratio, 1.0), reach = std::ceil(scale * 3);
    // Lines up pixel centres instead of pixel corners: for 2 pixels to 1 the centre is 0.5,
    // halfway between both.
    double centre = (v + 0.5) * ratio - 0.5;
    std::vector<std::pair<int, double>> raw;
    double total = 0;
    for (int u = std::max(0, int(std::ceil(centre - reach)));
         u <= std::min(int(std::ceil(centre + reach)), sourceSize - 1); ++u) {
        double weight = lanczos((u - centre) / scale);
        if (weight == 0) continue;
        total += weight;
        // The total adds the unrounded weight, but the list keeps it rounded to float, and the
        // quotient below is rounded once more. These steps decide the last bit of a weight and
        // through it some output bytes.
        raw.push_back({u, float(weight)});
    }
    std::vector<std::pair<int, float>> taps;
    // The division makes up for taps cut off at the image's edge. A total of 0 would divide by
    // zero, so the weights then stay as they are.
    for (auto [u, weight] : raw) taps.push_back({u, total != 0 ? float(weight / total) : float(weight)});
    return taps;
}

// One pixel below 255 sends the whole pass through weightedSum. resizePass asks again for each
// pass, and an opaque first pass yields an opaque source for the second.
bool isOpaque(const RgbaImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a != 255) return false;
    }
    return true;
}

// One Lanczos pass: along x when horizontal, else along y.
RgbaImage resizePass(const RgbaImage &source, int target, bool horizontal) {
    RgbaImage out(horizontal ? target : source.width(), horizontal ? source.height() : target);
    bool opaque = isOpaque(source);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            auto taps = lanczosTaps(target, horizontal ? source.width() : source.height(), horizontal ? x : y);
            auto read = [&](int i) { return horizontal ? source.pixel(i, y) : source.pixel(x, i); };
            if (opaque) {
                out.setPixel(x, y, opaqueSum(taps, read));
                continue;
            }
            Sum sum = weightedSum(taps, read);
            // Multiplied by the reciprocal, while blurPass divides directly; the two can differ in
            // the last bit, so they must not be exchanged here.
            float inverse = sum.a == 0 ? 0 : 1.0f / sum.a;
            // Only a sum of exactly 0 gives transparent black. Negative weights can make the alpha
            // sum negative, and then alpha is clamped to 0 while the colour bytes are still
            // computed.
            out.setPixel(x, y,
                         sum.a == 0 ? Rgba{0, 0, 0, 0}
                                    : Rgba{roundedByte(sum.r * inverse), roundedByte(sum.g * inverse),
                                           roundedByte(sum.b * inverse), roundedByte(sum.a)});
        }
    }
    return out;
}

// One Gaussian pass along x or y. Sigma must be above 0, as it ends up in a divisor.
RgbaImage blurPass(const RgbaImage &source, double sigma, bool horizontal) {
    int side = horizontal ? source.width() : source.height();
    // Three sigma, but no farther than the other end of the axis: sigma 9 wants 27, which 37
    // columns allow and 23 rows cut to 22. The minimum is taken in double, before a huge value
    // could overflow the int.
    int radius = int(std::min(std::ceil(sigma * 3.0), double(side - 1)));
    RgbaImage out(source.width(), source.height());
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            int at = horizontal ? x : y;
            std::vector<std::pair<int, float>> taps;
            float weightSum = 0;
            for (int i = std::max(0, at - radius); i <= std::min(side - 1, at + radius); ++i) {
                float weight = float(std::exp(-double(i - at) * (i - at) / (2 * sigma * sigma)));
                weightSum += weight;
                taps.push_back({i, weight});
            }
            Sum sum = weightedSum(taps, [&](int i) { return horizontal ? source.pixel(i, y) : source.pixel(x, i); });
            // The weights are not normalised beforehand. Colour needs only the alpha sum as its
            // divisor, while alpha is divided by the weights that fell inside the image, which
            // keeps borders from fading.
            out.setPixel(x, y,
                         sum.a == 0 ? Rgba{0, 0, 0, 0}
                                    : Rgba{roundedByte(sum.r / sum.a), roundedByte(sum.g / sum.a),
                                           roundedByte(sum.b / sum.a), roundedByte(sum.a / weightSum)});
        }
    }
    return out;
}

}  // namespace plain

// Repeatable noise: the standard fixes the output of mt19937 for a seed, so a failure shows the
// same pixel on another machine.
RgbaImage noise(int width, int height, bool opaque, unsigned seed) {
    std::mt19937 random(seed);
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto byte = [&] { return std::uint8_t(random() & 255); };
            // Some fully transparent pixels, as around a rounded card.
            std::uint8_t alpha = opaque ? 255 : (random() % 4 == 0 ? 0 : byte());
            // A braced list is evaluated from left to right, so the random bytes land in the same
            // channels with any compiler; as arguments of a function call their order would be
            // open.
            image.setPixel(x, y, {byte(), byte(), byte(), alpha});
        }
    }
    return image;
}

// ASSERT leaves only this function, not the test: a wrong size stops before any pixel is read out
// of range, and only the first differing pixel of an image is reported.
void expectSameBytes(const RgbaImage &actual, const RgbaImage &expected) {
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            ASSERT_TRUE(sameColour(actual.pixel(x, y), expected.pixel(x, y))) << "pixel " << x << "," << y;
        }
    }
}

TEST(RasterPasses, GiveTheBytesOfPlainSumsOneOutputAtATime) {
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        RgbaImage source = noise(37, 23, opaque, opaque ? 1 : 2);
        // 9x5 shrinks and 101x61 enlarges both sides; 37x50 and 6x23 each keep one side of the
        // source, for which no pass may run.
        for (auto [width, height] : {std::pair{9, 5}, std::pair{101, 61}, std::pair{37, 50}, std::pair{6, 23}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            // Rows come first, then columns, with rounding to bytes in between, so the opposite
            // order could give other bytes.
            RgbaImage horizontal = width == source.width() ? source : plain::resizePass(source, width, true);
            expectSameBytes(lanczosResize(source, width, height),
                            height == source.height() ? horizontal : plain::resizePass(horizontal, height, false));
        }
        for (double sigma : {0.8, 2.5, 9.0}) {
            SCOPED_TRACE("sigma " + std::to_string(sigma));
            expectSameBytes(gaussianBlur(source, sigma),
                            plain::blurPass(plain::blurPass(source, sigma, true), sigma, false));
        }
    }
}

// Decoding an image and narrowing its rows at once gives what decoding and
// then resampling give, whichever path the image takes.
TEST(DecodeWithNarrowedRows, GivesThePixelsAndTheHorizontalPassOfLanczosResize) {
    ensureVipsStarted();
    struct Case {
        const char *name;
        testing_support::Bytes bytes;
    };
    for (const Case &item : {Case{"opaque JPEG in many strips", testing_support::makeJpeg(1203, 917)},
                             Case{"PNG with alpha", testing_support::makePng(301, 77, true)}}) {
        SCOPED_TRACE(item.name);
        LoadedImage loaded = loadStrict(item.bytes.data(), std::int32_t(item.bytes.size()), VIPS_ACCESS_SEQUENTIAL);
        PhotoAndNarrowed both = decodeAndNarrow(loaded.image, 120);
        // Sequential access allows the pixels to be read once from top to bottom, and
        // decodeAndNarrow has used up the first image, so the comparison needs a load of its own.
        LoadedImage again = loadStrict(item.bytes.data(), std::int32_t(item.bytes.size()), VIPS_ACCESS_SEQUENTIAL);
        RgbaImage pixels = rgbaPixels(again.image);
        PixelRows rows = both.photo.rows();
        ASSERT_EQ(rows.width, pixels.width());
        ASSERT_EQ(rows.height, pixels.height());
        for (int y = 0; y < rows.height; ++y) {
            for (int x = 0; x < rows.width; ++x) {
                const std::uint8_t *px = rows.row(y) + std::size_t(x) * std::size_t(rows.channels);
                // The decoded photo may come with three channels, while rgbaPixels gives four; the
                // missing alpha counts as 255.
                Rgba decoded{px[0], px[1], px[2], rows.channels == 4 ? px[3] : std::uint8_t(255)};
                ASSERT_TRUE(sameColour(decoded, pixels.pixel(x, y))) << "pixel " << x << "," << y;
            }
        }
        // The height is passed unchanged, so lanczosResize runs its horizontal pass alone, the one
        // that narrowed must equal.
        expectSameBytes(both.narrowed, lanczosResize(pixels, 120, pixels.height()));
    }
}

TEST(DecodeWithNarrowedRows, ADamagedBodyFailsAsALoadErrorAndNeverHangs) {
    ensureVipsStarted();
    testing_support::Bytes jpeg = testing_support::makeJpeg(1200, 900);
    // Two thirds of the file keep the header, so the image still opens with its size, and the data
    // runs out in the middle of the rows.
    testing_support::Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    // Past the JPEG check, as a damage only the decoder meets.
    LoadedImage loaded = loadStrict(cut.data(), std::int32_t(cut.size()), VIPS_ACCESS_SEQUENTIAL, FailureStep::Load,
                                    JpegCheck::AlreadyChecked);
    try {
        // The load above stands outside the try because it must succeed: pixels are decoded only
        // when asked for, so the damage first shows here. The error has to travel from the
        // decoding to this caller and still name the load step.
        decodeAndNarrow(loaded.image, 120);
        FAIL() << "a damaged body decoded";
    } catch (const EngineError &error) {
        EXPECT_EQ(error.step(), FailureStep::Load) << error.what();
    }
}

}  // namespace
