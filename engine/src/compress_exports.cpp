// compressImage, getExif, readMetadataDocument and autoRotateImage: the exports that work through libvips.

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "c_strings.h"
#include "engine_error.h"
#include "engine_log.h"
#include "export_guard.h"
#include "heif_container.h"
#include "heif_document.h"
#include "jpeg_codec.h"
#include "metadata_document.h"
#include "pixwork.h"
#include "vips_image_io.h"
#include "vips_runtime.h"

using namespace pixwork;
using vips::VImage;

namespace {

// Largest requested width and height, in pixels, at which compressImage still strips the metadata.
constexpr unsigned kStripLimit = 500;

// Output size divided by loaded size, separately for each axis.
struct Scale {
    double horizontal;
    double vertical;
};

// Turns a requested size into factors, where 0 means the side was not given. Two given sides are
// met exactly, even if that distorts the photo; one given side sets both factors and keeps the
// proportions. A 4000 x 3000 photo gets (0.25, 0.25) for width 1000, and (0.25, 0.333) for 1000 x
// 1000.
Scale scaleFor(std::uint32_t width, std::uint32_t height, int loadedWidth, int loadedHeight) {
    if (width > 0 && height > 0) return {double(width) / loadedWidth, double(height) / loadedHeight};
    if (width > 0) return {double(width) / loadedWidth, double(width) / loadedWidth};
    if (height > 0) return {double(height) / loadedHeight, double(height) / loadedHeight};
    return {1.0, 1.0};
}

// The scale with every side that would round to no pixel at all kept at one
// pixel instead (a 2400 x 3 photo at width 300 becomes 300 x 1, not 300 x 0).
Scale atLeastOnePixel(Scale scale, int width, int height) {
    // The test rounds as the pixel check in resized does. For a height of 3 at scale 0.125, 0.375
    // rounds to 0, so the scale becomes 1/3 and the side 1 pixel.
    if (std::llround(width * scale.horizontal) < 1) scale.horizontal = 1.0 / width;
    if (std::llround(height * scale.vertical) < 1) scale.vertical = 1.0 / height;
    return scale;
}

// Resizes with Lanczos after holding each side to at least one pixel. libvips errors raised while
// the pipeline is built become Resize errors; as it evaluates lazily, errors in the pixels can
// surface later, when the image is saved.
VImage resized(const VImage &image, Scale scale) {
    // Exact comparison works here: scaleFor returns the literal 1.0 for no request, and a side
    // divided by itself is exactly 1.0.
    if (scale.horizontal == 1.0 && scale.vertical == 1.0) return image;
    scale = atLeastOnePixel(scale, image.width(), image.height());
    checkPixelCount(std::llround(image.width() * scale.horizontal), std::llround(image.height() * scale.vertical),
                    FailureStep::Resize);
    auto resize = [&](const VImage &in) {
        return in.resize(scale.horizontal,
                         VImage::option()->set("vscale", scale.vertical)->set("kernel", VIPS_KERNEL_LANCZOS3));
    };
    try {
        // With alpha, colours are premultiplied first, so that the hidden colour of transparent
        // pixels does not bleed into visible edges.
        if (!image.has_alpha()) return resize(image);
        // Premultiplying yields floating-point pixels, so the band format is noted beforehand and
        // restored at the end.
        VipsBandFormat format = image.format();
        return resize(image.premultiply()).unpremultiply().cast(format);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Resize, error.what());
    }
}

// The decoder's own shrink (2, 4 or 8) that still leaves the Lanczos resize at
// least a halving, or 1 when the scale is too mild for it. The shrink never
// exceeds the short side: libvips would make that side 0 pixels and fail an
// assertion that ends the process (a 2400 x 3 JPEG shrunk by 4).
int jpegShrinkFor(Scale scale, int width, int height) {
    // The decoder shrinks both axes alike, so the axis that is reduced least decides. At scale
    // 0.1, 8 leaves 0.8 and fails, 4 leaves 0.4 and is taken; at 0.3 even 2 leaves 0.6, so the
    // answer is 1.
    double largest = std::max(scale.horizontal, scale.vertical);
    for (int shrink : {8, 4, 2}) {
        if (largest * shrink <= 0.5 && shrink <= std::min(width, height)) return shrink;
    }
    return 1;
}

// A large JPEG shrinks while it decodes; the resize then works on far fewer
// pixels and still lands on exactly the requested size.
VImage resizedJpeg(const std::uint8_t *data, std::int32_t size, const VImage &full, Scale scale) {
    // full supplies only the dimensions when a shrink is used, because the pixels are then decoded
    // anew from data. With a shrink of 1, full itself is resized.
    int shrink = jpegShrinkFor(scale, full.width(), full.height());
    if (shrink == 1) return resized(full, scale);
    VImage shrunk = loadJpegShrunk(data, size, shrink);
    // The remaining scale is worked out from the size the decoder really delivered, which need not
    // be an exact fraction. If a 4001-pixel width meant to become 400 arrives as 1001, the factor
    // is 400/1001, and the result is still 400 wide.
    Scale remaining{full.width() * scale.horizontal / shrunk.width(), full.height() * scale.vertical / shrunk.height()};
    return resized(shrunk, remaining);
}

// Builds a new option set on each call, because a libvips operation frees the set it is given.
// Automatic subsampling keeps full chroma resolution from quality 90 upwards and halves it below.
vips::VOption *jpegOptions(int quality, bool strip, bool interlace) {
    return VImage::option()
        ->set("strip", strip)
        ->set("Q", quality)
        ->set("interlace", interlace)
        ->set("optimize_coding", false)
        ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_AUTO)
        ->set("trellis_quant", false)
        ->set("overshoot_deringing", false)
        ->set("optimize_scans", false)
        ->set("quant_table", 0);
}

// Saves image as the given format; libvips errors become EngineError(step).
EncodedBytes encodeThumbnail(const VImage &image, ImageFormat format, int quality, bool strip) {
    if (format == ImageFormat::Jpeg) {
        return saveToMemory(image, ImageFormat::Jpeg, jpegOptions(quality, strip, true), FailureStep::Encode);
    }
    // Compression 0 and no filter trade file size for speed. Q matters to libvips only for palette
    // output, which is off, so the caller's quality has no effect on a PNG.
    return saveToMemory(image, ImageFormat::Png,
                        VImage::option()
                            ->set("strip", strip)
                            ->set("compression", 0)
                            ->set("interlace", true)
                            ->set("filter", 0)
                            ->set("palette", false)
                            ->set("Q", quality),
                        FailureStep::Encode);
}

// Saves at full size and keeps the metadata in both formats, unlike encodeThumbnail, which may
// strip it.
EncodedBytes encodeUpright(const VImage &image, ImageFormat format) {
    if (format == ImageFormat::Jpeg) {
        return saveToMemory(image, ImageFormat::Jpeg, jpegOptions(80, false, true), FailureStep::ExportNative);
    }
    // Every other format comes back as PNG: lossless, and it keeps the metadata.
    return saveToMemory(image, ImageFormat::Png,
                        VImage::option()
                            ->set("compression", 6)
                            ->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE)
                            ->set("interlace", false)
                            ->set("strip", false)
                            ->set("palette", false),
                        FailureStep::ExportNative);
}

// The JPEG's block (its MCU) as stored, in pixels: where a frame must place
// the photo to keep its coded data. None for a header libjpeg refuses.
std::optional<std::pair<int, int>> storedBlockSize(const std::uint8_t *data, std::size_t size) {
    try {
        jpeg_codec::Decoder decoder(data, size);
        jpeg_read_header(&decoder.info, TRUE);
        // The largest sampling factors times 8 give the block: 16 x 16 for 4:2:0 chroma, 16 x 8
        // for 4:2:2 and 8 x 8 for 4:4:4.
        return std::pair{decoder.info.max_h_samp_factor * DCTSIZE, decoder.info.max_v_samp_factor * DCTSIZE};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Describes the image as loaded, so width and height are not those of a thumbnail. Whatever is not
// PNG is labelled ".jpeg", so callers must have refused other formats first. The block keys are
// left out for PNG and for a JPEG whose header could not be read.
std::string metadataDocument(const LoadedImage &loaded, ImageFormat format, const std::uint8_t *data,
                             std::size_t size) {
    nlohmann::json document = {
        {"exif", exifObject(loaded.image)},
        {"format", format == ImageFormat::Png ? ".png" : ".jpeg"},
        {"height", loaded.image.height()},
        {"width", loaded.image.width()},
    };
    if (format == ImageFormat::Jpeg) {
        if (const auto block = storedBlockSize(data, size)) {
            document["jpegBlockWidth"] = block->first;
            document["jpegBlockHeight"] = block->second;
        }
    }
    return compactJson(document);
}

}  // namespace

extern "C" {

// Makes a thumbnail in the photo's own format and describes the original in outMetadata as JSON.
// On failure the metadata is the JSON text null, the length is 0 and the message holds the reason.
uint8_t *compressImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength, uint32_t width, uint32_t height,
                       int32_t quality, char **outMessage, char **outMetadata) {
    return guardExport(
        [&]() -> uint8_t * {
            printLine("pixwork lib===>compressImage width:" + std::to_string(width) +
                      " height:" + std::to_string(height) + " quality:" + std::to_string(quality) + " \n");
            // Out-of-range qualities are pulled in, not refused: 0 becomes 10 and 150 becomes 100.
            int clampedQuality = std::clamp(quality, 10, 100);
            ensureVipsStarted();
            LoadedImage loaded = loadStrict(imageData, imageSize, VIPS_ACCESS_SEQUENTIAL);
            ImageFormat format = loaded.format;
            Scale scale = scaleFor(width, height, loaded.image.width(), loaded.image.height());
            VImage image = loaded.format == ImageFormat::Jpeg ? resizedJpeg(imageData, imageSize, loaded.image, scale)
                                                              : resized(loaded.image, scale);
            // This case returns normally with what mallocCopy gives for zero bytes, while a thrown
            // error returns null from the handler. The resize comes first, so an unsupported image
            // that also fails to resize reports the resize error.
            if (format != ImageFormat::Jpeg && format != ImageFormat::Png) {
                uint8_t *empty = mallocCopy(nullptr, 0);
                writeSlot(outMetadata, mallocString("null"));
                writeSlot(outLength, 0);
                writeSlot(outMessage, mallocString("Error image format, only png and jpeg supported!"));
                return empty;
            }
            // The requested sides are compared, not the resulting ones, and 0 counts as small. A
            // request of 300 x 0 strips, 600 x 0 does not, and 0 x 0 strips although the photo
            // keeps its full size.
            bool strip = width <= kStripLimit && height <= kStripLimit;
            EncodedBytes encoded = encodeThumbnail(image, format, clampedQuality, strip);
            // The document is read from the loaded image, so it still holds the EXIF when the
            // thumbnail was stripped.
            std::string metadata = metadataDocument(loaded, format, imageData, std::size_t(imageSize));
            writeSlot(outMetadata, mallocString(metadata));
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("Compress image done!"));
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            printFailureLine(error.reportText());
            writeSlot(outMetadata, mallocString("null"));
            writeSlot(outLength, 0);
            writeSlot(outMessage, mallocString(error.reportText()));
            return nullptr;
        });
}

// Answers the same document as compressImage without encoding anything, and accepts HEIF as well.
// Failures go to outMessage through fail and, unlike in the other exports here, are not printed to
// standard error.
char *readMetadataDocument(const uint8_t *imageData, int32_t imageSize, char **outMessage) {
    auto fail = [&](const std::string &reason) -> char * {
        writeSlot(outMessage, mallocString(reason));
        return nullptr;
    };
    return guardExport(
        [&]() -> char * {
            printLine("pixwork lib===>readMetadataDocument size:" + std::to_string(imageSize) + " \n");
            if (!imageData || imageSize <= 0) return fail("the image is empty");
            ensureVipsStarted();
            // HEIF is recognised before loadStrict and gets its document from its own reader, so
            // the PNG and JPEG test below does not apply to it.
            if (isHeif(imageData, imageSize)) {
                char *document = mallocString(compactJson(heifMetadataDocument(imageData, imageSize)));
                if (!document) return fail("out of memory");
                writeSlot(outMessage, mallocString("Read metadata done!"));
                return document;
            }
            // The document needs only the header and metadata, so a check of the JPEG's header is
            // enough.
            LoadedImage loaded =
                loadStrict(imageData, imageSize, VIPS_ACCESS_SEQUENTIAL, FailureStep::Load, JpegCheck::HeaderOnly);
            ImageFormat format = loaded.format;
            if (format != ImageFormat::Jpeg && format != ImageFormat::Png) {
                return fail("Error image format, only png and jpeg supported!");
            }
            char *document = mallocString(metadataDocument(loaded, format, imageData, std::size_t(imageSize)));
            if (!document) return fail("out of memory");
            writeSlot(outMessage, mallocString("Read metadata done!"));
            return document;
        },
        [&](const EngineError &error) -> char * { return fail(error.reportText()); });
}

// Has no message slot: a failure shows only as null and a line on standard error.
char *getExif(const uint8_t *imageData, int32_t imageSize) {
    return guardExport(
        [&]() -> char * {
            ensureVipsStarted();
            LoadedImage loaded =
                loadStrict(imageData, imageSize, VIPS_ACCESS_RANDOM, FailureStep::Load, JpegCheck::HeaderOnly);
            return mallocString(compactJson(exifObject(loaded.image)));
        },
        [&](const EngineError &error) -> char * {
            printFailureLine(error.reportText());
            return nullptr;
        });
}

// Turns the photo upright as its orientation tag says. JPEG stays JPEG and all else comes back as
// PNG, so the caller cannot assume that the format is unchanged.
uint8_t *autoRotateImage(const uint8_t *imageData, int32_t imageSize, int32_t *outLength) {
    return guardExport(
        [&]() -> uint8_t * {
            ensureVipsStarted();
            LoadedImage loaded = loadStrict(imageData, imageSize);
            VImage image = loaded.image.copy();  // a private copy: its metadata is about to change
            const char *softwareField = "exif-ifd0-Software";
            // The type is 0 when the field is absent, and get_string would throw on it.
            if (image.get_typeof(softwareField) != 0) {
                std::string software = image.get_string(softwareField);
                std::size_t paren = software.find('(');
                // Cuts the text just after its first parenthesis, which is kept: "Editor 2 (beta)"
                // becomes "Editor 2 (".
                if (paren != std::string::npos) image.set(softwareField, software.substr(0, paren + 1).c_str());
            }
            VImage upright;
            try {
                upright = image.autorot();
            } catch (const vips::VError &error) {
                throw EngineError(FailureStep::AutoRotate, error.what());
            }
            EncodedBytes encoded = encodeUpright(upright, loaded.format);
            writeSlot(outLength, encoded.length);
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            printFailureLine(error.reportText());
            writeSlot(outLength, 0);
            return nullptr;
        });
}

// There is no return value, so a failed start is visible only on standard error.
void initializeVips(void) {
    guardExport([] { initializeVipsExplicitly(); },
                [](const EngineError &error) { printFailureLine(error.reportText()); });
}

void shutdownVips(void) {
    guardExport([] { shutdownVipsIfInitialized(); },
                [](const EngineError &error) { printFailureLine(error.reportText()); });
}

}  // extern "C"
