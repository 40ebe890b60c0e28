/*
 * Checks which image formats the engine's exports will decode. An input picks a small made image
 * to mutate, or is used as it is, and the same bytes then go through each export in turn. The
 * format is judged here from the magic bytes, apart from the engine's own answer, and a result for
 * a format outside the list aborts the process so that the fuzzer records the input.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "fuzz_mutation.h"
#include "pixwork.h"

namespace {

// Small images in many formats, made once by libvips's savers before the
// engine starts (savers are never blocked); the fuzzer mutates them.
const std::vector<std::vector<uint8_t>> &madeImages() {
    // Built on the first call and kept, since saving ten formats for every input would slow the
    // fuzzer down.
    static const std::vector<std::vector<uint8_t>> images = [] {
        std::vector<std::vector<uint8_t>> made;
        if (!vipsStarted()) return made;
        // The x coordinate times 9 gives a ramp from 0 to 207, which fits a byte. Two constant
        // bands make it three-band sRGB.
        const vips::VImage picture = (vips::VImage::xyz(24, 16)[0] * 9)
                                         .cast(VIPS_FORMAT_UCHAR)
                                         .bandjoin_const({80, 160})
                                         .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        for (const char *suffix : {".jpg", ".png", ".gif", ".tif", ".webp", ".ppm", ".jp2", ".jxl", ".avif", ".bmp"}) {
            try {
                void *bytes = nullptr;
                size_t length = 0;
                // BMP goes through the ImageMagick saver, which hands back a blob. Its bytes are
                // copied into made before the unref releases them.
                if (std::strcmp(suffix, ".bmp") == 0) {
                    VipsBlob *blob = nullptr;
                    picture.magicksave_buffer(vips::VImage::option()->set("format", "bmp")->set("buffer", &blob));
                    const void *saved = vips_blob_get(blob, &length);
                    made.emplace_back(static_cast<const uint8_t *>(saved), static_cast<const uint8_t *>(saved) + length);
                    vips_area_unref(VIPS_AREA(blob));
                    continue;
                }
                picture.write_to_buffer(suffix, &bytes, &length);
                made.emplace_back(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + length);
                g_free(bytes);  // matches write_to_buffer's g_malloc()
            } catch (const vips::VError &) {
                // A format this libvips cannot save is left out, so the list may be shorter and
                // later images move to lower choices. The error buffer is cleared so that old
                // messages do not pile up.
                vips_error_clear();
            }
        }
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\"><rect width=\"24\" height=\"16\"/></svg>";
        made.emplace_back(svg.begin(), svg.end());
        return made;
    }();
    return images;
}

bool startsWith(const std::vector<uint8_t> &bytes, const char *magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

// The formats the engine's decoding exports are allowed to decode, by the
// magic bytes their libvips loaders look for.
bool isAllowedFormat(const std::vector<uint8_t> &bytes) {
    // The lengths are passed explicitly because the TIFF marks contain a zero byte, where a string
    // function would stop. II and MM are the two byte orders, and + in place of * marks BigTIFF.
    return startsWith(bytes, "\xFF\xD8", 2) || startsWith(bytes, "\x89PNG", 4) || startsWith(bytes, "GIF8", 4) ||
           startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4) || startsWith(bytes, "II+\0", 4) ||
           startsWith(bytes, "MM\0+", 4);
}

// The first four bytes are the box's size, so its type ftyp starts at offset 4. AVIF files use the
// same container and pass too.
bool isHeifContainer(const std::vector<uint8_t> &bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0;
}

[[noreturn]] void decodedAForbiddenFormat(const char *exportName) {
    std::fprintf(stderr, "%s decoded a format outside the engine's interface\n", exportName);
    std::abort();
}

}  // namespace

// Any bytes (or a mutated image of some format) through every export that
// decodes: only JPEG, PNG, GIF and TIFF ever decode, and HEIF only for the
// metadata document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    // Choices run from 0 to 15: 1 up to the number of made images picks one, and the rest use the
    // raw bytes.
    const int32_t choice = input.take(16);
    std::vector<uint8_t> image;
    if (choice > 0 && size_t(choice) <= madeImages().size()) {
        image = madeImages()[size_t(choice - 1)];
        applyMutations(input, image);
    } else {
        // Copies from the input's first byte, the choice included, so the magic bytes stay intact.
        // A PNG starts 89 50, whose remainder by 16 is 0, and so gets here whole.
        image.assign(data, data + size);
    }
    if (image.empty() || declaresSlowValidImage(image.data(), image.size())) return 0;
    // Judged after the mutations: a PNG whose first bytes were changed counts as forbidden,
    // whatever it was made from.
    const bool allowed = isAllowedFormat(image);
    const int32_t imageSize = int32_t(image.size());

    int32_t length = 0;
    char *message = nullptr;
    uint8_t *rotated = autoRotateImage(image.data(), imageSize, &length);
    if (rotated && !allowed) decodedAForbiddenFormat("autoRotateImage");
    freeAll(rotated);

    char *metadata = nullptr;
    uint8_t *small = compressImage(image.data(), imageSize, &length, 16, 0, 80, &message, &metadata);
    if (length > 0 && !allowed) decodedAForbiddenFormat("compressImage");
    freeAll(small, message, metadata);

    // The pointer was freed above and must not reach the next freeAll again.
    message = nullptr;
    char *document = readMetadataDocument(image.data(), imageSize, &message);
    // The one export here that may also answer for a HEIF container.
    if (document && !allowed && !isHeifContainer(image)) decodedAForbiddenFormat("readMetadataDocument");
    freeAll(document, message);

    char *exif = getExif(image.data(), imageSize);
    if (exif && !allowed) decodedAForbiddenFormat("getExif");
    freeAll(exif);

    // Fields not set below are zero, and the 32 x 32 canvas keeps each run quick.
    PixworkFrame frame{};
    frame.canvasWidth = 32;
    frame.canvasHeight = 32;
    message = nullptr;
    uint8_t *framed = renderFramedPhoto(image.data(), imageSize, &frame, nullptr, 0, &length, &message);
    if (framed && !allowed) decodedAForbiddenFormat("renderFramedPhoto");
    freeAll(framed, message);

    message = nullptr;
    uint8_t *blurred = generateBlurImage(image.data(), imageSize, 2.0f, 0.0f, &length, &message);
    if (blurred && !allowed) decodedAForbiddenFormat("generateBlurImage");
    freeAll(blurred);
    return 0;
}
