// compositeImages, applyBlurShadow and generateBlurImage through the public C interface.

#include <gtest/gtest.h>
#include <vips/vips8>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "engine_calls.h"

using namespace testing_support;

namespace {

// Compares two pixels channel by channel. The ASSERT returns from this helper alone, which keeps
// the loop from reading past the shorter vector; the calling test goes on, already marked as
// failed.
void expectNear(const std::vector<int> &actual, const std::vector<int> &expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// Four channels, although some answers have three bands: expectNear compares the sizes too, so
// pixelAt has to give an opaque alpha of 255 for those.
const std::vector<int> kWhite{255, 255, 255, 255};

TEST(CompositeImages, UsesTheFirstImageSizeWhenNoCanvasWidthIsGiven) {
    // A width of 0 means the first image's size, and the height of 999 is then ignored as well. In
    // the second call the width is given and the height is 0, so only the height comes from the
    // first image.
    EngineAnswer answer = callComposite(makeJpeg(200, 100), makePng(10, 10, true), 0, 999, 0, 0);
    ASSERT_GT(answer.length, 0) << answer.message;
    EXPECT_EQ(answer.message, "CompositeImages success!");
    EXPECT_EQ(answer.info().width, 200);
    EXPECT_EQ(answer.info().height, 100);

    EngineAnswer widthOnly = callComposite(makeJpeg(200, 100), makePng(10, 10, true), 300, 0, 0, 0);
    EXPECT_EQ(widthOnly.info().width, 300);
    EXPECT_EQ(widthOnly.info().height, 100);
}

TEST(CompositeImages, PlacesTheFirstImageAtMinusTargetAndLeavesTheRestWhite) {
    Bytes photo = makePng(100, 50, false);
    Bytes clear = makePng(1, 1, true);
    // A target of -20 puts the photo at +20, so it covers columns 20 to 119 and rows 20 to 69. The
    // checks sit on its first and last pixel and just outside it, and allow no difference because
    // PNG loses nothing. The one-pixel overlay stays at the origin, away from all of them.
    EngineAnswer answer = callComposite(photo, clear, 200, 120, -20, -20, 0, 0);
    ASSERT_GT(answer.length, 0);
    EXPECT_EQ(answer.info().loader, "pngload_buffer");
    EXPECT_EQ(answer.info().bands, 3);
    const uint8_t *data = answer.image.get();
    expectNear(pixelAt(data, size_t(answer.length), 19, 19), kWhite, 0);
    expectNear(pixelAt(data, size_t(answer.length), 20, 20), pixelAt(photo.data(), photo.size(), 0, 0), 0);
    expectNear(pixelAt(data, size_t(answer.length), 119, 69), pixelAt(photo.data(), photo.size(), 99, 49), 0);
    expectNear(pixelAt(data, size_t(answer.length), 150, 100), kWhite, 0);
}

TEST(CompositeImages, DrawsTheSecondImageOverTheFirst) {
    Bytes base = makePng(100, 100, false);
    Bytes overlay = makePng(100, 100, true);  // alpha 128 everywhere
    EngineAnswer answer = callComposite(base, overlay, 100, 100, 0, 0, 0, 0);
    ASSERT_GT(answer.length, 0) << answer.message;
    std::vector<int> under = pixelAt(base.data(), base.size(), 60, 30);
    std::vector<int> over = pixelAt(overlay.data(), overlay.size(), 60, 30);
    std::vector<int> expected(4, 255);
    // The overlay's weight is 128 of 255 and the canvas keeps 127; adding 127 before the division
    // rounds to the nearest. With 200 over 100 this is (25600 + 12700 + 127) / 255 = 150. Alpha
    // stays at 255 because the result is opaque.
    for (int c = 0; c < 3; ++c) expected[size_t(c)] = (over[size_t(c)] * 128 + under[size_t(c)] * 127 + 127) / 255;
    expectNear(pixelAt(answer.image.get(), size_t(answer.length), 60, 30), expected, 1);
}

TEST(CompositeImages, EncodesByTheFirstImageFormat) {
    EngineAnswer jpeg = callComposite(makeJpeg(64, 64), makePng(64, 64, true), 64, 64, 0, 0);
    ASSERT_GT(jpeg.length, 0) << jpeg.message;
    EXPECT_EQ(jpeg.info().loader, "jpegload_buffer");
    EXPECT_FALSE(jpeg.info().interlaced);

    EngineAnswer gif = callComposite(makeGif(64, 64), makePng(64, 64, true), 64, 64, 0, 0);
    EXPECT_EQ(gif.image, nullptr);
    // The reason follows the progress text with no separator, and the whole string is compared, so
    // a change to either part shows here.
    EXPECT_EQ(gif.message, "pixwork lib===>newImg doneunsupported target image type");
}

TEST(CompositeImages, FailsWithAMessageOnBadInput) {
    Bytes good = makeJpeg(64, 64);
    // The first two rows fail at decoding. The third asks for a canvas of ten billion pixels from
    // sound images. The last gives no canvas size, so the size would come from a header that
    // claims 60000 x 60000.
    struct Case {
        const char *name;
        Bytes first, second;
        int32_t width, height;
    } cases[] = {
        {"firstUndecodable", Bytes(50, 'x'), good, 64, 64},
        {"secondUndecodable", good, {1, 2, 3, 4, 5}, 64, 64},
        {"hugeCanvas", good, good, 100000, 100000},
        {"claimedHugeFirst", jpegClaimingSize(60000, 60000), good, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineAnswer answer = callComposite(c.first, c.second, c.width, c.height, 0, 0);
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix. The next line asks for a reason after it.
        EXPECT_EQ(answer.message.rfind("pixwork lib===>newImg done", 0), 0u) << answer.message;
        EXPECT_GT(answer.message.size(), std::string("pixwork lib===>newImg done").size());
    }
}

TEST(ApplyBlurShadow, WorksAtFullSizeForSmallPhotos) {
    Bytes photo = makePng(700, 500, false);
    // The first four arguments are the left, top, right and bottom margins, so the card is 40 +
    // 700 + 40 = 780 wide and 30 + 500 + 60 = 590 high. The photo's own pixel (0, 0) falls on (40,
    // 30).
    EngineAnswer answer = callBlurShadow(photo, {40, 30, 40, 60, 20, 50, 30.f});
    ASSERT_GT(answer.length, 0) << answer.message;
    ImageInfo info = answer.info();
    EXPECT_EQ(info.width, 780);
    EXPECT_EQ(info.height, 590);
    EXPECT_EQ(info.loader, "jpegload_buffer");
    const uint8_t *data = answer.image.get();
    // Inside the photo: its own pixels (JPEG at quality 95 stays close).
    expectNear(pixelAt(data, size_t(answer.length), 40 + 350, 30 + 250), pixelAt(photo.data(), photo.size(), 350, 250),
               6);
    expectNear(pixelAt(data, size_t(answer.length), 40 + 60, 30 + 60), pixelAt(photo.data(), photo.size(), 60, 60), 6);
    // Outside a rounded corner: the shadow under the photo, not the photo.
    std::vector<int> corner = pixelAt(data, size_t(answer.length), 40, 30);
    std::vector<int> photoCorner = pixelAt(photo.data(), photo.size(), 0, 0);
    // Three white channels would add up to 765, so a sum below 200 means a dark pixel. The exact
    // shade is left open because it depends on the blur and the JPEG encoding.
    EXPECT_LT(corner[0] + corner[1] + corner[2], 200);
    EXPECT_NE(corner, photoCorner);
}

TEST(ApplyBlurShadow, StretchesTheReducedLayerToTheFullCanvas) {
    Bytes photo = makeJpeg(1200, 800);
    EngineAnswer answer = callBlurShadow(photo, {96, 54, 96, 116, 20, 20, 60.f});
    ASSERT_GT(answer.length, 0) << answer.message;
    // The size has to be exact after the stretch: 96 + 1200 + 96 = 1392 and 54 + 800 + 116 = 970.
    // Rounding while reducing and enlarging must not cost a pixel.
    EXPECT_EQ(answer.info().width, 1392);
    EXPECT_EQ(answer.info().height, 970);
}

TEST(ApplyBlurShadow, WritesItsFiveStepLines) {
    ::testing::internal::CaptureStdout();
    // The image itself is dropped, since this test looks at standard output alone. The labels are
    // searched up to their colon because the time after it differs from run to run, and their
    // order is not checked.
    callBlurShadow(makePng(100, 80, false), {10, 10, 10, 10, 4, 8, 3.f});
    std::string out = ::testing::internal::GetCapturedStdout();
    for (const char *step : {"applyBlurShadow() 内部 计算 耗时：", "applyBlurShadow() 填充黑色 耗时：",
                             "applyBlurShadow() 阴影边框及背景合并 耗时：", "applyBlurShadow() Resize 耗时：",
                             "applyBlurShadow() 填充原图 耗时："}) {
        EXPECT_NE(out.find(step), std::string::npos) << step;
    }
}

TEST(ApplyBlurShadow, AnswersBadInputWithItsMessages) {
    EXPECT_EQ(callBlurShadow({}, {1, 1, 1, 1, 1, 1, 1.f}).message,
              "applyBlurShadow error, the srcImageData can not be empty!");
    // Five stray bytes and a JPEG whose header claims 60000 x 60000 pixels get the same message,
    // so an image too large to accept is reported as one that cannot be decoded.
    for (const Bytes &bad : {Bytes(5, 'x'), jpegClaimingSize(60000, 60000)}) {
        EngineAnswer answer = callBlurShadow(bad, {1, 1, 1, 1, 1, 1, 1.f});
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.message,
                  "applyBlurShadow error, the srcImageData can not be decode to a image, check the "
                  "source file's format!");
    }
    // This photo decodes, so the refusal comes from the canvas of 200050 pixels a side. Just the
    // prefix is checked, which leaves the reason's wording free.
    EngineAnswer hugeMargins = callBlurShadow(makePng(50, 50, false), {100000, 100000, 100000, 100000, 1, 1, 1.f});
    EXPECT_EQ(hugeMargins.image, nullptr);
    EXPECT_EQ(hugeMargins.message.rfind("applyBlurShadow error, ", 0), 0u);
}

TEST(GenerateBlurImage, KeepsTheInputSize) {
    for (auto [width, height] : {std::pair{500, 300}, std::pair{1000, 640}}) {
        Bytes input = makeJpeg(width, height);
        int32_t length = 0;
        char *message = nullptr;
        // The image and the message are heap memory handed to the caller and are released with
        // free, hence the deleter in place of delete.
        std::unique_ptr<uint8_t, FreeDeleter> image(
            generateBlurImage(input.data(), int32_t(input.size()), 4.f, 0.f, &length, &message));
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(message, "generateBlurImage success!");
        free(message);
        ImageInfo info = inspect(image.get(), size_t(length));
        EXPECT_EQ(info.width, width);
        EXPECT_EQ(info.height, height);
    }
}

TEST(GenerateBlurImage, UsesSigmaOneForNonPositiveSigma) {
    Bytes input = makeJpeg(200, 100);
    auto blurred = [&](float sigma) {
        int32_t length = 0;
        char *message = nullptr;
        std::unique_ptr<uint8_t, FreeDeleter> image(
            generateBlurImage(input.data(), int32_t(input.size()), sigma, 7.f, &length, &message));
        free(message);
        return Bytes(image.get(), image.get() + length);
    };
    // A sigma of -2 gives what 1 gives, so it is replaced and not taken as 2. The second
    // comparison shows that sigma matters at all; it would also fail if every call failed, because
    // two empty results are equal.
    EXPECT_EQ(blurred(-2.f), blurred(1.f));
    EXPECT_NE(blurred(-2.f), blurred(5.f));
}

// A sigma of 1e30 or infinity once made a kernel radius beyond the int range.
TEST(GenerateBlurImage, TakesExtremeSigmas) {
    Bytes input = makeJpeg(120, 80);
    // NaN is in the list because each ordered comparison with it is false, so a test for sigma <=
    // 0 does not catch it, nor does a test against an upper limit.
    for (float sigma : {1e30f, std::numeric_limits<float>::infinity(), 65536.f, std::nanf(""),
                        -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(sigma);
        EngineAnswer answer = callGenerateBlur(input, sigma);
        ASSERT_GT(answer.length, 0);
        EXPECT_EQ(answer.message, "generateBlurImage success!");
        EXPECT_EQ(answer.info().width, 120);
        EXPECT_EQ(answer.info().height, 80);
    }
}

TEST(GenerateBlurImage, SetsLengthZeroAndLeavesTheMessageAloneOnFailure) {
    int32_t length = 1234;
    char sentinel = 0;
    // The message starts at a local variable's address instead of null, so a function that set it
    // to null would be noticed too. It must not be freed.
    char *message = &sentinel;
    // The null pointer comes with a length of 10, so a check of the length alone would not stop
    // it.
    EXPECT_EQ(generateBlurImage(nullptr, 10, 2.f, 0.f, &length, &message), nullptr);
    EXPECT_EQ(length, 0);
    // The first call has left 0 here. Without setting it again, the second check would pass even
    // if the function never wrote the length.
    length = 1234;
    Bytes bad(20, 'x');
    EXPECT_EQ(generateBlurImage(bad.data(), int32_t(bad.size()), 2.f, 0.f, &length, &message), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(message, &sentinel);
}

// applyBlurShadow and compositeImages once left outLength as it was on failure
// while compressImage set it to 0: every export with a length now answers a
// failure with null and length 0.
TEST(EveryExport, SetsLengthZeroOnFailure) {
    Bytes bad(20, 'x'), good = makePng(40, 30, false);
    struct Case {
        const char *name;
        // The exports take different arguments, so each is wrapped in a function that needs
        // nothing but the length. The wrappers refer to bad and good and must be called while both
        // are alive, as the loop below does.
        std::function<uint8_t *(int32_t *)> call;
    } cases[] = {
        {"compressImage",
         [&](int32_t *length) {
             char *message = nullptr, *metadata = nullptr;
             uint8_t *image = compressImage(bad.data(), int32_t(bad.size()), length, 10, 0, 90, &message, &metadata);
             std::free(message);
             std::free(metadata);
             return image;
         }},
        {"autoRotateImage", [&](int32_t *length) { return autoRotateImage(bad.data(), int32_t(bad.size()), length); }},
        {"compositeImagesUndecodable",
         [&](int32_t *length) {
             char *message = nullptr;
             uint8_t *image = compositeImages(bad.data(), good.data(), int32_t(bad.size()), int32_t(good.size()),
                                              length, 0, 0, 0, 0, 0, 0, &message);
             std::free(message);
             return image;
         }},
        {"compositeImagesHugeCanvas",
         [&](int32_t *length) {
             // Both images decode here, so the failure comes from the canvas size and is met at a
             // later step than in the row before.
             char *message = nullptr;
             uint8_t *image = compositeImages(good.data(), good.data(), int32_t(good.size()), int32_t(good.size()),
                                              length, 100000, 100000, 0, 0, 0, 0, &message);
             std::free(message);
             return image;
         }},
        {"applyBlurShadowEmpty",
         [&](int32_t *length) {
             char *message = nullptr;
             uint8_t *image = applyBlurShadow(nullptr, 0, 1, 1, 1, 1, 1, 1, 1.f, length, &message);
             std::free(message);
             return image;
         }},
        {"applyBlurShadowUndecodable",
         [&](int32_t *length) {
             char *message = nullptr;
             uint8_t *image = applyBlurShadow(bad.data(), int32_t(bad.size()), 1, 1, 1, 1, 1, 1, 1.f, length, &message);
             std::free(message);
             return image;
         }},
        {"applyBlurShadowHugeMargins",
         [&](int32_t *length) {
             char *message = nullptr;
             // The photo is sound, and its margins make the canvas more than 200000 pixels a side;
             // this covers the refusal that comes after decoding.
             uint8_t *image = applyBlurShadow(good.data(), int32_t(good.size()), 100000, 100000, 100000, 100000, 1, 1,
                                              1.f, length, &message);
             std::free(message);
             return image;
         }},
        {"generateBlurImage",
         [&](int32_t *length) {
             char *message = nullptr;
             // No message is freed because generateBlurImage leaves it alone on failure, as the
             // test above expects.
             return generateBlurImage(bad.data(), int32_t(bad.size()), 2.f, 0.f, length, &message);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Any start value other than 0 would do; it shows that the function wrote the length
        // itself.
        int32_t length = 1234;
        uint8_t *image = c.call(&length);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(length, 0);
        // Freeing null does nothing, so this matters just when a call wrongly returned an image.
        std::free(image);
    }
}

// Margins near the int limits once overflowed the canvas size, passed the
// pixel check and crashed in the row copy.
TEST(ApplyBlurShadow, RefusesMarginsNearTheIntLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    Bytes photo = makePng(60, 40, false);
    // The cancelling rows add up to harmless sizes: left and right give a width of 60, and kMin +
    // 5 + 40 + kMax - 5 gives a height of 39. A check of the sum alone would accept them, so each
    // margin has to be judged too. In the last row the two margins make 2^31, one more than an int
    // holds.
    struct Case {
        const char *name;
        BlurCardArguments arguments;
    } cases[] = {
        {"leftAtTheLimit", {kMax, 10, 10, 10, 4, 4, 2.f}},
        {"allAtTheLimit", {kMax, kMax, kMax, kMax, 4, 4, 2.f}},
        {"cancellingLeftAndRight", {kMax - 100, 10, -(kMax - 100), 10, 4, 4, 2.f}},
        {"cancellingTopAndBottom", {10, kMin + 5, 10, kMax - 5, 4, 4, 2.f}},
        {"negativeAtTheLimit", {kMin, kMin, kMin, kMin, 4, 4, 2.f}},
        {"sumOverflowsAnInt", {kMax / 2 + 1, 10, kMax / 2 + 1, 10, 4, 4, 2.f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineAnswer answer = callBlurShadow(photo, c.arguments);
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
        EXPECT_EQ(answer.message.rfind("applyBlurShadow error, ", 0), 0u) << answer.message;
    }
}

// Extreme corner radii and blurs are not sizes: they are taken as they come,
// without overflow, and a kernel never reaches beyond the image.
TEST(ApplyBlurShadow, TakesExtremeRadiiAndBlurs) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    Bytes photo = makePng(60, 40, false);
    for (BlurCardArguments arguments :
         {BlurCardArguments{10, 10, 10, 10, kMax, kMax, 1e30f}, BlurCardArguments{10, 10, 10, 10, kMin, kMin, -1e30f},
          BlurCardArguments{10, 10, 10, 10, 65536, 10, std::nanf("")},
          BlurCardArguments{-20, -15, -20, -14, 65536, kMax, 65536.f}}) {
        EngineAnswer answer = callBlurShadow(photo, arguments);
        ASSERT_GT(answer.length, 0) << answer.message;
        // The margins still decide the size, and small negative ones crop the photo: the last set
        // gives -20 + 60 - 20 = 20 columns and -15 + 40 - 14 = 11 rows.
        EXPECT_EQ(answer.info().width, arguments.left + 60 + arguments.right);
        EXPECT_EQ(answer.info().height, arguments.top + 40 + arguments.bottom);
    }
}

// A shadow blur of 65536 on a small photo with wide margins once ran for
// minutes: every pixel of the canvas took a tap for every pixel of its row
// and its column (4300 x 4200 with margins of 2000). Now a huge
// blur costs about what a moderate one costs.
TEST(ApplyBlurShadow, HugeShadowBlurIsBoundedByTheImage) {
    Bytes photo = makePng(300, 200, false);
    // Times one whole call, decoding and encoding included, and checks that the answer has the
    // full 700 x 600 canvas, so a quick failure cannot pass for a fast blur. The steady clock is
    // not moved by changes of the system time.
    auto secondsFor = [&](BlurCardArguments arguments) {
        auto started = std::chrono::steady_clock::now();
        EngineAnswer answer = callBlurShadow(photo, arguments);
        EXPECT_GT(answer.length, 0) << answer.message;
        EXPECT_EQ(answer.info().width, 700);
        EXPECT_EQ(answer.info().height, 600);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    double moderate = secondsFor({200, 200, 200, 200, 20, 20, 20.f});
    double huge = secondsFor({200, 200, 200, 200, 65536, 20, 65536.f});
    // The limit is relative to a moderate blur measured on the same machine with the same photo
    // and margins, so the test does not rest on a fixed number of seconds.
    EXPECT_LT(huge, 2 * moderate) << "moderate blur: " << moderate << " s";
}

// Photos with a side shorter than 8 pixels through every export that decodes and resizes.
TEST(TinySidedPhotos, AreFramedBlurredAndComposited) {
    // A side of 1, 3 or 7 pixels shrinks to less than one pixel when it is divided by 8, and a
    // resize must not end up with a side of zero. The long sides make the shapes extreme in both
    // directions.
    for (auto [width, height] : {std::pair{2400, 3}, std::pair{3, 3000}, std::pair{16383, 7}, std::pair{1, 1}}) {
        for (bool png : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (png ? " png" : " jpeg"));
            Bytes photo = png ? makePng(width, height, false) : makeJpeg(width, height);
            EngineAnswer card = callBlurShadow(photo, {20, 10, 20, 30, 8, 10, 12.f});
            ASSERT_GT(card.length, 0) << card.message;
            EXPECT_EQ(card.info().width, width + 40);
            EXPECT_EQ(card.info().height, height + 40);

            EngineAnswer blurred = callGenerateBlur(photo, 4.f);
            ASSERT_GT(blurred.length, 0);
            EXPECT_EQ(blurred.info().width, width);

            // The overlay is 3000 rows high, often far more than the photo. With no canvas size
            // given, the answer must keep the photo's size and cut the overlay off.
            EngineAnswer composite = callComposite(photo, makePng(3, 3000, true), 0, 0, 0, 0, 0, 0);
            ASSERT_GT(composite.length, 0) << composite.message;
            EXPECT_EQ(composite.info().width, width);
            EXPECT_EQ(composite.info().height, height);
        }
    }
}

// Offsets near the int limits once overflowed when negated; an image that
// lies wholly outside the canvas leaves it white.
TEST(CompositeImages, TakesOffsetsNearTheIntLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    Bytes photo = makePng(40, 30, false), overlay = makePng(10, 10, true);
    // The images are placed at the negated offset, and -kMin is 2^31, which an int cannot hold.
    // The positive offset pushes them far to the left and up, the negative ones far to the right
    // and down.
    for (int32_t offset : {kMin, kMin + 1, kMax, -kMax}) {
        SCOPED_TRACE(offset);
        EngineAnswer answer = callComposite(photo, overlay, 50, 40, offset, offset, offset, offset);
        ASSERT_GT(answer.length, 0) << answer.message;
        EXPECT_EQ(answer.info().width, 50);
        // Pixel (20, 20) would be covered by the photo if it lay at the origin, so an offset that
        // was dropped or wrapped to 0 would show here.
        expectNear(pixelAt(answer.image.get(), size_t(answer.length), 20, 20), kWhite, 0);
    }
}

// Fully transparent stretches of an overlay leave the canvas as it is, so
// blending only where the overlay shows must give the bytes of blending it all.
TEST(CompositeImages, AnOverlayWithTransparentGapsBlendsAsAWholeOverlayWould) {
    using vips::VImage;
    // One filled stripe of the overlay: its first column, its width, and its colour with alpha.
    // What no stripe covers stays fully transparent.
    struct Blob {
        int x, width;
        std::vector<double> rgba;
    };
    struct Case {
        const char *name;
        int width;
        std::vector<Blob> blobs;
    };
    std::vector<Blob> manyThinOnes;  // more separate ranges than are blended one by one
    // Gives 20 stripes, one pixel wide, at columns 0, 70 and so on up to 1330.
    for (int x = 0; x < 1400; x += 70) manyThinOnes.push_back({x, 1, {40, 40, 200, 90}});
    const Case cases[] = {
        {"a few blobs, one in the last column",
         380,
         {{5, 15, {200, 30, 30, 40}},
          {150, 10, {20, 160, 60, 128}},
          {300, 70, {10, 10, 10, 255}},
          {379, 1, {0, 0, 250, 7}}}},
        {"many thin stripes", 1400, manyThinOnes},
    };
    // Encodes an image to PNG and copies the bytes before the blob that owns them is released. PNG
    // keeps the pixels exactly, which the comparison without tolerance below depends on.
    auto png = [](const VImage &image) {
        VipsBlob *blob = nullptr;
        image.pngsave_buffer(VImage::option()->set("buffer", &blob));
        std::size_t length = 0;
        auto *data = static_cast<const std::uint8_t *>(vips_blob_get(blob, &length));
        Bytes bytes(data, data + length);
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    };
    // Adding 90 turns the pixels into floating point, so they are cast back to 8 bits for an
    // ordinary grey RGB picture.
    VImage target = (VImage::black(60, 40, VImage::option()->set("bands", 3)) + 90).cast(VIPS_FORMAT_UCHAR);
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const int canvasWidth = item.width + 20;
        // draw_rect changes an image in place, so the overlay is first rendered into memory of its
        // own.
        VImage overlay = VImage::black(item.width, 60, VImage::option()->set("bands", 4)).copy_memory();
        for (const Blob &blob : item.blobs) {
            // The stripes fill rows 10 to 49 of 60, so the overlay has empty rows above and below
            // them as well as empty columns between them.
            overlay.draw_rect(blob.rgba, blob.x, 10, blob.width, 40, VImage::option()->set("fill", true));
        }
        overlay =
            overlay.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // The offsets of -10 and -120 put the overlay at (10, 120). The target is 40 rows high at
        // the origin, so the stripes are blended over the white part of the canvas.
        EngineAnswer answer = callComposite(png(target), png(overlay), canvasWidth, 200, 0, 0, -10, -120);
        ASSERT_GT(answer.length, 0) << answer.message;

        // The reference is built with libvips alone: the target is extended with white to the
        // canvas and the whole overlay is blended in one step at the same place.
        VImage expected = target
                              .embed(0, 0, canvasWidth, 200,
                                     VImage::option()
                                         ->set("extend", VIPS_EXTEND_BACKGROUND)
                                         ->set("background", std::vector<double>{255, 255, 255}))
                              .composite2(overlay, VIPS_BLEND_MODE_OVER, VImage::option()->set("x", 10)->set("y", 120))
                              .extract_band(0, VImage::option()->set("n", 3))
                              .cast(VIPS_FORMAT_UCHAR);
        VImage actual = VImage::new_from_buffer(answer.image.get(), std::size_t(answer.length), "");
        ASSERT_EQ(actual.width(), canvasWidth);
        ASSERT_EQ(actual.height(), 200);
        // The largest difference over all pixels and colour bands must be zero. libvips subtracts
        // into a signed format, so negative differences survive until abs is taken.
        EXPECT_EQ((actual.extract_band(0, VImage::option()->set("n", 3)) - expected).abs().max(), 0.0);
    }
}

}  // namespace
