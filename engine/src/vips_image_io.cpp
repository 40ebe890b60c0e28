#include "vips_image_io.h"

#include <cstring>
#include <limits>

#include "c_strings.h"
#include "exif_orientation.h"
#include "heif_colour.h"
#include "jpeg_integrity.h"
#include "jpeg_segments.h"
#include "vips_blob.h"

namespace pixwork {

ImageFormat sniffFormat(const std::uint8_t *data, std::size_t size) {
    auto startsWith = [&](const char *magic, std::size_t length) {
        return size >= length && std::memcmp(data, magic, length) == 0;
    };
    if (!data) return ImageFormat::Unknown;
    if (startsWith("\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
    if (startsWith("\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return ImageFormat::Gif;
    if (startsWith("BM", 2)) return ImageFormat::Bmp;
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4)) return ImageFormat::Tiff;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::Webp;
    return ImageFormat::Unknown;
}

std::string formatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Jpeg:
            return "jpeg";
        case ImageFormat::Png:
            return "png";
        case ImageFormat::Gif:
            return "gif";
        case ImageFormat::Bmp:
            return "bmp";
        case ImageFormat::Tiff:
            return "tiff";
        case ImageFormat::Webp:
            return "webp";
        case ImageFormat::Unknown:
            break;
    }
    return "unknown";
}

void checkPixelCount(std::int64_t width, std::int64_t height, FailureStep step) {
    if (width < 1 || height < 1) {
        throw EngineError(step, "invalid image size " + std::to_string(width) + "x" + std::to_string(height));
    }
    if (width > kMaxImagePixels / height) {
        throw EngineError(step, "image of " + std::to_string(width) + "x" + std::to_string(height) +
                                    " pixels exceeds the limit of " + std::to_string(kMaxImagePixels) + " pixels");
    }
}

std::string takeVipsErrorText() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "unknown libvips error" : text;
}

namespace {

// Runs loader strictly on data; shrink > 1 asks the JPEG decoder to scale down
// while it decodes. The blob borrows the caller's bytes (no copy of a photo
// that may be a gigabyte), so the load is built outside libvips's operation
// cache: nothing a later call could find there reads the caller's memory
// after the export that made the image has returned.
vips::VImage loadBorrowed(const char *loader, const std::uint8_t *data, std::int32_t size, VipsAccess access,
                          int shrink, FailureStep step, VipsFailOn failOn) {
    const VipsBlobRef blob(vips_blob_new(nullptr, data, std::size_t(size)));
    VipsOperation *operation = vips_operation_new(loader);
    if (!operation) throw EngineError(step, takeVipsErrorText());
    g_object_set(operation, "buffer", blob.get(), "fail_on", failOn, "access", access, nullptr);
    if (shrink > 1) g_object_set(operation, "shrink", shrink, nullptr);
    VipsImage *out = nullptr;
    if (vips_object_build(VIPS_OBJECT(operation)) == 0) g_object_get(operation, "out", &out, nullptr);
    vips_object_unref_outputs(VIPS_OBJECT(operation));
    g_object_unref(operation);  // matches vips_operation_new(); out keeps what it reads from
    if (!out) throw EngineError(step, takeVipsErrorText());
    vips::VImage image = withExifOrientation(vips::VImage(out, vips::STEAL));
    // libvips joins a JPEG's profile chunks up to the first gap: a profile
    // whose chunks do not make a whole one would be carried as a fragment.
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    if (jpeg && image.get_typeof(VIPS_META_ICC_NAME) != 0 && !iccProfileReassembles(data, std::size_t(size)))
        vips_image_remove(image.get_image(), VIPS_META_ICC_NAME);
    // libvips reads a HEIF photo's ICC profile, not its colour given as nclx.
    if (std::strcmp(loader, "heifload_buffer") == 0 && image.get_typeof(VIPS_META_ICC_NAME) == 0) {
        if (const auto profile = iccProfileOfNclxColour(data, std::size_t(size)))
            vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile->data(), profile->size());
    }
    return image;
}

}  // namespace

namespace {

// The loaders of the formats the generic load path decodes; HEIF has its own
// export and is refused here.
bool isGenericLoader(const char *loader) {
    for (const char *allowed : {"VipsForeignLoadJpegBuffer", "VipsForeignLoadPngBuffer", "VipsForeignLoadNsgifBuffer",
                                "VipsForeignLoadTiffBuffer"}) {
        if (std::strcmp(loader, allowed) == 0) return true;
    }
    return false;
}

}  // namespace

LoadedImage loadStrict(const std::uint8_t *data, std::int32_t size, VipsAccess access, FailureStep step,
                       JpegCheck check) {
    if (!data || size <= 0) throw EngineError(step, "the image buffer is empty");
    const char *loader = vips_foreign_find_load_buffer(data, std::size_t(size));
    if (!loader) throw EngineError(step, "not an image format the engine decodes (JPEG, PNG, GIF or TIFF)");
    vips_error_clear();
    if (!isGenericLoader(loader)) {
        throw EngineError(step,
                          std::string("not an image format the engine decodes (JPEG, PNG, GIF or TIFF): ") + loader);
    }
    const bool jpeg = std::strcmp(loader, "VipsForeignLoadJpegBuffer") == 0;
    if (jpeg && check == JpegCheck::WholeData) checkJpegData(data, std::size_t(size));
    if (jpeg && check == JpegCheck::HeaderOnly) checkJpegHeader(data, std::size_t(size));
    // A JPEG's warnings have been judged: libvips would refuse harmless ones.
    const VipsFailOn failOn = jpeg ? VIPS_FAIL_ON_ERROR : VIPS_FAIL_ON_WARNING;
    vips::VImage image = loadBorrowed(loader, data, size, access, 1, step, failOn);
    checkPixelCount(image.width(), image.height(), step);
    return {image, sniffFormat(data, std::size_t(size))};
}

vips::VImage loadJpegShrunk(const std::uint8_t *data, std::int32_t size, int shrink, VipsAccess access) {
    return loadBorrowed("jpegload_buffer", data, size, access, shrink, FailureStep::Load, VIPS_FAIL_ON_ERROR);
}

vips::VImage loadHeifBorrowed(const std::uint8_t *data, std::int32_t size, VipsAccess access) {
    return loadBorrowed("heifload_buffer", data, size, access, 1, FailureStep::Load, VIPS_FAIL_ON_WARNING);
}

namespace {

// Copies the bytes of blob into a malloc()ed buffer.
EncodedBytes copyBlob(const VipsBlobRef &blob, FailureStep step) {
    if (!blob) throw EngineError(step, takeVipsErrorText());
    std::size_t length = 0;
    const void *bytes = vips_blob_get(blob.get(), &length);
    if (length > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        throw EngineError(step, "encoded image exceeds 2 GiB");
    }
    EncodedBytes result;
    result.data = mallocCopy(bytes, length);
    result.length = std::int32_t(length);
    return result;
}

}  // namespace

EncodedBytes saveToMemory(const vips::VImage &image, ImageFormat format, vips::VOption *options, FailureStep step) {
    VipsBlobRef blob;
    try {
        vips::VTarget target = vips::VTarget::new_to_memory();
        if (format == ImageFormat::Png) {
            image.pngsave_target(target, options);
        } else {
            image.jpegsave_target(target, options);
        }
        VipsBlob *saved = nullptr;
        g_object_get(target.get_target(), "blob", &saved, nullptr);  // a new reference, adopted by blob
        blob.reset(saved);
    } catch (const vips::VError &error) {
        throw EngineError(step, error.what());
    }
    return copyBlob(blob, step);
}

vips::VImage toColour8(const vips::VImage &image) {
    vips::VImage rgb = image;
    bool plainColourBands = rgb.bands() >= 3 && rgb.interpretation() == VIPS_INTERPRETATION_MULTIBAND;
    if (plainColourBands) rgb = rgb.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (rgb.interpretation() != VIPS_INTERPRETATION_sRGB) rgb = rgb.colourspace(VIPS_INTERPRETATION_sRGB);
    if (rgb.format() != VIPS_FORMAT_UCHAR) rgb = rgb.cast(VIPS_FORMAT_UCHAR);
    if (rgb.bands() > 4) rgb = rgb.extract_band(0, vips::VImage::option()->set("n", 4));
    if (rgb.bands() == 1) rgb = vips::VImage::bandjoin({rgb, rgb, rgb});
    if (rgb.bands() == 2) {
        vips::VImage grey = rgb.extract_band(0);
        rgb = vips::VImage::bandjoin({grey, grey, grey, rgb.extract_band(1)});
    }
    return rgb;
}

vips::VImage toRgba8(const vips::VImage &image) {
    vips::VImage colour = toColour8(image);
    return colour.bands() == 3 ? colour.bandjoin_const({255}) : colour;
}

}  // namespace pixwork
