// convertHeifToJpeg: HEIF and HEIC photos enter the application as JPEG, so
// that every later step (metadata, thumbnail, frame) reads one format.

#include <vips/vips8>

#include <cstdlib>

#include "c_strings.h"
#include "engine_error.h"
#include "engine_log.h"
#include "exif_orientation.h"
#include "export_guard.h"
#include "heif_container.h"
#include "heif_document.h"
#include "metadata_document.h"
#include "pixwork.h"
#include "vips_image_io.h"
#include "vips_runtime.h"

using namespace pixwork;
using vips::VImage;

namespace {

// The pixels turned upright exactly once: libheif applies the container's
// rotation and mirroring while it decodes, and then the EXIF orientation only
// repeats it; a file without them (made from a turned JPEG) has only its
// EXIF orientation (which the loader puts in the orientation field) to say
// how it is turned. Either way the metadata ends at 1, so that no later step
// turns the pixels again.
VImage loadUprightHeif(const std::uint8_t *data, std::int32_t size) {
    const HeifHeader header = checkedHeifHeader(data, size);
    VImage image = loadHeifBorrowed(data, size, VIPS_ACCESS_SEQUENTIAL).copy();
    if (image.width() != header.width || image.height() != header.height) {
        throw EngineError(FailureStep::Load, "the HEIF photo's size differs from its container's");
    }
    if (!header.containerTransform) {
        try {
            image = image.autorot();
        } catch (const vips::VError &error) {
            throw EngineError(FailureStep::AutoRotate, error.what());
        }
    }
    image.set(VIPS_META_ORIENTATION, 1);
    return image;
}

}  // namespace

namespace pixwork {

nlohmann::json heifMetadataDocument(const std::uint8_t *data, std::int32_t size) {
    const HeifHeader header = checkedHeifHeader(data, size);
    // Only the header is read: libvips decodes no pixel of an image nobody reads.
    const VImage image = loadHeifBorrowed(data, size, VIPS_ACCESS_RANDOM);
    nlohmann::json exif = exifObject(image);
    // As convertHeifToJpeg turns it: upright, with nothing left to turn.
    const int orientation = header.containerTransform ? 1 : orientationOfExif(image);
    const bool swapsSides = orientation >= 5 && orientation <= 8;
    if (exif.contains("Orientation")) exif["Orientation"] = "1";
    return {
        {"exif", exif},
        {"format", ".heif"},
        {"height", swapsSides ? header.width : header.height},
        {"width", swapsSides ? header.height : header.width},
    };
}

}  // namespace pixwork

extern "C" {

uint8_t *convertHeifToJpeg(const uint8_t *imageData, int32_t imageSize, int32_t quality, int32_t *outLength,
                           char **outMessage) {
    writeSlot(outLength, 0);
    return guardExport(
        [&]() -> uint8_t * {
            printLine("pixwork lib===>convertHeifToJpeg quality:" + std::to_string(quality));
            if (!imageData || imageSize <= 0) throw EngineError(FailureStep::Load, "the image buffer is empty");
            ensureVipsStarted();
            const VImage image = toRgba8(loadUprightHeif(imageData, imageSize))
                                     .flatten(VImage::option()->set("background", std::vector<double>{255.0}));
            const EncodedBytes encoded = saveToMemory(image, ImageFormat::Jpeg,
                                                      VImage::option()
                                                          ->set("Q", quality < 1 || quality > 100 ? 100 : quality)
                                                          ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF),
                                                      FailureStep::Encode);
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("Convert image done!"));
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            printFailureLine(error.reportText());
            writeSlot(outLength, 0);
            writeSlot(outMessage, mallocString(error.reportText()));
            return nullptr;
        });
}

}  // extern "C"
