#include "raster_codec.h"

#include "photo_metadata.h"
#include "vips_runtime.h"

namespace pixwork {

RgbaImage rgbaPixels(const vips::VImage &image) {
    try {
        vips::VImage rgba = toRgba8(image);
        std::size_t length = 0;
        void *pixels = rgba.write_to_memory(&length);
        return RgbaImage::adoptVipsPixels(pixels, rgba.width(), rgba.height());
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Load, error.what());
    }
}

DecodedImage decodeRgba(const std::uint8_t *data, std::int32_t size) {
    ensureVipsStarted();
    LoadedImage loaded = loadStrict(data, size, VIPS_ACCESS_SEQUENTIAL);
    return {rgbaPixels(loaded.image), loaded.format, loaded.image};
}

void premultiplyToRgb(const std::uint8_t *rgba, std::uint8_t *rgb, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t *in = rgba + i * 4;
        std::uint8_t *out = rgb + i * 3;
        unsigned alpha = in[3];
        if (alpha == 255) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        } else {
            out[0] = std::uint8_t((in[0] * alpha + 127) / 255);
            out[1] = std::uint8_t((in[1] * alpha + 127) / 255);
            out[2] = std::uint8_t((in[2] * alpha + 127) / 255);
        }
    }
}

vips::VImage premultipliedRgb(RgbaImage &image) {
    std::size_t pixelCount = image.byteCount() / 4;
    premultiplyToRgb(image.data(), image.data(), pixelCount);
    try {
        return vips::VImage::new_from_memory(image.data(), pixelCount * 3, image.width(), image.height(), 3,
                                             VIPS_FORMAT_UCHAR);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Encode, error.what());
    }
}

EncodedBytes encodeJpegPremultiplied(RgbaImage &&image, int quality, const vips::VImage *metadataSource) {
    RgbaImage pixels = std::move(image);  // consumed: freed when the encoding is done
    vips::VImage rgb = premultipliedRgb(pixels);
    try {
        if (metadataSource) rgb = withPhotoMetadata(rgb, *metadataSource);
        return saveToMemory(rgb, ImageFormat::Jpeg,
                            vips::VImage::option()
                                ->set("Q", quality)
                                ->set("interlace", false)
                                ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
                                ->set("strip", metadataSource == nullptr),
                            FailureStep::Encode);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Encode, error.what());
    }
}

}  // namespace pixwork
