// The lossless frame of renderFramedPhoto: the framed file's photo blocks are
// the photo's own (or those of jpegtran's lossless turn of it), for every
// sampling, coding and orientation; everything else takes the quality-100
// path with its reason.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine_calls.h"
#include "jpeg_test_files.h"

using namespace testing_support;
using namespace jpeg_test_files;

namespace {

// The name is held as a bare pointer and read when the tests are registered and run, so its text
// must outlive the case. It also becomes part of the test's name, where GoogleTest wants letters,
// digits and underscores, unique within the suite.
struct LosslessCase {
    const char *name;
    int width, height;
    JpegOptions options;
    int orientation;
    int border = 0;  // the white border template's, on the block grid; 0: the white band
};

class LosslessBand : public testing::TestWithParam<LosslessCase> {};

// Every photo block of the framed file is the photo's own (upright), or that of
// jpegtran's perfect lossless turn; the frame has the canvas's size and is upright.
TEST_P(LosslessBand, KeepsEveryPhotoBlock) {
    const LosslessCase &c = GetParam();
    const Bytes photo = makeJpeg(c.width, c.height, c.options, c.orientation);
    // Orientations 5 to 8 swap the sides: a stored 96 x 64 photo with orientation 6 stands upright
    // as 64 x 96.
    const bool transposed = c.orientation >= 5;
    const int uprightWidth = transposed ? c.height : c.width, uprightHeight = transposed ? c.width : c.height;
    // The band's height is mostly off the block grid: 64 rows get a band of 64 / 8 + 3 = 11, a
    // canvas of 75 rows without a border, so the last block row is a partial one.
    const PixworkFrame frame = bandFrame(uprightWidth, uprightHeight, uprightHeight / 8 + 3, c.border);

    const bool turned = c.orientation > 1;
    EXPECT_EQ(planOf(photo, frame), turned ? "lossless-turned" : "lossless");
    const EngineAnswer framed = callRender(photo, frame, overlayFor(frame));
    ASSERT_TRUE(framed.image) << framed.message;
    const ImageInfo info = framed.info();
    EXPECT_EQ(info.width, frame.canvasWidth);
    EXPECT_EQ(info.height, frame.canvasHeight);
    EXPECT_TRUE(info.orientation == 0 || info.orientation == 1) << info.orientation;

    // The reference turn comes from jpegtran and not from the engine, so a mistake in the engine's
    // turn cannot cancel itself out in the comparison.
    const Bytes reference = turned ? turnedByJpegtran(photo, c.orientation) : photo;
    const Coefficients expected = readCoefficients(reference);
    const Coefficients actual = readCoefficients(framed.bytes());
    // Shows that the reference really is upright before its blocks are used; the sizes below are
    // all computed from the upright photo.
    ASSERT_EQ(expected.width, uprightWidth);
    ASSERT_EQ(actual.components.size(), expected.components.size());
    EXPECT_EQ(actual.progressive, c.options.progressive);
    // Taken from the reference and not from the options, since a turn swaps the factors: 2x1
    // sampling becomes 1x2 after a quarter turn. An MCU is maxH * 8 by maxV * 8 pixels.
    int maxH = 1, maxV = 1;
    for (const Component &component : expected.components) {
        maxH = std::max(maxH, component.h);
        maxV = std::max(maxV, component.v);
    }
    for (std::size_t ci = 0; ci < expected.components.size(); ++ci) {
        const Component &want = expected.components[ci], &got = actual.components[ci];
        EXPECT_EQ(got.h, want.h);
        EXPECT_EQ(got.v, want.v);
        // Equal coefficients mean equal pixels only under equal quantization steps, so the tables
        // are compared too.
        EXPECT_EQ(got.quant, want.quant) << "component " << ci;
        // With a border the framed rows also hold border blocks, so the widths agree only for the
        // plain band.
        if (c.border == 0) {
            EXPECT_EQ(got.widthInBlocks, want.widthInBlocks);
        }
        // Whole block rows of the photo are kept; a partial last one is encoded with the band.
        const int keptRows = uprightHeight / (maxV * DCTSIZE) * want.v;
        // Pixels become blocks by way of whole MCUs, so the division must come first. With 2x2
        // sampling, 61 rows and a border of 16, luma keeps 61 / 16 * 2 = 6 block rows and starts
        // at block (2, 2); chroma keeps 3 and starts at (1, 1). The full width is compared even
        // off the grid: 91 pixels are 12 luma blocks, the last one partial.
        const int x0 = c.border / (maxH * DCTSIZE) * want.h, y0 = c.border / (maxV * DCTSIZE) * want.v;
        EXPECT_EQ(differingBlocks(got, want, x0, y0, want.widthInBlocks, keptRows), 0) << "component " << ci;
    }

    // The band is white beside the overlay and dark on its bars.
    const std::vector<int> white = pixelAt(framed.image.get(), std::size_t(framed.length), 2, frame.canvasHeight - 2);
    // Column 2 lies left of the overlay, which starts at an eighth of the width. The limit is 245
    // and not 255 because the band goes through JPEG encoding and may lose a little.
    EXPECT_GE(white[0], 245);
    if (c.border > 0) {
        EXPECT_GE(pixelAt(framed.image.get(), std::size_t(framed.length), 1, 1)[0], 245);
    }
    // The first bar covers overlay columns 0 to 5, so 2 is well inside it. The bar is painted at
    // 20; the limit of 90 leaves room for encoding loss at its edges.
    const std::vector<int> bar = pixelAt(framed.image.get(), std::size_t(framed.length), frame.overlayX + 2,
                                         frame.overlayY + frame.overlayHeight / 2);
    EXPECT_LE(bar[0], 90);
}

// Works on its own copy, so the options passed in stay as they were. The change is a plain
// function pointer, so only lambdas without captures fit.
JpegOptions with(JpegOptions options, void (*change)(JpegOptions &)) {
    change(options);
    return options;
}

// 96 x 64 is a whole number of MCUs for every sampling used here, which the turned cases need:
// jpegtran -perfect fails on a partial MCU. A border must likewise be a multiple of the MCU both
// ways, such as 16 for 2x2. The off-grid cases are all upright, where a partial last row is
// allowed: 61 rows are three MCU rows of 16 and 13 rows more.
const LosslessCase kLosslessCases[] = {
    {"yuv444", 96, 64, sampled(1, 1), 1},
    {"yuv422", 96, 64, sampled(2, 1), 1},
    {"yuv420", 96, 64, sampled(2, 2), 1},
    {"yuv411", 96, 64, sampled(4, 1), 1},
    {"grey", 96, 64, with({}, [](JpegOptions &o) { o.grey = true; }), 1},
    {"yuv420_height_off_grid", 96, 61, sampled(2, 2), 1},
    {"yuv444_height_off_grid", 93, 59, sampled(1, 1), 1},
    {"yuv422_width_off_grid", 91, 70, sampled(2, 1), 1},
    {"progressive", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.progressive = true; }), 1},
    {"progressive_off_grid", 90, 58, with(sampled(2, 2), [](JpegOptions &o) { o.progressive = true; }), 1},
    {"progressive_grey", 96, 64, with({}, [](JpegOptions &o) { o.grey = o.progressive = true; }), 1},
    {"optimized_tables", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.optimize = true; }), 1},
    {"optimized_off_grid", 85, 53, with(sampled(2, 1), [](JpegOptions &o) { o.optimize = true; }), 1},
    {"restart_intervals", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.restartRows = 1; }), 1},
    {"restart_optimized_progressive", 96, 64,
     with(sampled(2, 1), [](JpegOptions &o) { o.restartRows = 2, o.optimize = o.progressive = true; }), 1},
    {"arithmetic", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.arithmetic = true; }), 1},
    {"quality_77", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.quality = 77; }), 1},
    {"mirrored", 96, 64, sampled(2, 2), 2},
    {"rotated_180", 96, 64, sampled(2, 2), 3},
    {"flipped", 96, 64, sampled(2, 1), 4},
    {"transposed", 96, 64, sampled(2, 1), 5},
    {"rotated_90", 96, 64, sampled(2, 2), 6},
    {"rotated_90_yuv422", 96, 64, sampled(2, 1), 6},
    {"rotated_90_yuv411", 96, 64, sampled(4, 1), 6},
    {"rotated_90_progressive", 96, 64, with(sampled(2, 2), [](JpegOptions &o) { o.progressive = true; }), 6},
    {"rotated_90_optimized_restarts", 96, 64,
     with(sampled(1, 1), [](JpegOptions &o) { o.optimize = true, o.restartRows = 1; }), 6},
    {"transverse", 96, 64, sampled(2, 2), 7},
    {"rotated_270", 96, 64, sampled(2, 2), 8},
    {"rotated_270_grey", 96, 64, with({}, [](JpegOptions &o) { o.grey = true; }), 8},
    {"border_yuv444", 96, 64, sampled(1, 1), 1, 8},
    {"border_yuv420_height_off_grid", 96, 61, sampled(2, 2), 1, 16},
    {"border_progressive_restarts", 96, 64,
     with(sampled(2, 1), [](JpegOptions &o) { o.progressive = true, o.restartRows = 1; }), 1, 32},
    {"border_rotated_90", 96, 64, sampled(2, 2), 6, 16},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, LosslessBand, testing::ValuesIn(kLosslessCases),
                         [](const testing::TestParamInfo<LosslessCase> &info) { return std::string(info.param.name); });

// Every luma sampling libjpeg accepts with 1x1 chroma (1 to 4 blocks each
// way, at most 10 blocks an MCU), by every orientation, on a photo whose
// block rows are requested in counts that do not divide the encoder's
// buffer; and a white border around photos sampled 3 down and across.
std::vector<LosslessCase> everySamplingAndTurn() {
    // Static because each case keeps a pointer into these strings and the tests run long after
    // this function has returned.
    static std::vector<std::string> names;
    std::vector<std::pair<int, int>> samplings;
    for (int h = 1; h <= 4; ++h) {
        for (int v = 1; v <= 4; ++v) {
            // The 2 stands for one Cb and one Cr block: 2x4 gives 8 + 2 = 10 and passes, 3x3 gives
            // 11 and does not. Twelve samplings remain.
            if (h * v + 2 <= 10) samplings.emplace_back(h, v);
        }
    }
    // Room for all 12 * 8 + 4 = 100 names. If the vector grew while being filled, its strings
    // would move and the c_str() pointers already stored in cases could dangle, so a name added
    // below must be counted here. For the same reason the function is meant to be called once.
    names.reserve(samplings.size() * 8 + 4);
    std::vector<LosslessCase> cases;
    for (const auto &[h, v] : samplings) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            names.push_back("luma_" + std::to_string(h) + "x" + std::to_string(v) + "_orientation_" +
                            std::to_string(orientation));
            // 192 and 288 are both multiples of 8, 16, 24 and 32, so every sampling has whole MCUs
            // and every turn stays on the grid.
            cases.push_back({names.back().c_str(), 192, 288, sampled(h, v), orientation});
        }
    }
    for (const auto &[h, v, orientation] : {std::tuple{1, 3, 1}, std::tuple{1, 3, 3}, std::tuple{3, 1, 6},
                                             std::tuple{3, 2, 8}}) {
        names.push_back("border_luma_" + std::to_string(h) + "x" + std::to_string(v) + "_orientation_" +
                        std::to_string(orientation));
        // The border of 48 is a multiple of each upright MCU side here: 8 x 24 for 1x3 and for 3x1
        // after its quarter turn, 16 x 24 for 3x2 after its own.
        cases.push_back({names.back().c_str(), 1200, 144, sampled(h, v), orientation, 48});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySamplingAndTurn, LosslessBand, testing::ValuesIn(everySamplingAndTurn()),
                         [](const testing::TestParamInfo<LosslessCase> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

Bytes makeCmykJpeg(int width, int height) {
    JpegOptions cmyk;
    cmyk.cmyk = true;
    return makeJpeg(width, height, cmyk, 0);
}

Bytes withPrecision12(Bytes jpeg) {
    // In a baseline file the SOF0 marker takes two bytes and its length two more, so the sample
    // precision is the byte at offset 4. Only the header changes; the scan is still coded for 8
    // bits.
    jpeg[markerOffset(jpeg, 0xC0) + 4] = 12;
    return jpeg;
}

// A stray restart marker in the middle of the entropy-coded data.
Bytes withStrayMarker(Bytes jpeg) {
    // Overwrites two bytes, so the file keeps its size. The headers must fill less than half of
    // the file, or the marker would land in a table instead of the scan.
    jpeg[jpeg.size() / 2] = 0xFF;
    jpeg[jpeg.size() / 2 + 1] = 0xD3;
    return jpeg;
}

// The last step of the first quantization table made zero.
Bytes withZeroQuantizationStep(Bytes jpeg) {
    // Past the marker (2 bytes), the length (2) and the byte with precision and table number (1)
    // come 64 one-byte steps, the last at index 63.
    jpeg[markerOffset(jpeg, 0xDB) + 4 + 1 + 63] = 0;
    return jpeg;
}

Bytes truncated(Bytes jpeg) {
    // Keeps six tenths of the file, which loses the end marker and, with headers shorter than
    // that, the tail of the scan.
    jpeg.resize(jpeg.size() * 6 / 10);
    return jpeg;
}

Bytes pngOf(const Bytes &jpeg) {
    // libvips does not copy the buffer and decodes lazily, so jpeg has to stay alive until the
    // save below is done.
    vips::VImage image = vips::VImage::new_from_buffer(jpeg.data(), jpeg.size(), "");
    void *data = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(image.get_image(), &data, &length, nullptr) != 0) return {};
    Bytes png(static_cast<std::uint8_t *>(data), static_cast<std::uint8_t *>(data) + length);
    // The saver allocates with GLib, so the buffer goes back through g_free and not free.
    g_free(data);
    return png;
}

// blurFrame(96, 64) has margins of 8 at the sides, 5 above and 8 below: a 112 x 77 canvas with the
// photo at (8, 5).
PixworkFrame blurFrame(int width, int height) {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BLUR;
    frame.left = frame.right = width / 12;
    frame.top = 5;
    frame.bottom = height / 8;
    frame.canvasWidth = width + frame.left + frame.right;
    frame.canvasHeight = height + frame.top + frame.bottom;
    frame.photoX = frame.left;
    frame.photoY = frame.top;
    frame.shadowBlur = frame.cornerRadius = 2;
    frame.backgroundBlur = 4;
    return frame;
}

struct FallbackCase {
    const char *name;
    Bytes photo;
    PixworkFrame frame;
    std::string plan;  // planFramedPhoto's answer; "refused": it fails, as the real run does
    bool framed;       // whether the quality-100 path frames it
    Bytes overlay = {};
};

// Moves the overlay up from the band into the photo: for bandFrame(96, 64, 12) it then covers rows
// 10 to 15. planFramedPhoto gets no overlay bytes, so its plan for such a frame still says
// lossless, while the render with the overlay must match the re-encoded one.
PixworkFrame overlayOnThePhoto(PixworkFrame frame) {
    frame.overlayY = 10;
    return frame;
}

// Each reason to re-encode takes today's quality-100 path: the frame is that
// path's, byte for byte, or fails as that path fails.
TEST(LosslessFallback, EveryReasonTakesTheQuality100Path) {
    initializeVips();  // the PNG case is made with libvips
    const Bytes yuv420 = makeJpeg(96, 64, sampled(2, 2), 0);
    // The same frame as the other cases use, with nothing but the encoding changed, so the reason
    // in its plan can come only from that choice.
    PixworkFrame reencode = bandFrame(96, 64, 12);
    reencode.encoding = PIXWORK_ENCODING_REENCODE;
    const FallbackCase cases[] = {
        {"re-encoding chosen", yuv420, reencode, "reencode: re-encoding chosen", true},
        {"blur card", yuv420, blurFrame(96, 64), "reencode: blur card", true},
        {"CMYK", makeCmykJpeg(96, 64), bandFrame(96, 64, 12), "reencode: CMYK colour", true},
        {"turn off the grid", makeJpeg(90, 60, sampled(2, 2), 6), bandFrame(60, 90, 12),
         "reencode: turn not on the block grid", true},
        {"border off the grid", yuv420, bandFrame(96, 64, 12, 5), "reencode: photo not on the block grid", true},
        {"width off the grid inside a border", makeJpeg(90, 64, sampled(2, 2), 0), bandFrame(90, 64, 12, 16),
         "reencode: photo not on the block grid", true},
        {"PNG", pngOf(yuv420), bandFrame(96, 64, 12), "reencode: not a JPEG", true},
        {"12-bit", withPrecision12(yuv420), bandFrame(96, 64, 12), "", false},
        {"damaged body", withStrayMarker(yuv420), bandFrame(96, 64, 12), "refused", false},
        {"truncated body", truncated(yuv420), bandFrame(96, 64, 12), "refused", false},
        {"zero quantization step", withZeroQuantizationStep(yuv420), bandFrame(96, 64, 12),
         "reencode: unusable quantization table", true},
        {"texts over the photo", yuv420, overlayOnThePhoto(bandFrame(96, 64, 12)), "lossless", true,
         overlayFor(bandFrame(96, 64, 12))},
        {"texts over a turned photo", makeJpeg(96, 64, sampled(2, 2), 6), overlayOnThePhoto(bandFrame(64, 96, 12)),
         "lossless-turned", true, overlayFor(bandFrame(64, 96, 12))},
    };
    for (const FallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plan == "refused") {
            // rfind from position 0 tests for a prefix: planOf puts "null: " before the message,
            // and the words after the prefix are left open. An empty plan skips the check
            // altogether.
            EXPECT_EQ(planOf(c.photo, c.frame).rfind("null: planFramedPhoto error, ", 0), 0u);
        } else if (!c.plan.empty()) {
            EXPECT_EQ(planOf(c.photo, c.frame), c.plan);
        }
        PixworkFrame today = c.frame;
        today.encoding = PIXWORK_ENCODING_REENCODE;
        // The same call with re-encoding forced gives the expected answer, so no stored reference
        // files are needed. The overlay goes to both calls, or their bytes could not match.
        const EngineAnswer expected = callRender(c.photo, today, c.overlay);
        const EngineAnswer framed = callRender(c.photo, c.frame, c.overlay);
        ASSERT_EQ(bool(expected.image), c.framed) << expected.message;
        EXPECT_EQ(bool(framed.image), c.framed) << framed.message;
        // Equal bytes, and not merely similar pixels, show that nothing of a lossless attempt is
        // left in the output.
        EXPECT_EQ(framed.bytes(), expected.bytes());
        // libvips keeps its earlier errors' texts after the first line.
        auto firstLine = [](const std::string &text) { return text.substr(0, text.find('\n')); };
        EXPECT_EQ(firstLine(framed.message), firstLine(expected.message));
        if (c.framed) {
            EXPECT_EQ(framed.info().width, c.frame.canvasWidth);
            EXPECT_EQ(framed.info().height, c.frame.canvasHeight);
        }
    }
}

// Bytes between a segment and the next marker are untidiness cameras leave:
// the photo is framed losslessly all the same.
TEST(LosslessFallback, ExtraneousBytesBeforeAMarkerKeepTheLosslessPath) {
    Bytes photo = makeJpeg(96, 64, sampled(2, 2), 0);
    const Bytes original = photo;
    photo.insert(photo.begin() + std::ptrdiff_t(markerOffset(photo, 0xDA)), {0x00, 0x12, 0x34});
    const PixworkFrame frame = bandFrame(96, 64, 12);
    EXPECT_EQ(planOf(photo, frame), "lossless");
    const EngineAnswer framed = callRender(photo, frame);
    ASSERT_TRUE(framed.image) << framed.message;
    // The reference is the file without the extra bytes: libjpeg warns about bytes before a
    // marker, and readCoefficients throws on warnings, so it could not read photo itself.
    const Coefficients got = readCoefficients(framed.bytes()), want = readCoefficients(original);
    for (std::size_t ci = 0; ci < want.components.size(); ++ci) {
        const Component &component = want.components[ci];
        // All block rows can be compared, since 64 rows are exactly four MCU rows and none is
        // shared with the band.
        EXPECT_EQ(differingBlocks(got.components[ci], component, 0, 0, component.widthInBlocks,
                                  component.heightInBlocks),
                  0);
    }
}

}  // namespace

namespace {

// Texts with zero bytes inside need an explicit length at the call, since a bare literal would end
// at its first zero.
Bytes payloadOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Exif with the orientation and the pixel dimensions in its EXIF IFD.
Bytes exifWithDimensions(int orientation, int width, int height) {
    auto le16 = [](Bytes &b, int v) { b.push_back(std::uint8_t(v & 0xFF)), b.push_back(std::uint8_t(v >> 8)); };
    auto le32 = [&](Bytes &b, std::uint32_t v) { le16(b, int(v & 0xFFFF)), le16(b, int(v >> 16)); };
    // The offsets inside count from the byte-order mark 'II', not from the Exif signature before
    // it. 'II' means little-endian, which le16 and le32 write.
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0};
    le16(exif, 2);  // IFD0: orientation, EXIF IFD pointer
    // Each entry is 12 bytes. The orientation is a 16-bit value in a 4-byte field, so two zero
    // bytes follow it.
    le16(exif, 0x0112), le16(exif, 3), le32(exif, 1), le16(exif, orientation), le16(exif, 0);
    // The second IFD starts after the 8-byte header, the 2-byte count, two entries of 12 and the
    // 4-byte link to the next IFD: offset 38. Another entry in IFD0 would have to change both this
    // sum and the count.
    le16(exif, 0x8769), le16(exif, 4), le32(exif, 1), le32(exif, 8 + 2 + 2 * 12 + 4);
    le32(exif, 0);
    le16(exif, 2);  // EXIF IFD: pixel dimensions
    le16(exif, 0xA002), le16(exif, 4), le32(exif, 1), le32(exif, std::uint32_t(width));
    le16(exif, 0xA003), le16(exif, 4), le32(exif, 1), le32(exif, std::uint32_t(height));
    le32(exif, 0);
    return exif;
}

// photo with its APP markers replaced: Exif, XMP, IPTC, an ICC profile, an
// Adobe marker and a multi-picture index, and a trailing second picture.
Bytes withMetadata(const Bytes &photo, int orientation, int width, int height, const Bytes &icc) {
    // Steps over the leading APP segments and stops at the first other marker; from there on the
    // photo is copied as it is. A segment's length counts its own two bytes but not the marker's,
    // hence the extra 2.
    std::size_t tables = 2;
    while (photo[tables] == 0xFF && photo[tables + 1] >= 0xE0 && photo[tables + 1] <= 0xEF) {
        tables += 2 + (std::size_t(photo[tables + 2]) << 8 | photo[tables + 3]);
    }
    Bytes out = {0xFF, 0xD8};
    // The stored length includes its own two bytes, so a payload may have at most 65533. The
    // colour profile's 14 + 300 = 314 bytes are stored as 316, that is 0x01 0x3C.
    auto marker = [&](int code, const Bytes &payload) {
        out.insert(out.end(), {0xFF, std::uint8_t(code), std::uint8_t((payload.size() + 2) >> 8),
                               std::uint8_t((payload.size() + 2) & 0xFF)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    marker(JPEG_APP0 + 1, exifWithDimensions(orientation, width, height));
    Bytes xmp = payloadOf({"http://ns.adobe.com/xap/1.0/\0", 29});
    const Bytes packet = payloadOf("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>");
    xmp.insert(xmp.end(), packet.begin(), packet.end());
    marker(JPEG_APP0 + 1, xmp);
    Bytes iptc = payloadOf({"Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\x07\x1c\x02\x19\0\x02kw\0", 34});
    marker(JPEG_APP0 + 13, iptc);
    Bytes iccMarker = payloadOf({"ICC_PROFILE\0\x01\x01", 14});
    iccMarker.insert(iccMarker.end(), icc.begin(), icc.end());
    marker(JPEG_APP0 + 2, iccMarker);
    // Shares the APP2 code with the colour profile above, so a reader has to tell the two apart by
    // their signatures and not by the marker.
    marker(JPEG_APP0 + 2, payloadOf({"MPF\0II*\0\x08\0\0\0", 12}));
    marker(JPEG_APP0 + 14, payloadOf({"Adobe\0\x64\0\0\0\0\x01", 12}));
    out.insert(out.end(), photo.begin() + std::ptrdiff_t(tables), photo.end());
    // A complete second JPEG placed behind the photo's end marker, where a reader of the first
    // picture has already stopped.
    const Bytes second = makeJpeg(16, 16, JpegOptions{}, 0);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

Bytes blobOf(const vips::VImage &image, const char *name) {
    // A missing field gives empty bytes, which the checks then report as a mismatch. The blob
    // belongs to the image, so it is copied out.
    if (image.get_typeof(name) == 0) return {};
    std::size_t length = 0;
    const void *data = nullptr;
    vips_image_get_blob(image.get_image(), name, &data, &length);
    return Bytes(static_cast<const std::uint8_t *>(data), static_cast<const std::uint8_t *>(data) + length);
}

bool contains(const Bytes &bytes, std::string_view text) {
    // The text should be plain ASCII: where char is signed, a character of 0x80 or more would not
    // equal the same unsigned byte.
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The framed file carries the photo's EXIF (orientation 1, the framed size),
// XMP, IPTC and colour profile, and its Adobe marker; the multi-picture index
// and the picture after the photo are left out.
TEST(LosslessMetadata, KeepsThePhotosMetadataAndDropsTheMultiPictureTrailer) {
    initializeVips();
    // Carried, not used: any bytes under a header that states the profile's size and signature.
    Bytes profile(300, 0x42);
    // The size is big-endian: 300 is 0x012C, written as 0, 0, 1, 44. The rest stays filler, so the
    // profile must come through byte for byte.
    profile[0] = profile[1] = 0, profile[2] = 300 >> 8, profile[3] = 300 & 0xFF;
    std::copy_n("acsp", 4, profile.begin() + 36);
    struct Case {
        const char *name;
        int orientation;
        JpegOptions options;
        const char *path;
    };
    const Case cases[] = {{"upright baseline (entropy copy)", 1, sampled(2, 2), "lossless"},
                          {"upright progressive (coefficients)", 1,
                           with(sampled(2, 2), [](JpegOptions &o) { o.progressive = true; }), "lossless"},
                          {"turned", 6, sampled(2, 2), "lossless-turned"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes photo = withMetadata(makeJpeg(96, 64, c.options, 0), c.orientation, 96, 64, profile);
        const bool turned = c.orientation >= 5;
        // The EXIF written into the photo says 96 x 64, while the canvas is 96 x 76 upright and 64
        // x 108 turned. The dimension checks below can therefore pass only if the engine rewrote
        // the values.
        const PixworkFrame frame = bandFrame(turned ? 64 : 96, turned ? 96 : 64, 12);
        EXPECT_EQ(planOf(photo, frame), c.path);
        const EngineAnswer framed = callRender(photo, frame);
        ASSERT_TRUE(framed.image) << framed.message;
        const Bytes bytes = framed.bytes();
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
        EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
        EXPECT_FALSE(contains(bytes, {"MPF\0", 4}));
        EXPECT_TRUE(contains(bytes, "Adobe"));
        vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
        // Also 1 for the turned photo: its blocks already stand upright, and a kept 6 would make
        // viewers turn the picture again.
        EXPECT_EQ(image.get_int("orientation"), 1);
        // libvips shows an EXIF value as "<value> (<its format>...)".
        auto exifValue = [&](const char *name) {
            const std::string text = image.get_string(name);
            return text.substr(0, text.find(' '));
        };
        EXPECT_EQ(exifValue("exif-ifd2-PixelXDimension"), std::to_string(frame.canvasWidth));
        EXPECT_EQ(exifValue("exif-ifd2-PixelYDimension"), std::to_string(frame.canvasHeight));
        EXPECT_EQ(blobOf(image, VIPS_META_ICC_NAME), profile);
        EXPECT_TRUE(contains(blobOf(image, VIPS_META_XMP_NAME), "xmpmeta"));
        EXPECT_TRUE(contains(blobOf(image, VIPS_META_IPTC_NAME), "8BIM"));
        EXPECT_EQ(image.width(), frame.canvasWidth);
        EXPECT_EQ(image.height(), frame.canvasHeight);
    }
}

}  // namespace

namespace {

// A frame as large as the photo (a band of no height, as a one-pixel photo
// gets) keeps the photo's blocks instead of failing on an empty band.
TEST(LosslessBandOfNoHeight, KeepsThePhotosBlocks) {
    // The 1 x 1 photo is a single, mostly padded block in each component. Partial blocks are
    // compared here too, unlike in KeepsEveryPhotoBlock: with no band below, nothing has to be
    // drawn into them.
    for (const auto &[width, height] : {std::pair{96, 64}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes photo = makeJpeg(width, height, sampled(1, 1), 0);
        PixworkFrame frame{};
        // The canvas equals the photo and all other fields stay zero, so there is neither a band
        // nor an overlay.
        frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
        frame.canvasWidth = width;
        frame.canvasHeight = height;
        const EngineAnswer framed = callRender(photo, frame);
        ASSERT_TRUE(framed.image) << framed.message;
        const Coefficients got = readCoefficients(framed.bytes()), want = readCoefficients(photo);
        ASSERT_EQ(got.components.size(), want.components.size());
        for (std::size_t ci = 0; ci < want.components.size(); ++ci) {
            const Component &component = want.components[ci];
            EXPECT_EQ(got.components[ci].quant, component.quant);
            EXPECT_EQ(differingBlocks(got.components[ci], component, 0, 0, component.widthInBlocks,
                                      component.heightInBlocks),
                      0);
        }
    }
}

}  // namespace
