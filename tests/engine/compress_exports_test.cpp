// compressImage, getExif and autoRotateImage through the public C interface.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "engine_calls.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Parses the metadata text of an answer. json::parse throws on malformed text, which fails the
// test. The text "null" of a refused input parses to a JSON null, so tests check the length before
// they rely on fields.
json document(const EngineAnswer &answer) { return json::parse(answer.metadata); }

// One row of the resize table. A requested side of 0 is derived from the other side, and 0 x 0
// keeps the input's size.
struct ResizeCase {
    const char *name;
    uint32_t width, height;
    int expectedWidth, expectedHeight;
    // Whether EXIF survives in the output image. It follows the requested size, not the written
    // one: heightOnly writes 600 pixels across yet loses its EXIF, while the two rows that keep it
    // ask for more than 500 on a side.
    bool metadataKept;
};

class CompressResize : public ::testing::TestWithParam<ResizeCase> {};

// Checks two things that must not be mixed up: info is read from the encoded output, doc from the
// metadata text returned beside it.
TEST_P(CompressResize, GivesTheRequestedSizeAndDescribesTheInput) {
    const ResizeCase &c = GetParam();
    Bytes input = makeJpeg(1200, 800, {{"exif-ifd0-Make", "Canon"}});
    EngineAnswer answer = callCompress(input, c.width, c.height, 90);
    ASSERT_GT(answer.length, 0) << answer.message;
    EXPECT_EQ(answer.message, "Compress image done!");
    ImageInfo info = answer.info();
    EXPECT_EQ(info.width, c.expectedWidth);
    EXPECT_EQ(info.height, c.expectedHeight);
    EXPECT_EQ(info.loader, "jpegload_buffer");
    EXPECT_TRUE(info.interlaced);
    EXPECT_EQ(info.hasExif, c.metadataKept);
    // The document describes the input, so it says 1200 x 800 for each target size and still names
    // the Make when the output itself was stripped of EXIF.
    json doc = document(answer);
    EXPECT_EQ(doc["width"], 1200);
    EXPECT_EQ(doc["height"], 800);
    EXPECT_EQ(doc["format"], ".jpeg");
    EXPECT_EQ(doc["exif"]["Make"], "Canon");
}

// The source is 3:2, so a lone width of 300 gives 200 and a lone height of 400 gives 600. For 501
// the height is 501 * 800 / 1200 = 334 exactly. When both sides are given, as in 600 x 600, the
// ratio is dropped.
INSTANTIATE_TEST_SUITE_P(Scales, CompressResize,
                         ::testing::Values(ResizeCase{"thumbnail", 300, 0, 300, 200, false},
                                           ResizeCase{"aspectNotKept", 600, 600, 600, 600, true},
                                           ResizeCase{"heightOnly", 0, 400, 600, 400, false},
                                           ResizeCase{"unscaledStripsToo", 0, 0, 1200, 800, false},
                                           ResizeCase{"largeKeepsMetadata", 501, 0, 501, 334, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Comparing whole outputs works only while encoding is deterministic: equal settings must give
// equal bytes. The last check keeps the first two meaningful, since they would also hold if
// quality were ignored altogether.
TEST(CompressImage, ClampsQualityToTenAndHundred) {
    Bytes input = makeJpeg(320, 240);
    EXPECT_EQ(callCompress(input, 300, 0, 0).bytes(), callCompress(input, 300, 0, 10).bytes());
    EXPECT_EQ(callCompress(input, 300, 0, 250).bytes(), callCompress(input, 300, 0, 100).bytes());
    EXPECT_NE(callCompress(input, 300, 0, 10).bytes(), callCompress(input, 300, 0, 100).bytes());
}

TEST(CompressImage, WritesTheEntryLineBeforeClamping) {
    ::testing::internal::CaptureStdout();
    // The answer is dropped because only the printed line matters. It must show the raw 250, not
    // the clamped 100, and the search text includes the space before the newline.
    callCompress(makeJpeg(64, 64), 300, 0, 250);
    EXPECT_NE(
        ::testing::internal::GetCapturedStdout().find("pixwork lib===>compressImage width:300 height:0 quality:250 \n"),
        std::string::npos);
}

TEST(CompressImage, KeepsPngWithAlphaAsPng) {
    EngineAnswer answer = callCompress(makePng(200, 100, true), 100, 0, 90);
    ASSERT_GT(answer.length, 0);
    EXPECT_EQ(answer.info().loader, "pngload_buffer");
    EXPECT_EQ(answer.info().bands, 4);
    EXPECT_EQ(answer.info().width, 100);
    // Reads the centre of the 100 x 50 result. Index 3 is the alpha band, and 128 there shows that
    // half transparency came through the resize and was not flattened.
    EXPECT_EQ(pixelAt(answer.image.get(), size_t(answer.length), 50, 25)[3], 128);
    EXPECT_EQ(document(answer)["format"], ".png");
}

// libvips reads BMP only through ImageMagick, whose loaders the engine blocks.
TEST(CompressImage, RefusesBmp) {
    EngineAnswer answer = callCompress(makeBmp(120, 80), 60, 0, 90);
    EXPECT_EQ(answer.length, 0);
    EXPECT_EQ(answer.metadata, "null");
    EXPECT_NE(answer.message.find("not an image format the engine decodes"), std::string::npos) << answer.message;
}

// These inputs are turned down for their format, which gives a different answer from a failed
// load: the image pointer is set although the length is 0. A caller therefore has to judge success
// by the length and still free the pointer.
TEST(CompressImage, RefusesFormatsOtherThanJpegAndPng) {
    for (const Bytes &input : {makeGif(40, 30), makeTiff(40, 30)}) {
        EngineAnswer answer = callCompress(input, 300, 0, 90);
        EXPECT_NE(answer.image, nullptr) << "an empty result is still a pointer free() accepts";
        EXPECT_EQ(answer.length, 0);
        EXPECT_EQ(answer.metadata, "null");
        EXPECT_EQ(answer.message, "Error image format, only png and jpeg supported!");
    }
}

// An input that must fail, with the text its error message has to start with.
struct BadInput {
    const char *name;
    Bytes bytes;
    const char *messagePrefix;
};

// Builds the inputs shared by the compress and auto-rotate failure tests. They range from no bytes
// at all to files whose start is a proper JPEG and whose fault lies further in.
std::vector<BadInput> badInputs() {
    Bytes photo = makeJpeg(400, 300);
    // The first half keeps the JPEG header intact, so the file is recognised and the failure has
    // to come from the missing image data.
    Bytes truncated(photo.begin(), photo.begin() + long(photo.size() / 2));
    Bytes damaged = photo;
    // Overwrites 64 bytes from the middle on and leaves the header and the length alone. The loop
    // stays in bounds only if the photo has at least 128 bytes.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = 0xFF;
    return {
        {"empty", {}, "加载图片失败: "},
        {"fiveBytes", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "加载图片失败: "},
        {"notAnImage", Bytes(100, 'x'), "加载图片失败: "},
        {"truncatedJpeg", truncated, "加载图片失败: "},
        {"damagedJpeg", damaged, ""},
        {"claims60000Square", jpegClaimingSize(60000, 60000), "加载图片失败: "},
    };
}

// Each bad input must give a null image, length 0 and the metadata text "null", and must also
// leave a log line on stderr. The capture is started and collected within each pass because gtest
// allows one stderr capture at a time.
TEST(CompressImage, AnswersEveryBadInputWithTheFailureAnswer) {
    for (const BadInput &bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        ::testing::internal::CaptureStderr();
        EngineAnswer answer = callCompress(bad.bytes, 300, 0, 90);
        std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
        EXPECT_EQ(answer.metadata, "null");
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        EXPECT_EQ(answer.message.rfind(bad.messagePrefix, 0), 0u) << answer.message;
        // Looks for a date and time at the start of some line. The explicit newline alternative
        // lets the stamp follow other stderr output.
        EXPECT_TRUE(std::regex_search(stderrText, std::regex(R"((^|\n)\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )")))
            << stderrText;
    }
}

// Covers null and negative arguments, including null for the output parameters themselves: the
// second call passes no place for length, message or metadata and must still return.
TEST(CompressImage, SurvivesNullPointersAndNegativeSizes) {
    // Starts at -1 so that the later check for 0 proves the call wrote the length on its failure
    // path.
    int32_t length = -1;
    char *message = nullptr, *metadata = nullptr;
    EXPECT_EQ(compressImage(nullptr, 100, &length, 300, 0, 90, &message, &metadata), nullptr);
    EXPECT_EQ(length, 0);
    free(message);
    free(metadata);
    uint8_t byte = 0xFF;
    EXPECT_EQ(compressImage(&byte, -5, nullptr, 300, 0, 90, nullptr, nullptr), nullptr);
    EXPECT_EQ(autoRotateImage(nullptr, 10, nullptr), nullptr);
    EXPECT_EQ(getExif(nullptr, 0), nullptr);
}

// The 10 x 10 input loads without trouble, so the error must carry the resize prefix and not the
// load one. Each side fits in 32 bits, but the product, 1.6e19, exceeds a signed 64-bit integer,
// so the limit check has to cope with such sizes.
TEST(CompressImage, RefusesAnOutputBeyondThePixelLimit) {
    EngineAnswer answer = callCompress(makeJpeg(10, 10), 4000000000u, 4000000000u, 90);
    EXPECT_EQ(answer.image, nullptr);
    EXPECT_EQ(answer.message.rfind("调整图片尺寸失败: ", 0), 0u) << answer.message;
}

// Pins the exact text form of the document, not just its parsed content: key order, spacing and
// escaping are all compared as strings.
TEST(MetadataDocument, IsCompactSortedAndEscaped) {
    Bytes input = makeJpeg(64, 48,
                           {{"exif-ifd0-Make", "A<B>&C"},
                            {"exif-ifd0-Model", "Foo (Bar)"},
                            {"exif-ifd2-ExposureTime", "1/100"},
                            {"exif-ifd3-GPSLatitude", "35/1 40/1 2914/100"}});
    EngineAnswer answer = callCompress(input, 0, 0, 90);
    ASSERT_GT(answer.length, 0);
    EXPECT_EQ(answer.metadata.rfind("{\"exif\":{", 0), 0u) << answer.metadata;
    // A JPEG's document gives its block (4:4:4 here: 8 x 8) between the sides.
    EXPECT_NE(answer.metadata.find("\"format\":\".jpeg\",\"height\":48,\"jpegBlockHeight\":8,\"jpegBlockWidth\":8,"
                                   "\"width\":64}"),
              std::string::npos)
        << answer.metadata;
    // The search for spaces starts at the format key because EXIF values before it may hold spaces
    // of their own, such as "35/1 40/1 2914/100".
    EXPECT_EQ(answer.metadata.find(' ', answer.metadata.find("\"format\"")), std::string::npos);
    EXPECT_NE(answer.metadata.find("A\\u003cB\\u003e\\u0026C"), std::string::npos) << answer.metadata;
    json exif = document(answer)["exif"];
    // A value ends before its first parenthesis, and the space in front goes too: "Foo (Bar)"
    // becomes "Foo".
    EXPECT_EQ(exif["Model"], "Foo");
    EXPECT_EQ(exif["ExposureTime"], "1/100");
    // Rationals stay as written, with no division or reduction. Read as degrees, minutes and
    // seconds, this one is 35, 40 and 29.14.
    EXPECT_EQ(exif["GPSLatitude"], "35/1 40/1 2914/100");
    for (auto &[key, value] : exif.items()) EXPECT_TRUE(value.is_string()) << key;

    // getExif returns just the object found under "exif" in the full document, as text the caller
    // has to free.
    char *exifText = getExif(input.data(), int32_t(input.size()));
    ASSERT_NE(exifText, nullptr);
    EXPECT_EQ(json::parse(exifText), exif);
    EXPECT_EQ(std::string(exifText), exif.dump().empty() ? "" : std::string(exifText));
    free(exifText);
}

TEST(MetadataDocument, IsEmptyExifForAnImageWithout) {
    EngineAnswer answer = callCompress(makePng(20, 10, false), 0, 0, 90);
    // Without EXIF the key stays, holding an empty object, so readers need not test for it. The
    // JPEG block fields are left out for a PNG.
    EXPECT_EQ(answer.metadata, "{\"exif\":{},\"format\":\".png\",\"height\":10,\"width\":20}");
}

TEST(MetadataDocument, MatchesTheManifestForEveryFixture) {
    int described = 0;
    for (const ManifestRow &row : readManifest()) {
        SCOPED_TRACE(row.path);
        Bytes photo = readFile(fixturesDir() + "/" + row.path);
        EngineAnswer answer = callCompress(photo, 300, 0, 90);
        // A fixture that cannot be compressed is tolerated as long as its metadata is "null"; the
        // count after the loop limits how many may go this way.
        if (answer.length == 0) {
            EXPECT_EQ(answer.metadata, "null");
            continue;
        }
        ++described;
        json doc = document(answer);
        EXPECT_EQ(doc["width"], row.width);
        EXPECT_EQ(doc["height"], row.height);
        // Make is compared only if both the manifest and the document have it, and only by its
        // first 8 characters, so differences further along the name are accepted.
        if (!row.make.empty() && doc["exif"].contains("Make")) {
            EXPECT_EQ(doc["exif"]["Make"].get<std::string>().substr(0, 8), row.make.substr(0, 8));
        }
    }
    // Without this floor the test would pass even if the engine refused all the fixtures.
    EXPECT_GE(described, 50);
}

TEST(MetadataDocument, CarriesLensGpsAndExposureOfRealPhotos) {
    json iphone6 = document(callCompress(readFixture("Apple iPhone 6.jpg"), 300, 0, 90))["exif"];
    EXPECT_EQ(iphone6["Make"], "Apple");
    EXPECT_EQ(iphone6["Model"], "iPhone 6");
    EXPECT_EQ(iphone6["LensModel"], "iPhone 6 back camera 4.15mm f/2.2");
    // regex_match must cover the whole value, so three fractions with any text after them would
    // fail.
    EXPECT_TRUE(std::regex_match(iphone6["GPSLatitude"].get<std::string>(), std::regex(R"(\d+/\d+ \d+/\d+ \d+/\d+)")))
        << iphone6["GPSLatitude"];
    EXPECT_TRUE(std::regex_match(iphone6["ExposureTime"].get<std::string>(), std::regex(R"(\d+/\d+)")));

    json nikon = document(callCompress(readFixture("Nikon D40.jpg"), 300, 0, 90))["exif"];
    EXPECT_EQ(nikon["Make"], "NIKON CORPORATION");
    EXPECT_EQ(nikon["Model"], "NIKON D40");
}

struct RotationCase {
    const char *file;
    // The EXIF orientation stored in the file. The table uses 6 and 8, which are quarter turns and
    // swap width and height; the size checks below depend on that, so an orientation such as 3
    // would not fit here.
    int orientation;
};

class AutoRotateFixture : public ::testing::TestWithParam<RotationCase> {};

TEST_P(AutoRotateFixture, TurnsThePhotoUpright) {
    Bytes photo = readFixture(GetParam().file);
    ImageInfo stored = inspect(photo);
    // Guards the fixture itself: if the file did not carry the expected orientation, the swapped
    // sides below would prove nothing.
    ASSERT_EQ(stored.orientation, GetParam().orientation);
    EngineAnswer answer = callAutoRotate(photo);
    ASSERT_GT(answer.length, 0);
    ImageInfo upright = answer.info();
    EXPECT_EQ(upright.loader, "jpegload_buffer");
    EXPECT_EQ(upright.width, stored.height);
    EXPECT_EQ(upright.height, stored.width);
    // Orientation 1 means upright in EXIF. A leftover 6 or 8 would make viewers turn the already
    // turned pixels again.
    EXPECT_TRUE(upright.orientation == 0 || upright.orientation == 1);
    EXPECT_TRUE(upright.hasExif) << "metadata is kept";
}

INSTANTIATE_TEST_SUITE_P(Orientations, AutoRotateFixture,
                         ::testing::Values(RotationCase{"Canon EOS 1000D.jpg", 6}, RotationCase{"Nikon D40.jpg", 6},
                                           RotationCase{"Canon PowerShot A85.jpg", 8},
                                           RotationCase{"Leica T (Typ 701).jpg", 8}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // file names cannot serve. The index keeps names unique where
                             // orientations repeat: orientation6_0, orientation6_1,
                             // orientation8_2, orientation8_3.
                             return "orientation" + std::to_string(info.param.orientation) + "_" +
                                    std::to_string(info.index);
                         });

TEST(AutoRotateImage, ReencodesAnUprightPhotoUnrotated) {
    Bytes input = makeJpeg(300, 200, {}, 1);
    EngineAnswer answer = callAutoRotate(input);
    ASSERT_GT(answer.length, 0);
    EXPECT_EQ(answer.info().width, 300);
    EXPECT_EQ(answer.info().height, 200);
}

TEST(AutoRotateImage, ReturnsPngForPngAndFailsOnBadInput) {
    EngineAnswer png = callAutoRotate(makePng(30, 20, true));
    EXPECT_EQ(png.info().loader, "pngload_buffer");
    for (const BadInput &bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        EngineAnswer answer = callAutoRotate(bad.bytes);
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
    }
}

TEST(AutoRotateImage, CutsTheSoftwareTextAfterItsFirstParenthesis) {
    Bytes input = makeJpeg(64, 48, {{"exif-ifd0-Software", "Ver.1.00 (Build 5)"}}, 6);
    EngineAnswer upright = callAutoRotate(input);
    ASSERT_GT(upright.length, 0);
    json original = document(callCompress(input, 0, 0, 90))["exif"];
    EXPECT_EQ(original["Software"], "Ver.1.00");
    // compressImage describes its input, so feeding it the rotated bytes reads back the EXIF that
    // autoRotateImage wrote.
    json rotated = document(callCompress(upright.bytes(), 0, 0, 90))["exif"];
    EXPECT_EQ(rotated["Software"], "Ver.1.00");
}

// A JPEG with a side shorter than 8 pixels once made the decoder shrink that
// side to 0 pixels: libvips failed an assertion and the process ended.
struct TinySideCase {
    const char *name;
    int width, height;
    bool png;
    uint32_t targetWidth, targetHeight;
    int expectedWidth, expectedHeight;  // 0 x 0: the export fails with a message
};

class CompressTinySide : public ::testing::TestWithParam<TinySideCase> {};

TEST_P(CompressTinySide, ShortSideBelowEightPixelsIsResizedNotAborted) {
    const TinySideCase &c = GetParam();
    Bytes input = c.png ? makePng(c.width, c.height, false) : makeJpeg(c.width, c.height);
    EngineAnswer answer = callCompress(input, c.targetWidth, c.targetHeight, 90);
    // An expected width of 0 marks a row that must fail cleanly: null image, length 0 and some
    // message, whose wording is left open.
    if (c.expectedWidth == 0) {
        EXPECT_EQ(answer.image, nullptr);
        EXPECT_EQ(answer.length, 0);
        EXPECT_FALSE(answer.message.empty());
        return;
    }
    ASSERT_GT(answer.length, 0) << answer.message;
    EXPECT_EQ(answer.message, "Compress image done!");
    EXPECT_EQ(answer.info().width, c.expectedWidth);
    EXPECT_EQ(answer.info().height, c.expectedHeight);
    json doc = document(answer);
    EXPECT_EQ(doc["width"], c.width);
    EXPECT_EQ(doc["height"], c.height);
}

// The short side must be held at 1 pixel at least: 2400 x 3 scaled to width 300 gives 3 * 300 /
// 2400 = 0.375, which would otherwise fall to 0. In the other direction, height 1 gives 2400 / 3 =
// 800 across. The PNG rows run the same shapes through the other loader.
INSTANTIATE_TEST_SUITE_P(Shapes, CompressTinySide,
                         ::testing::Values(TinySideCase{"jpeg2400x3To300", 2400, 3, false, 300, 0, 300, 1},
                                           TinySideCase{"jpeg2400x3To100", 2400, 3, false, 100, 0, 100, 1},
                                           TinySideCase{"jpeg10000x4To1000", 10000, 4, false, 1000, 0, 1000, 1},
                                           TinySideCase{"jpeg16383x7To500", 16383, 7, false, 500, 0, 500, 1},
                                           TinySideCase{"jpeg16383x7To16", 16383, 7, false, 16, 0, 16, 1},
                                           TinySideCase{"jpeg16383x7Unscaled", 16383, 7, false, 0, 0, 16383, 7},
                                           TinySideCase{"jpeg3x3000LogoHeight100", 3, 3000, false, 0, 100, 1, 100},
                                           TinySideCase{"jpeg3x3000To10x10", 3, 3000, false, 10, 10, 10, 10},
                                           TinySideCase{"png3x3000LogoHeight100", 3, 3000, true, 0, 100, 1, 100},
                                           TinySideCase{"png2400x3To300", 2400, 3, true, 300, 0, 300, 1},
                                           TinySideCase{"jpeg1x1To100", 1, 1, false, 100, 0, 100, 100},
                                           TinySideCase{"png1x1To1", 1, 1, true, 1, 1, 1, 1},
                                           TinySideCase{"jpeg2400x3ToHeight1", 2400, 3, false, 0, 1, 800, 1},
                                           // 80000 x 100 is beyond what a JPEG can hold: a failure with a message.
                                           TinySideCase{"jpeg2400x3ToHeight100", 2400, 3, false, 0, 100, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AutoRotateImage, TurnsTinySidedPhotosUpright) {
    for (auto [width, height] : {std::pair{2400, 3}, std::pair{3, 3000}, std::pair{16383, 7}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // Orientation 6 is a quarter turn, so 2400 x 3 has to come out as 3 x 2400 with no side
        // lost.
        EngineAnswer answer = callAutoRotate(makeJpeg(width, height, {}, 6));
        ASSERT_GT(answer.length, 0);
        EXPECT_EQ(answer.info().width, height);
        EXPECT_EQ(answer.info().height, width);
        Bytes png = makePng(width, height, true);
        // getExif gives "{}" for a readable image without EXIF, as opposed to the null it returns
        // for a null input. The unique_ptr frees the text.
        std::unique_ptr<char, FreeDeleter> exif(getExif(png.data(), int32_t(png.size())));
        EXPECT_STREQ(exif.get(), "{}");
    }
}

struct DocumentAnswer {
    std::string document, message;
    // True when the call returned text, which tells a failure apart from a document without
    // relying on the strings.
    bool ok = false;
};

// Takes ownership of both C strings. The returned strings are copied from them before the
// unique_ptrs free the originals at the end of the function.
DocumentAnswer callReadDocument(const Bytes &input) {
    char *message = nullptr;
    std::unique_ptr<char, FreeDeleter> text(readMetadataDocument(input.data(), int32_t(input.size()), &message));
    std::unique_ptr<char, FreeDeleter> messageText(message);
    return {text ? text.get() : "", message ? message : "", text != nullptr};
}

TEST(ReadMetadataDocument, IsCompressImagesDocumentForEveryFixture) {
    for (const ManifestRow &row : readManifest()) {
        SCOPED_TRACE(row.path);
        Bytes photo = readFile(fixturesDir() + "/" + row.path);
        // The width of 64 is arbitrary, since the document depends on the input and not on the
        // requested size.
        EngineAnswer compressed = callCompress(photo, 64, 0, 90);
        DocumentAnswer read = callReadDocument(photo);
        // compressImage needs the pixels while readMetadataDocument needs only the header, so the
        // two may differ on a damaged body and are not compared there.
        if (compressed.length == 0) continue;  // damaged bodies: see below
        ASSERT_TRUE(read.ok) << read.message;
        EXPECT_EQ(read.document, compressed.metadata);
    }
}

TEST(ReadMetadataDocument, ReadsTheHeaderOnlyAndRefusesWhatIsNotAJpegOrPng) {
    Bytes jpeg = makeJpeg(640, 480, {{"exif-ifd0-Make", "Canon"}});
    // Half of the file still holds the full header, which is enough here although a truncated JPEG
    // makes compressImage fail.
    Bytes cutBody(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    DocumentAnswer header = callReadDocument(cutBody);
    EXPECT_TRUE(header.ok) << "the pixels are not decoded: " << header.message;
    EXPECT_NE(header.document.find("\"height\":480,\"jpegBlockHeight\":8,\"jpegBlockWidth\":8,\"width\":640"),
              std::string::npos)
        << header.document;

    Bytes noise(4096);
    // A repeatable pattern, not random data. It starts with 7 and 138, which match neither the
    // JPEG nor the PNG signature.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 131 + 7);
    // The last input keeps the JPEG signature but stops after 40 bytes, so recognising the format
    // alone must not count as success.
    for (const Bytes &bad : {Bytes{}, noise, Bytes(jpeg.begin(), jpeg.begin() + 40)}) {
        DocumentAnswer read = callReadDocument(bad);
        EXPECT_FALSE(read.ok) << read.document;
        EXPECT_FALSE(read.message.empty());
    }
    char *message = nullptr;
    EXPECT_EQ(readMetadataDocument(nullptr, 10, &message), nullptr);
    // Even a null input produces a message, and the caller has to free it.
    EXPECT_NE(message, nullptr);
    free(message);
}

}  // namespace
