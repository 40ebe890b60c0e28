// renderFramedPhoto through the public C interface: the same frame as the
// older exports give in turn (autoRotateImage, applyBlurShadow,
// compositeImages), and its failure answers.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "vips_blob.h"

using namespace testing_support;

namespace {

EngineAnswer callRender(const Bytes &photo, const PixworkFrame *frame, const Bytes &overlay) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(renderFramedPhoto(photo.empty() ? nullptr : photo.data(), int32_t(photo.size()), frame,
                                         overlay.empty() ? nullptr : overlay.data(), int32_t(overlay.size()),
                                         &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

// The frames of the app's three templates for an upright photo of w x h.
PixworkFrame frameFor(int kind, int w, int h) {
    int d = w > h ? w * 9 / 100 : w / 10;
    PixworkFrame frame{};
    frame.frameTemplate = kind;
    if (kind == PIXWORK_FRAME_BOTTOM) {
        frame.canvasWidth = w;
        frame.canvasHeight = h + d;
    } else if (kind == PIXWORK_FRAME_AROUND) {
        int f = w * 2 / 100;
        frame.canvasWidth = w + 2 * f;
        frame.canvasHeight = h + f + d;
        frame.photoX = frame.photoY = f;
    } else {
        int s = w * 8 / 100, t = d / 2, b = d + h / 100;
        frame.canvasWidth = w + 2 * s;
        frame.canvasHeight = h + t + b;
        frame.left = frame.right = s;
        frame.top = t;
        frame.bottom = b;
        frame.shadowBlur = frame.cornerRadius = w / 60;
        frame.backgroundBlur = float(w / 20.0);
    }
    // The overlay sits across the band's left part.
    frame.overlayX = 5;
    frame.overlayY = frame.canvasHeight - 25;
    // These tests hold the quality-100 path to the older exports' frames; the
    // lossless path has tests of its own.
    frame.encoding = PIXWORK_ENCODING_REENCODE;
    return frame;
}

// The same frame made the older way: turned upright (a quality-80 copy), the
// blur card encoded at quality 95, then composited.
Bytes framedTheOldWay(const Bytes &photo, int orientation, const PixworkFrame &frame, const Bytes &overlay) {
    Bytes upright = orientation > 1 ? callAutoRotate(photo).bytes() : photo;
    int targetX = -frame.photoX, targetY = -frame.photoY;
    if (frame.frameTemplate == PIXWORK_FRAME_BLUR) {
        upright = callBlurShadow(upright, {frame.left, frame.top, frame.right, frame.bottom, frame.shadowBlur,
                                           frame.cornerRadius, frame.backgroundBlur})
                      .bytes();
    }
    return callComposite(upright, overlay, frame.canvasWidth, frame.canvasHeight, targetX, targetY, -frame.overlayX,
                         -frame.overlayY)
        .bytes();
}

struct Difference {
    double mean = 0;
    int largest = 0;
};

Difference difference(const Bytes &a, const Bytes &b) {
    vips::VImage first = vips::VImage::new_from_buffer(a.data(), a.size(), "");
    vips::VImage second = vips::VImage::new_from_buffer(b.data(), b.size(), "");
    vips::VImage diff = (first - second).abs();
    return {diff.avg(), int(diff.max())};
}

std::string exifField(const Bytes &encoded, const char *name) {
    vips::VImage image = vips::VImage::new_from_buffer(encoded.data(), encoded.size(), "");
    return image.get_typeof(name) != 0 ? image.get_string(name) : std::string();
}

const char *templateName(int kind) {
    return kind == PIXWORK_FRAME_BOTTOM ? "bottom" : kind == PIXWORK_FRAME_AROUND ? "around" : "blur";
}

// Every orientation and template: the frame of the older exports, within the
// loss of the extra encodings they make, now upright in one encoding with the
// profile and EXIF kept.
TEST(RenderFramedPhoto, MatchesTheOlderExportsForEveryOrientationAndTemplate) {
    struct Photo {
        int storedWidth, storedHeight, orientation;
    };
    std::vector<Photo> photos;
    for (int orientation = 1; orientation <= 8; ++orientation) photos.push_back({240, 160, orientation});
    // From a side of 800 on, the blur card works on a reduced layer.
    photos.push_back({1200, 900, 1});
    photos.push_back({1200, 900, 6});
    const Bytes overlay = makePng(40, 20, true);
    for (const auto &[storedWidth, storedHeight, orientation] : photos) {
        const Bytes photo = makeProfiledJpeg(storedWidth, storedHeight, orientation);
        const bool turned = orientation >= 5;
        const int w = turned ? storedHeight : storedWidth, h = turned ? storedWidth : storedHeight;
        for (int kind : {PIXWORK_FRAME_BOTTOM, PIXWORK_FRAME_AROUND, PIXWORK_FRAME_BLUR}) {
            SCOPED_TRACE(std::to_string(storedWidth) + " x " + std::to_string(storedHeight) + ", orientation " +
                         std::to_string(orientation) + ", " + templateName(kind));
            const PixworkFrame frame = frameFor(kind, w, h);
            EngineAnswer framed = callRender(photo, &frame, overlay);
            ASSERT_GT(framed.length, 0) << framed.message;
            EXPECT_EQ(framed.message, "renderFramedPhoto success!");
            const Bytes expected = framedTheOldWay(photo, orientation, frame, overlay);
            ASSERT_FALSE(expected.empty());

            const ImageInfo info = framed.info();
            EXPECT_EQ(info.width, frame.canvasWidth);
            EXPECT_EQ(info.height, frame.canvasHeight);
            EXPECT_EQ(info.width, inspect(expected).width);
            EXPECT_EQ(info.height, inspect(expected).height);
            EXPECT_EQ(info.loader, "jpegload_buffer");
            EXPECT_FALSE(info.interlaced);
            EXPECT_EQ(info.orientation, 1);
            EXPECT_TRUE(hasIccProfile(framed.bytes()));
            EXPECT_EQ(exifField(framed.bytes(), "exif-ifd0-Make").substr(0, 5), "Canon");
            const std::string pixelWidth = exifField(framed.bytes(), "exif-ifd2-PixelXDimension");
            EXPECT_EQ(pixelWidth.substr(0, pixelWidth.find(' ')), std::to_string(frame.canvasWidth));

            const Difference diff = difference(framed.bytes(), expected);
            EXPECT_LT(diff.mean, 1.5);
            EXPECT_LE(diff.largest, 40);
        }
    }
}

// A turned photo goes through one lossy encoding, not two: the framed photo is
// closer to the original's upright pixels than the older path's, which made a
// quality-80 copy first.
TEST(RenderFramedPhoto, ATurnedPhotoLosesOneGenerationOnly) {
    // Grey noise gives the encoder detail to lose, as a real photo does (and
    // none that 4:2:0 chroma alone would lose).
    vips::VImage texture =
        (vips::VImage::gaussnoise(300, 200, vips::VImage::option()->set("sigma", 40)) + 128).cast(VIPS_FORMAT_UCHAR);
    vips::VImage pixels = vips::VImage::bandjoin({texture, texture, texture})
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    pixels.set("orientation", 6);
    VipsBlob *saved = nullptr;
    pixels.jpegsave_buffer(vips::VImage::option()->set("Q", 95)->set("buffer", &saved));
    const pixwork::VipsBlobRef blob(saved);
    std::size_t length = 0;
    const auto *data = static_cast<const uint8_t *>(vips_blob_get(blob.get(), &length));
    const Bytes photo(data, data + length);

    const PixworkFrame frame = frameFor(PIXWORK_FRAME_BOTTOM, 200, 300);
    EngineAnswer framed = callRender(photo, &frame, {});
    ASSERT_GT(framed.length, 0) << framed.message;
    const Bytes older = framedTheOldWay(photo, 6, frame, makePng(1, 1, true));
    ASSERT_FALSE(older.empty());
    auto photoArea = [](const Bytes &encoded) {
        return vips::VImage::new_from_buffer(encoded.data(), encoded.size(), "").extract_area(0, 0, 200, 300);
    };
    vips::VImage upright = vips::VImage::new_from_buffer(photo.data(), photo.size(), "").autorot();
    const double now = (photoArea(framed.bytes()) - upright).abs().avg();
    const double before = (photoArea(older) - upright).abs().avg();
    EXPECT_LT(now, before * 0.8) << "now " << now << ", before " << before;
}

// A frame that asks for a smaller photo gets the upright photo resampled to
// exactly that size (shrunk by the decoder, then Lanczos3), for an upright and
// a turned photo and every template; its plan says why it is re-encoded.
TEST(RenderFramedPhoto, AResizedPhotoIsTheUprightPhotoResampledInOneDecode) {
    for (int orientation : {1, 6}) {
        for (int kind : {PIXWORK_FRAME_BOTTOM, PIXWORK_FRAME_AROUND, PIXWORK_FRAME_BLUR}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", template " + std::to_string(kind));
            const Bytes photo = makeJpeg(1600, 1200, {}, orientation);
            const bool turned = orientation == 6;
            const int width = turned ? 300 : 400, height = turned ? 400 : 300;
            PixworkFrame frame = frameFor(kind, width, height);
            frame.encoding = PIXWORK_ENCODING_LOSSLESS;
            frame.photoWidth = width;
            frame.photoHeight = height;
            frame.quality = 90;
            EngineAnswer framed = callRender(photo, &frame, {});
            ASSERT_GT(framed.length, 0) << framed.message;
            const Bytes bytes = framed.bytes();
            const vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
            EXPECT_EQ(image.width(), frame.canvasWidth);
            EXPECT_EQ(image.height(), frame.canvasHeight);
            if (kind != PIXWORK_FRAME_BLUR) {
                const vips::VImage upright = vips::VImage::new_from_buffer(photo.data(), photo.size(), "").autorot();
                const vips::VImage expected = upright.resize(double(width) / upright.width());
                const vips::VImage placed = image.extract_area(frame.photoX, frame.photoY, width, height);
                EXPECT_LT((placed - expected).abs().avg(), 3.0);
            }
            char *message = nullptr;
            char *plan = planFramedPhoto(photo.data(), int32_t(photo.size()), &frame, &message);
            ASSERT_TRUE(plan) << (message ? message : "");
            EXPECT_EQ(std::string(plan), kind == PIXWORK_FRAME_BLUR ? "reencode: blur card" : "reencode: resized");
            std::free(plan);
            std::free(message);
        }
    }
}

// Quality below 100 re-encodes a frame the photo's data could have made;
// 0 is 100; anything outside 0 to 100 fails.
TEST(RenderFramedPhoto, AQualityBelow100ReencodesAndOneOutOfRangeFails) {
    const Bytes photo = makeJpeg(320, 240);
    const struct {
        int32_t quality;
        std::string plan;
    } cases[] = {{0, "lossless"}, {100, "lossless"}, {60, "reencode: quality 60"}, {101, ""}, {-1, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quality);
        PixworkFrame frame = frameFor(PIXWORK_FRAME_BOTTOM, 320, 240);
        frame.encoding = PIXWORK_ENCODING_LOSSLESS;
        frame.quality = c.quality;
        char *message = nullptr;
        char *plan = planFramedPhoto(photo.data(), int32_t(photo.size()), &frame, &message);
        EXPECT_EQ(plan ? std::string(plan) : std::string(), c.plan) << (message ? message : "");
        std::free(plan);
        std::free(message);
        EngineAnswer framed = callRender(photo, &frame, {});
        EXPECT_EQ(framed.length > 0, !c.plan.empty()) << framed.message;
        if (c.plan.empty()) {
            EXPECT_NE(framed.message.find("outside 1 to 100"), std::string::npos) << framed.message;
        }
    }
}

// The photo turned upright, on white at its place, the overlay blended over it.
TEST(RenderFramedPhoto, PlacesTheUprightPhotoAndTheOverlay) {
    const Bytes photo = makeProfiledJpeg(600, 400, 6);              // shown turned 90 degrees clockwise: 400 x 600
    PixworkFrame frame = frameFor(PIXWORK_FRAME_AROUND, 400, 600);  // border 8, band 40 high
    const Bytes overlay = makePng(40, 20, true);
    EngineAnswer framed = callRender(photo, &frame, overlay);
    ASSERT_GT(framed.length, 0) << framed.message;
    const std::size_t n = std::size_t(framed.length);
    const uint8_t *data = framed.image.get();
    auto near = [](std::vector<int> a, std::vector<int> b, int tolerance) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > tolerance) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(pixelAt(data, n, 2, 2), {255, 255, 255}, 2)) << "the border is white";
    // Orientation 6: the stored left column becomes the top row; stored (0, 399)
    // (red 0, green full) lands at the upright top-left corner.
    const std::vector<int> topLeft = pixelAt(data, n, frame.photoX + 1, frame.photoY + 1);
    EXPECT_LT(topLeft[0], 40);
    EXPECT_GT(topLeft[1], 215);
    const std::vector<int> topRight = pixelAt(data, n, frame.photoX + 398, frame.photoY + 1);
    EXPECT_LT(topRight[0], 40);
    EXPECT_LT(topRight[1], 40);
    // Half-transparent overlay over the white band: a mix of the two.
    const std::vector<int> under = pixelAt(overlay.data(), overlay.size(), 10, 10);
    const std::vector<int> blended = pixelAt(data, n, frame.overlayX + 10, frame.overlayY + 10);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(blended[c], (under[c] * 128 + 255 * 127 + 127) / 255, 3);

    // Without an overlay the band stays white.
    EngineAnswer plain = callRender(photo, &frame, {});
    ASSERT_GT(plain.length, 0) << plain.message;
    EXPECT_TRUE(near(pixelAt(plain.image.get(), std::size_t(plain.length), frame.overlayX + 10, frame.overlayY + 10),
                     {255, 255, 255}, 2));
}

// Bad input answers null, length 0 and a message; it never ends the process.
// The overlay passed as raw RGBA pixels frames exactly as the same pixels
// passed as a PNG; pixels that do not fill the given size are refused.
TEST(RenderFramedPhoto, RawOverlayPixelsFrameAsTheirPng) {
    const int width = 40, height = 20;
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.insert(pixels.end(), {std::uint8_t(x * 6), std::uint8_t(y * 12), 200, std::uint8_t(x * y % 256)});
        }
    }
    void *encoded = nullptr;
    std::size_t encodedLength = 0;
    vips::VImage::new_from_memory(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_buffer(".png", &encoded, &encodedLength);
    const Bytes png(static_cast<std::uint8_t *>(encoded), static_cast<std::uint8_t *>(encoded) + encodedLength);
    g_free(encoded);  // matches write_to_buffer's g_malloc()

    const Bytes photo = makeProfiledJpeg(120, 80, 6);
    for (int kind : {PIXWORK_FRAME_BOTTOM, PIXWORK_FRAME_AROUND, PIXWORK_FRAME_BLUR}) {
        SCOPED_TRACE(templateName(kind));
        const PixworkFrame pngFrame = frameFor(kind, 80, 120);
        PixworkFrame rawFrame = pngFrame;
        rawFrame.overlayWidth = width;
        rawFrame.overlayHeight = height;
        EngineAnswer fromPng = callRender(photo, &pngFrame, png);
        EngineAnswer fromPixels = callRender(photo, &rawFrame, pixels);
        ASSERT_GT(fromPixels.length, 0) << fromPixels.message;
        EXPECT_EQ(fromPixels.bytes(), fromPng.bytes());

        rawFrame.overlayHeight = height + 1;
        EngineAnswer mismatched = callRender(photo, &rawFrame, pixels);
        EXPECT_EQ(mismatched.length, 0);
        EXPECT_EQ(mismatched.message, "renderFramedPhoto error, the overlay's pixels do not match its size");
    }
}

TEST(RenderFramedPhoto, FailuresAnswerNullLengthZeroAndAMessage) {
    const Bytes photo = makeProfiledJpeg(60, 40, 6);
    const Bytes overlay = makePng(10, 10, true);
    const PixworkFrame good = frameFor(PIXWORK_FRAME_BOTTOM, 40, 60);
    auto with = [&](auto change) {
        PixworkFrame frame = good;
        change(frame);
        return frame;
    };
    Bytes truncated = photo;
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char *name;
        Bytes photo;
        bool withFrame;
        PixworkFrame frame;
        Bytes overlay;
    };
    const Case cases[] = {
        {"no photo", {}, true, good, overlay},
        {"not an image", Bytes{1, 2, 3, 4, 5}, true, good, overlay},
        {"a truncated JPEG", truncated, true, good, overlay},
        {"no frame", photo, false, good, overlay},
        {"an unknown template", photo, true, with([](PixworkFrame &f) { f.frameTemplate = 3; }), overlay},
        {"a negative template", photo, true, with([](PixworkFrame &f) { f.frameTemplate = -1; }), overlay},
        {"an empty canvas", photo, true, with([](PixworkFrame &f) { f.canvasWidth = 0; }), overlay},
        {"a negative canvas", photo, true, with([](PixworkFrame &f) { f.canvasHeight = -5; }), overlay},
        {"a canvas beyond the limit", photo, true,
         with([](PixworkFrame &f) { f.canvasWidth = f.canvasHeight = 100000; }), overlay},
        {"blur margins beyond the limit", photo, true, with([](PixworkFrame &f) {
             f.frameTemplate = PIXWORK_FRAME_BLUR;
             f.right = INT32_MAX;
         }),
         overlay},
        {"blur margins below the photo", photo, true, with([](PixworkFrame &f) {
             f.frameTemplate = PIXWORK_FRAME_BLUR;
             f.left = INT32_MIN;
         }),
         overlay},
        {"an overlay that is not an image", photo, true, good, Bytes{9, 9, 9}},
        {"a claimed photo of 40000 x 40000", jpegClaimingSize(40000, 40000), true, good, overlay},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineAnswer answer = callRender(c.photo, c.withFrame ? &c.frame : nullptr, c.overlay);
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
        EXPECT_EQ(answer.message.rfind("renderFramedPhoto error, ", 0), 0u) << answer.message;
        EXPECT_GT(answer.message.size(), std::string("renderFramedPhoto error, ").size());
    }
    // The slots are optional.
    EXPECT_EQ(renderFramedPhoto(nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr), nullptr);
    std::unique_ptr<uint8_t, FreeDeleter> framed(
        renderFramedPhoto(photo.data(), int32_t(photo.size()), &good, nullptr, 0, nullptr, nullptr));
    EXPECT_NE(framed, nullptr);
}

// An overlay placed anywhere, however far, leaves the canvas white; a photo
// placed where it does not fit its canvas is refused, never cut off.
TEST(RenderFramedPhoto, ExtremePlacesLeaveTheCanvasWhite) {
    const Bytes photo = makeProfiledJpeg(60, 40, 1);
    for (int32_t place : {INT32_MIN, INT32_MAX, -100000, 100000}) {
        SCOPED_TRACE(place);
        PixworkFrame frame = frameFor(PIXWORK_FRAME_AROUND, 60, 40);
        frame.overlayY = place;
        EngineAnswer answer = callRender(photo, &frame, makePng(10, 10, true));
        ASSERT_GT(answer.length, 0) << answer.message;
        EXPECT_EQ(answer.info().width, frame.canvasWidth);
        const std::vector<int> band =
            pixelAt(answer.image.get(), std::size_t(answer.length), 30, frame.canvasHeight - 1);
        for (std::size_t c = 0; c < 3; ++c) EXPECT_GE(band[c], 253);

        frame.photoX = place;
        answer = callRender(photo, &frame, makePng(10, 10, true));
        EXPECT_EQ(answer.length, 0);
        EXPECT_NE(answer.message.find("does not fit its frame"), std::string::npos) << answer.message;
    }
}

}  // namespace
