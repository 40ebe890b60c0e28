// compositeImages, applyBlurShadow and generateBlurImage through the public C interface.

#include <gtest/gtest.h>

#include "engine_calls.h"

using namespace testing_support;

namespace {

void expectNear(const std::vector<int> &actual, const std::vector<int> &expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

const std::vector<int> kWhite{255, 255, 255, 255};

TEST(CompositeImages, UsesTheFirstImageSizeWhenNoCanvasWidthIsGiven) {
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
    EXPECT_EQ(gif.message, "pixwork lib===>newImg doneunsupported target image type");
}

TEST(CompositeImages, FailsWithAMessageOnBadInput) {
    Bytes good = makeJpeg(64, 64);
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
        EXPECT_EQ(answer.length, -1) << "outLength is written only on success";
        EXPECT_EQ(answer.message.rfind("pixwork lib===>newImg done", 0), 0u) << answer.message;
        EXPECT_GT(answer.message.size(), std::string("pixwork lib===>newImg done").size());
    }
}

TEST(ApplyBlurShadow, WorksAtFullSizeForSmallPhotos) {
    Bytes photo = makePng(700, 500, false);
    EngineAnswer answer = callBlurShadow(photo, {40, 30, 40, 60, 20, 50, 30.f});
    ASSERT_GT(answer.length, 0) << answer.message;
    ImageInfo info = answer.info();
    EXPECT_EQ(info.width, 780);
    EXPECT_EQ(info.height, 590);
    EXPECT_EQ(info.loader, "jpegload_buffer");
    const uint8_t *data = answer.image.get();
    // Inside the photo: its own pixels (JPEG at quality 95 stays close).
    expectNear(pixelAt(data, size_t(answer.length), 40 + 350, 30 + 250), pixelAt(photo.data(), photo.size(), 350, 250), 6);
    expectNear(pixelAt(data, size_t(answer.length), 40 + 60, 30 + 60), pixelAt(photo.data(), photo.size(), 60, 60), 6);
    // Outside a rounded corner: the shadow under the photo, not the photo.
    std::vector<int> corner = pixelAt(data, size_t(answer.length), 40, 30);
    std::vector<int> photoCorner = pixelAt(photo.data(), photo.size(), 0, 0);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 200);
    EXPECT_NE(corner, photoCorner);
}

TEST(ApplyBlurShadow, StretchesTheReducedLayerToTheFullCanvas) {
    Bytes photo = makeJpeg(1200, 800);
    EngineAnswer answer = callBlurShadow(photo, {96, 54, 96, 116, 20, 20, 60.f});
    ASSERT_GT(answer.length, 0) << answer.message;
    EXPECT_EQ(answer.info().width, 1392);
    EXPECT_EQ(answer.info().height, 970);
}

TEST(ApplyBlurShadow, WritesItsFiveStepLines) {
    ::testing::internal::CaptureStdout();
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
    for (const Bytes &bad : {Bytes(5, 'x'), jpegClaimingSize(60000, 60000)}) {
        EngineAnswer answer = callBlurShadow(bad, {1, 1, 1, 1, 1, 1, 1.f});
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.message, "applyBlurShadow error, the srcImageData can not be decode to a image, check the "
                                  "source file's format!");
    }
    EngineAnswer hugeMargins = callBlurShadow(makePng(50, 50, false), {100000, 100000, 100000, 100000, 1, 1, 1.f});
    EXPECT_EQ(hugeMargins.image, nullptr);
    EXPECT_EQ(hugeMargins.message.rfind("applyBlurShadow error, ", 0), 0u);
}

TEST(GenerateBlurImage, KeepsTheInputSize) {
    for (auto [width, height] : {std::pair{500, 300}, std::pair{1000, 640}}) {
        Bytes input = makeJpeg(width, height);
        int32_t length = 0;
        char *message = nullptr;
        std::unique_ptr<uint8_t, FreeDeleter> image(generateBlurImage(input.data(), int32_t(input.size()), 4.f, 0.f, &length, &message));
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
        std::unique_ptr<uint8_t, FreeDeleter> image(generateBlurImage(input.data(), int32_t(input.size()), sigma, 7.f, &length, &message));
        free(message);
        return Bytes(image.get(), image.get() + length);
    };
    EXPECT_EQ(blurred(-2.f), blurred(1.f));
    EXPECT_NE(blurred(-2.f), blurred(5.f));
}

TEST(GenerateBlurImage, LeavesOutParametersAloneOnFailure) {
    int32_t length = 1234;
    char sentinel = 0;
    char *message = &sentinel;
    EXPECT_EQ(generateBlurImage(nullptr, 10, 2.f, 0.f, &length, &message), nullptr);
    Bytes bad(20, 'x');
    EXPECT_EQ(generateBlurImage(bad.data(), int32_t(bad.size()), 2.f, 0.f, &length, &message), nullptr);
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(message, &sentinel);
}

}  // namespace
