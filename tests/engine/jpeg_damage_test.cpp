// Damaged and merely untidy JPEG data are told apart: damage inside the
// entropy-coded data fails every export that decodes the photo, with the
// decoder's reason; stray bytes between header segments, which cameras leave
// and every common decoder skips, do not.

#include <gtest/gtest.h>

#include <vips/vips8>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine_calls.h"
#include "vips_blob.h"

using namespace testing_support;

namespace {

// A photo-like JPEG whose scan holds plenty of entropy-coded data.
Bytes noisyJpeg(int width, int height) {
    // Noise compresses badly, which keeps the scan long enough to damage in many places. The
    // second band is a mirrored copy, so the bands differ and the picture has colour; the light
    // blur makes it less harsh than raw noise.
    vips::VImage noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 40.0));
    vips::VImage image = vips::VImage::bandjoin({noise, noise.rot180().flip(VIPS_DIRECTION_HORIZONTAL), noise})
                             .gaussblur(1.2)
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    VipsBlob *saved = nullptr;
    image.jpegsave_buffer(vips::VImage::option()->set("Q", 92)->set("buffer", &saved));
    const pixwork::VipsBlobRef blob(saved);
    std::size_t length = 0;
    const auto *data = static_cast<const std::uint8_t *>(vips_blob_get(blob.get(), &length));
    // The bytes are copied out while the blob is still held, so the result does not depend on
    // libvips memory.
    return Bytes(data, data + length);
}

// Gives the position of the marker's 0xFF byte, or the file's size when there is none. The search
// starts at 2, behind the start-of-image marker, and goes byte by byte without reading segment
// lengths, so the first matching pair counts wherever it stands.
std::size_t markerAt(const Bytes &jpeg, std::uint8_t marker) {
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == marker) return at;
    }
    return jpeg.size();
}

// Stray bytes before the first quantisation table, as some cameras write.
Bytes withStrayBytesBeforeTheTables(Bytes jpeg, std::size_t count) {
    // The zeros go in front of the marker, between two segments, so no segment's content or stated
    // length changes.
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(markerAt(jpeg, 0xDB)), count, 0x00);
    return jpeg;
}

// 40 bytes of the scan's middle third flipped, none of them into a marker.
Bytes withFlippedScanBytes(Bytes jpeg) {
    // The length counts from the start-of-scan marker to the end of the file. With 60000 bytes the
    // flips begin 20000 in and follow every 500, the last at 39500, well away from the scan header
    // and the end-of-image marker.
    const std::size_t scan = markerAt(jpeg, 0xDA), length = jpeg.size() - scan;
    for (int flip = 0; flip < 40; ++flip) {
        std::size_t at = scan + length / 3 + std::size_t(flip) * (length / 3 / 40);
        if (jpeg[at] == 0xFF || jpeg[at - 1] == 0xFF) ++at;
        // The XOR changes the byte whatever its value. The one result to avoid is 0xFF, which 0xA5
        // would give, as it would start a marker; 0x7F is written in its place.
        jpeg[at] ^= 0x5A;
        if (jpeg[at] == 0xFF) jpeg[at] = 0x7F;
    }
    return jpeg;
}

// One way of making the engine decode a photo, reduced to a text, so that tests can run the same
// checks over very different calls.
struct DecodingExport {
    const char *name;
    std::function<std::string(const Bytes &)> failure;  // empty when the photo was decoded
};

// A failure without a message becomes "failed", because an empty text means success to the
// callers.
std::string messageOr(bool decoded, const std::string &message) {
    return decoded ? std::string() : (message.empty() ? std::string("failed") : message);
}

// renderFramedPhoto's answer for the photo in frame: empty when it rendered.
std::string renderedOrWhy(const Bytes &photo, const PixworkFrame &frame) {
    int32_t length = 0;
    char *message = nullptr;
    EngineAnswer answer;
    answer.image.reset(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame, nullptr, 0, &length, &message));
    takeStrings(answer, message, nullptr);
    return messageOr(answer.image != nullptr, answer.message);
}

// The size given should be that of the photo the exports will run on, as the frames are derived
// from it. The lambdas copy both numbers, since they are called after this function has returned.
std::vector<DecodingExport> decodingExports(int width, int height) {
    return {
        {"renderFramedPhoto",
         [=](const Bytes &photo) {
             // For a 400 x 300 photo the canvas is 400 x 320, as wide as the photo; the photo size
             // in the frame stays zero.
             PixworkFrame frame{};
             frame.canvasWidth = width;
             frame.canvasHeight = height + 20;
             return renderedOrWhy(photo, frame);
         }},
        // A frame drawing the photo smaller decodes and checks it in one pass of its own.
        {"renderFramedPhoto at half size",
         [=](const Bytes &photo) {
             // The same photo gives a canvas of 200 x 160 with the photo drawn at 200 x 150, which
             // takes the other decoding path.
             PixworkFrame frame{};
             frame.canvasWidth = width / 2;
             frame.canvasHeight = height / 2 + 10;
             frame.photoWidth = width / 2;
             frame.photoHeight = height / 2;
             return renderedOrWhy(photo, frame);
         }},
        {"compressImage",
         [](const Bytes &photo) {
             // Success is judged by the returned length here, where the other exports are judged
             // by their image pointer.
             const EngineAnswer answer = callCompress(photo, 100, 0, 90);
             return messageOr(answer.length > 0, answer.message);
         }},
        {"autoRotateImage", [](const Bytes &photo) { return messageOr(callAutoRotate(photo).image != nullptr, ""); }},
        {"applyBlurShadow",
         [](const Bytes &photo) {
             const EngineAnswer answer = callBlurShadow(photo, {4, 4, 4, 4, 2, 2, 2.0f});
             return messageOr(answer.image != nullptr, answer.message);
         }},
        {"generateBlurImage",
         [](const Bytes &photo) { return messageOr(callGenerateBlur(photo, 2.0f).image != nullptr, ""); }},
        {"compositeImages",
         [](const Bytes &photo) {
             // The overlay is a small intact PNG, so a failure points to the photo.
             const EngineAnswer answer = callComposite(photo, makePng(8, 8, true), 0, 0, 0, 0);
             return messageOr(answer.image != nullptr, answer.message);
         }},
    };
}

TEST(DamagedAndUntidyJpegData, DamageInTheScanFailsEveryDecodingExportWithTheDecodersReason) {
    const Bytes damaged = withFlippedScanBytes(noisyJpeg(400, 300));
    for (const DecodingExport &decoding : decodingExports(400, 300)) {
        // Only the presence of a failure is checked in this loop, because autoRotateImage and
        // generateBlurImage are reported here without their message.
        const std::string failure = decoding.failure(damaged);
        EXPECT_FALSE(failure.empty()) << decoding.name << " framed a damaged photo";
    }
    const EngineAnswer answer = callCompress(damaged, 100, 0, 90);
    // These words are how libjpeg's own warnings about bad scan data begin, so finding them shows
    // that the decoder's reason reached the caller and was not replaced by a general one.
    EXPECT_NE(answer.message.find("Corrupt JPEG data"), std::string::npos) << answer.message;
}

TEST(DamagedAndUntidyJpegData, StrayBytesBeforeAHeaderSegmentAreNoDamage) {
    // A short and a longer run of stray bytes, each tried with every export in the list.
    for (std::size_t count : {2u, 14u}) {
        const Bytes untidy = withStrayBytesBeforeTheTables(noisyJpeg(400, 300), count);
        for (const DecodingExport &decoding : decodingExports(400, 300)) {
            EXPECT_EQ(decoding.failure(untidy), "") << decoding.name << " with " << count << " stray bytes";
        }
        char *message = nullptr;
        // Reading the metadata has to get past the stray bytes too, although it is not among the
        // decoding exports.
        char *document = readMetadataDocument(untidy.data(), int32_t(untidy.size()), &message);
        EXPECT_NE(document, nullptr) << (message ? message : "");
        std::free(document);
        std::free(message);
    }
}

TEST(DamagedAndUntidyJpegData, TheCamerasUntidyPhotosAreFramed) {
    for (const char *name : {"Issue 308.jpg", "issue 121.jpg"}) {
        // The skip leaves the whole test at the first photo that is not there, so a checkout
        // without the shared photos reports a skip and no failure.
        if (!std::filesystem::exists(fixturesDir() + "/photos/" + name)) GTEST_SKIP() << "no shared fixtures";
        const Bytes photo = readFixture(name);
        const ImageInfo info = inspect(photo);
        // The frames are sized from the photo itself, so the full-size and half-size cases hold
        // for real photos as they do for the made one.
        for (const DecodingExport &decoding : decodingExports(info.width, info.height)) {
            EXPECT_EQ(decoding.failure(photo), "") << decoding.name << ": " << name;
        }
        char *message = nullptr;
        char *document = readMetadataDocument(photo.data(), int32_t(photo.size()), &message);
        EXPECT_NE(document, nullptr) << name << ": " << (message ? message : "");
        std::free(document);
        std::free(message);
    }
}

}  // namespace
