// The engine decodes only the formats its interface names: JPEG, PNG, GIF and
// TIFF everywhere, HEIF only in convertHeifToJpeg. Every other libvips loader
// is blocked in the whole process, so no other decoder ever sees the bytes.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "engine_calls.h"

using namespace testing_support;

namespace {

// Band 0 of xyz is the column number, so red runs from 0 to 23 * 9 = 207 and fits a byte; green
// and blue are constant. The final copy only tags the three bands as sRGB.
vips::VImage smallGradient() {
    return (vips::VImage::xyz(24, 16)[0] * 9)
        .cast(VIPS_FORMAT_UCHAR)
        .bandjoin_const({80, 160})
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The gradient saved by the libvips saver for the file name's suffix, through a file.
Bytes savedAs(const std::string &suffix) {
    // mkstemp creates the file under the bare name, which reserves it. The saver writes a second
    // file, the same name with the suffix, so both have to be removed.
    char path[] = "/tmp/lumora-loader-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) return {};
    close(descriptor);
    const std::string named = std::string(path) + suffix;
    Bytes bytes;
    try {
        // libvips picks the saver by the suffix and throws when it has none for it. The bytes then
        // stay empty, which the tests take as the sign to skip the format.
        smallGradient().write_to_file(named.c_str());
        bytes = readFile(named);
    } catch (const vips::VError &) {
    }
    std::remove(named.c_str());
    std::remove(path);
    return bytes;
}

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

const char kSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\">"
    "<rect width=\"24\" height=\"16\" fill=\"red\"/></svg>";

const char kPdf[] =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 24 16]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

struct ForeignImage {
    const char *name;
    Bytes bytes;
};

// The SVG and PDF are written out by hand, so they are tested whatever savers this libvips has.
// The name "heif" is more than a label: two tests compare against it to find the one case allowed
// to succeed.
std::vector<ForeignImage> foreignImages() {
    return {
        {"webp", savedAs(".webp")},     {"bmp", makeBmp(24, 16)}, {"pnm", savedAs(".ppm")},
        {"jpeg 2000", savedAs(".jp2")}, {"jxl", savedAs(".jxl")}, {"avif", savedAs(".avif")},
        {"fits", savedAs(".fits")},     {"psd", savedAs(".psd")}, {"miff", savedAs(".miff")},
        {"svg", textBytes(kSvg)},       {"pdf", textBytes(kPdf)}, {"heif", heifFromJpeg(makeJpeg(24, 16))},
    };
}

// Fits the 24 x 16 test images: four rows of band below a photo at (0, 0), with no overlay.
PixworkFrame bottomFrame() {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = 24;
    frame.canvasHeight = 20;
    return frame;
}

// Each export that decodes an image, as "did it decode the bytes".
struct DecodingExport {
    const char *name;
    std::function<bool(const Bytes &)> decodes;
};

// renderFramedPhoto must stay first, since TheNamedFormatsStillDecode picks it by index 0.
// compositeImages is listed twice so that the foreign bytes arrive once as the photo and once as
// the overlay, each time beside a valid partner; a refusal then comes from the foreign bytes.
std::vector<DecodingExport> decodingExports() {
    return {
        {"renderFramedPhoto",
         [](const Bytes &input) {
             const PixworkFrame frame = bottomFrame();
             int32_t length = 0;
             char *message = nullptr;
             EngineAnswer answer;
             // Held by answer so that the image is freed when the lambda returns; the message has
             // no such owner and is freed by hand.
             answer.image.reset(
                 renderFramedPhoto(input.data(), int32_t(input.size()), &frame, nullptr, 0, &length, &message));
             std::free(message);
             return answer.image != nullptr;
         }},
        {"autoRotateImage", [](const Bytes &input) { return callAutoRotate(input).image != nullptr; }},
        {"applyBlurShadow",
         [](const Bytes &input) {
             return callBlurShadow(input, {2, 2, 2, 2, 1, 1, 1.0f}).image != nullptr;
         }},
        {"generateBlurImage", [](const Bytes &input) { return callGenerateBlur(input, 2.0f).image != nullptr; }},
        {"compositeImages (photo)",
         [](const Bytes &input) { return callComposite(input, makePng(4, 4, true), 0, 0, 0, 0).image != nullptr; }},
        {"compositeImages (overlay)",
         [](const Bytes &input) { return callComposite(makeJpeg(24, 16), input, 0, 0, 0, 0).image != nullptr; }},
        {"compressImage", [](const Bytes &input) { return callCompress(input, 12, 0, 90).length > 0; }},
        {"getExif",
         [](const Bytes &input) {
             char *exif = getExif(input.data(), int32_t(input.size()));
             std::free(exif);
             return exif != nullptr;
         }},
        {"readMetadataDocument",
         [](const Bytes &input) {
             char *message = nullptr;
             char *document = readMetadataDocument(input.data(), int32_t(input.size()), &message);
             std::free(message);
             std::free(document);
             return document != nullptr;
         }},
    };
}

TEST(EngineDecodesEveryFormat, NoExportDecodesAFormatOutsideItsInterface) {
    for (const ForeignImage &image : foreignImages()) {
        // Formats whose saver is missing from this libvips cannot be made, and so never reach the engine.
        if (image.bytes.empty()) continue;
        for (const DecodingExport &decoding : decodingExports()) {
            // The document of a HEIF photo comes from its container, decoding nothing.
            const bool readsTheContainer =
                std::string(decoding.name) == "readMetadataDocument" && std::string(image.name) == "heif";
            // An equality rather than a plain EXPECT_FALSE, so it also demands that the HEIF
            // document really is read.
            EXPECT_EQ(decoding.decodes(image.bytes), readsTheContainer) << decoding.name << " with " << image.name;
        }
    }
}

TEST(EngineDecodesEveryFormat, TheNamedFormatsStillDecode) {
    const struct {
        const char *name;
        Bytes bytes;
    } images[] = {{"jpeg", makeJpeg(24, 16)},
                  {"png", makePng(24, 16, true)},
                  {"gif", makeGif(24, 16)},
                  {"tiff", makeTiff(24, 16)}};
    for (const auto &image : images) {
        // Entry 0 is renderFramedPhoto, whose 24 x 20 canvas suits these 24 x 16 images.
        EXPECT_TRUE(decodingExports()[0].decodes(image.bytes)) << image.name;
        EXPECT_TRUE(callAutoRotate(image.bytes).image) << image.name;
    }
}

// Only the HEIF loader (kept for convertHeifToJpeg) may still claim a file
// outside the four formats: AVIF shares its container.
TEST(EngineDecodesEveryFormat, NoOtherLoaderRunsInTheProcess) {
    // The engine has to start libvips before the direct calls below, so that they meet the loaders
    // as the engine leaves them and not as libvips has them by default.
    EXPECT_TRUE(callAutoRotate(makeJpeg(8, 8)).image);  // libvips has started
    for (const ForeignImage &image : foreignImages()) {
        if (image.bytes.empty()) continue;
        // libvips chooses the loader from the bytes themselves; null means that none took them.
        // The error text is cleared at once so that it does not pile up in libvips' buffer and
        // leak into later messages.
        VipsImage *loaded = vips_image_new_from_buffer(image.bytes.data(), image.bytes.size(), "", nullptr);
        vips_error_clear();
        if (!loaded) continue;
        const char *loader = nullptr;
        // The string belongs to the image, so it has to be compared before the unref. If the field
        // were missing, loader would stay null and the comparison would fail.
        vips_image_get_string(loaded, VIPS_META_LOADER, &loader);
        EXPECT_STREQ(loader, "heifload_buffer") << image.name;
        g_object_unref(loaded);
    }
}

TEST(EngineDecodesEveryFormat, ConvertHeifToJpegTakesOnlyHeif) {
    for (const ForeignImage &image : foreignImages()) {
        if (image.bytes.empty()) continue;
        int32_t length = 0;
        char *message = nullptr;
        EngineAnswer answer;
        answer.image.reset(convertHeifToJpeg(image.bytes.data(), int32_t(image.bytes.size()), 90, &length, &message));
        std::free(message);
        // Works both ways: the real HEIF must convert, and every other format must be refused,
        // AVIF included although it shares the container.
        EXPECT_EQ(answer.image != nullptr, std::string(image.name) == "heif") << image.name;
    }
}

TEST(EngineDecodesEveryFormat, ABmpIsNoLongerReportedAsPng) {
    char *message = nullptr;
    const Bytes bmp = makeBmp(24, 16);
    char *document = readMetadataDocument(bmp.data(), int32_t(bmp.size()), &message);
    // The document is streamed only when the check fails, and then it is not null.
    EXPECT_EQ(document, nullptr) << document;
    // A null message becomes an empty string, so a refusal without a reason fails the test instead
    // of building a string from null.
    EXPECT_NE(std::string(message ? message : ""), "");
    std::free(document);
    std::free(message);
}

}  // namespace
