// convertHeifToJpeg: HEIF photos become upright JPEG with their metadata;
// anything else is refused with the failure answer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine_calls.h"
#include "heif_files.h"

using testing_support::Bytes;

namespace {

// Runs one conversion and gathers its results in an EngineAnswer. The length starts at -1, a value
// the failure test does not accept, so a call that returned without setting the length would be
// noticed there.
EngineAnswer callConvert(const Bytes &input, int32_t quality = 100) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.length = -1;
    // An empty vector goes in as a null pointer with size 0, so the "empty" case below tests the
    // null input as well.
    uint8_t *image = convertHeifToJpeg(input.empty() ? nullptr : input.data(), int32_t(input.size()), quality,
                                       &answer.length, &message);
    answer.image.reset(image);
    takeStrings(answer, message, nullptr);
    return answer;
}

TEST(HeifExportsTest, AHeifPhotoBecomesAJpegWithItsExifAndColourProfile) {
    const Bytes source = testing_support::readFixture("Apple iPhone 4.jpg");
    const testing_support::ImageInfo original = testing_support::inspect(source);
    // The fixture is a real camera photo, so the EXIF and colour profile checked below have to
    // survive two steps: into the HEIF and out again into the JPEG.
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
    // Orientation 3 is a half turn and keeps 64 x 48; 6 and 8 are quarter turns and swap the sides
    // to 48 x 64. Turning a 6 or 8 a second time would bring back 64 x 48 and fail the size check.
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
        // The orientation has to be reset once the pixels are turned, or a viewer that honours
        // EXIF would turn the photo again.
        EXPECT_EQ(answer.info().orientation, 1) << test.orientation;
    }
}

TEST(HeifExportsTest, AnythingButAReadableHeifGetsTheFailureAnswer) {
    const Bytes heif = testing_support::heifFromJpeg(testing_support::makeJpeg(64, 48));
    // The first three inputs are no HEIF at all. The last two begin like a real one but stop
    // early: one keeps the first third of the bytes, the other just 32.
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
        // Zero has to be written by the call itself, since callConvert set the length to -1
        // beforehand.
        EXPECT_EQ(answer.length, 0) << test.name;
        EXPECT_FALSE(answer.message.empty()) << test.name;
    }
}

// A grid that repeats one tile decodes as fast as its tile; a grid too large
// or built of grids is refused before anything is decoded.
TEST(HeifBombs, GridsWithinTheLimitsConvertAndBombsAreRefused) {
    // Tiles are 64 x 64, so 2 x 2 of them fill 128 x 128 exactly. For 12288 x 12288, about 151
    // million pixels, 192 x 192 tiles are needed; the 32 x 32 grid covers just 2048 x 2048 of the
    // size it declares. Both are refused for the limit, whether or not the tiles cover the output.
    const struct {
        const char *name;
        testing_support::Bytes file;
        bool converts;
        const char *reason;
    } cases[] = {
        {"2 x 2 tiles", heif_files::tiledGrid(2, 2, 128, 128), true, ""},
        {"12288 x 12288 of one tile", heif_files::tiledGrid(32, 32, 12288, 12288), false, "exceeds the limit"},
        {"192 x 192 tiles", heif_files::tiledGrid(192, 192, 12288, 12288), false, "exceeds the limit"},
        {"grids nested 3 deep", heif_files::tiledGrid(1, 1, 64, 64, 3), false, "derived images"},
        {"grids nested 5000 deep", heif_files::tiledGrid(1, 1, 64, 64, 5000), false, ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The files were already built when the table was initialised, so the five seconds cover
        // the conversion call alone.
        const auto started = std::chrono::steady_clock::now();
        const EngineAnswer answer = callConvert(test.file);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(answer.image != nullptr, test.converts) << answer.message;
        if (test.converts) {
            EXPECT_EQ(answer.info().width, 128);
            EXPECT_EQ(answer.info().height, 128);
        } else {
            // Searching for an empty reason finds it at position 0, so the 5000-deep case accepts
            // whatever message the refusal carries.
            EXPECT_NE(answer.message.find(test.reason), std::string::npos) << answer.message;
        }
    }
}

struct MetadataAnswer {
    nlohmann::json document;  // null on failure
    std::string message;
};

MetadataAnswer callReadMetadata(const testing_support::Bytes &input) {
    char *message = nullptr;
    char *document = readMetadataDocument(input.data(), int32_t(input.size()), &message);
    MetadataAnswer answer;
    // A null return leaves the document as a null JSON value, which is what the tests check with
    // is_null.
    if (document) answer.document = nlohmann::json::parse(document);
    if (message) answer.message = message;
    // Both strings came from the engine and are released here, after their text was parsed or
    // copied; free does nothing with a null pointer.
    std::free(document);
    std::free(message);
    return answer;
}

// HEIF photos are decoded once per export: their metadata comes from the
// container, as the JPEG convertHeifToJpeg would make describes itself.
TEST(HeifDecodedTwice, TheMetadataDocumentComesFromTheContainerAndMatchesTheConversion) {
    // Orientation 6 is the telling case: the coded image is 64 x 48, but the document has to give
    // the upright 48 x 64, as the converted JPEG does.
    for (int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        const testing_support::Bytes heif = testing_support::heifFromJpeg(
            testing_support::makeJpeg(64, 48, {{"exif-ifd0-Make", "Canon"}}), orientation);
        const MetadataAnswer fromContainer = callReadMetadata(heif);
        ASSERT_FALSE(fromContainer.document.is_null()) << fromContainer.message;
        const EngineAnswer converted = callConvert(heif);
        ASSERT_TRUE(converted.image);
        const MetadataAnswer fromJpeg = callReadMetadata(converted.bytes());
        ASSERT_FALSE(fromJpeg.document.is_null()) << fromJpeg.message;
        // The format is the one field checked against a fixed value: it names the source
        // container, while the sizes are compared with the converted JPEG.
        EXPECT_EQ(fromContainer.document["format"], ".heif");
        EXPECT_EQ(fromContainer.document["width"], fromJpeg.document["width"]);
        EXPECT_EQ(fromContainer.document["height"], fromJpeg.document["height"]);
        EXPECT_EQ(fromContainer.document["width"], orientation == 6 ? 48 : 64);
        EXPECT_EQ(fromContainer.document["exif"]["Make"], "Canon");
        // The default "1" lets a document without an Orientation pass as well; a 6 left over from
        // the source would fail.
        EXPECT_EQ(fromContainer.document["exif"].value("Orientation", "1"), "1");
    }
}

// The coded image is never decoded for the document: a file whose coded data
// is wiped still has its document, and only the conversion fails.
TEST(HeifDecodedTwice, TheMetadataDocumentDecodesNoPixel) {
    testing_support::Bytes heif = testing_support::heifFromJpeg(testing_support::makeJpeg(256, 192));
    const std::string text(heif.begin(), heif.end());
    // The last match is taken because the same four letters could also occur earlier in the file
    // by chance.
    const std::size_t mdat = text.rfind("mdat");
    ASSERT_NE(mdat, std::string::npos);
    // Wiping starts after the four letters of the type, so the box keeps its size and name and the
    // file keeps its length. The boxes before it stay readable, and the width and height come from
    // them.
    std::fill(heif.begin() + std::ptrdiff_t(mdat + 4), heif.end(), std::uint8_t(0));
    // This failure shows that the wipe really hit the coded image; without it the document check
    // below would prove nothing.
    EXPECT_FALSE(callConvert(heif).image);
    const MetadataAnswer answer = callReadMetadata(heif);
    ASSERT_FALSE(answer.document.is_null()) << answer.message;
    EXPECT_EQ(answer.document["width"], 256);
    EXPECT_EQ(answer.document["height"], 192);
}

TEST(HeifDecodedTwice, TheMetadataDocumentRefusesWhatTheConversionRefuses) {
    // The same grid, nested 3 deep, is refused by callConvert above, with the same words in the
    // reason.
    const MetadataAnswer answer = callReadMetadata(heif_files::tiledGrid(1, 1, 64, 64, 3));
    EXPECT_TRUE(answer.document.is_null());
    EXPECT_NE(answer.message.find("derived images"), std::string::npos) << answer.message;
}

}  // namespace
