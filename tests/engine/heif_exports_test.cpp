// convertHeifToJpeg: HEIF photos become upright JPEG with their metadata;
// anything else is refused with the failure answer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine_calls.h"

using testing_support::Bytes;

namespace {

EngineAnswer callConvert(const Bytes &input, int32_t quality = 100) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.length = -1;
    uint8_t *image = convertHeifToJpeg(input.empty() ? nullptr : input.data(), int32_t(input.size()), quality,
                                       &answer.length, &message);
    answer.image.reset(image);
    takeStrings(answer, message, nullptr);
    return answer;
}

TEST(HeifExportsTest, AHeifPhotoBecomesAJpegWithItsExifAndColourProfile) {
    const Bytes source = testing_support::readFixture("Apple iPhone 4.jpg");
    const testing_support::ImageInfo original = testing_support::inspect(source);
    const EngineAnswer answer = callConvert(testing_support::heifFromJpeg(source));
    ASSERT_TRUE(answer.image) << answer.message;
    const testing_support::ImageInfo converted = answer.info();
    EXPECT_EQ(converted.loader, "jpegload_buffer");
    EXPECT_EQ(converted.width, original.width);
    EXPECT_EQ(converted.height, original.height);
    EXPECT_TRUE(converted.hasExif);
    EXPECT_EQ(converted.orientation, 1);
    EXPECT_TRUE(testing_support::hasIccProfile(answer.bytes()));
}

// A file made from a turned JPEG carries its turn only in EXIF: the pixels
// are turned by it once, and the result says it needs no more turning.
TEST(HeifExportsTest, AnExifOrientationWithoutContainerRotationTurnsThePhotoOnce) {
    const struct {
        int orientation;
        int width;
        int height;
    } cases[] = {{1, 64, 48}, {3, 64, 48}, {6, 48, 64}, {8, 48, 64}};
    for (const auto &test : cases) {
        const EngineAnswer answer =
            callConvert(testing_support::heifFromJpeg(testing_support::makeJpeg(64, 48), test.orientation));
        ASSERT_TRUE(answer.image) << test.orientation << ": " << answer.message;
        EXPECT_EQ(answer.info().width, test.width) << test.orientation;
        EXPECT_EQ(answer.info().height, test.height) << test.orientation;
        EXPECT_EQ(answer.info().orientation, 1) << test.orientation;
    }
}

TEST(HeifExportsTest, AnythingButAReadableHeifGetsTheFailureAnswer) {
    const Bytes heif = testing_support::heifFromJpeg(testing_support::makeJpeg(64, 48));
    const struct {
        const char *name;
        Bytes input;
    } cases[] = {
        {"jpeg", testing_support::makeJpeg(16, 16)},
        {"png", testing_support::makePng(16, 16, false)},
        {"empty", {}},
        {"cut heif", Bytes(heif.begin(), heif.begin() + std::ptrdiff_t(heif.size() / 3))},
        {"heif header only", Bytes(heif.begin(), heif.begin() + 32)},
    };
    for (const auto &test : cases) {
        const EngineAnswer answer = callConvert(test.input);
        EXPECT_FALSE(answer.image) << test.name;
        EXPECT_EQ(answer.length, 0) << test.name;
        EXPECT_FALSE(answer.message.empty()) << test.name;
    }
}

}  // namespace
