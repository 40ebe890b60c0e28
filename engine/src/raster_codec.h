#pragma once
// Decoding to and encoding from RgbaImage, with libvips as the codec.

#include <cstdint>
#include <memory>
#include <string>

#include "raster.h"
#include "vips_image_io.h"

namespace pixwork {

struct DecodedImage {
    RgbaImage pixels;
    ImageFormat format;
    // The loaded image, kept for its metadata (colour profile, EXIF).
    vips::VImage source;
};

// Decodes JPEG, PNG, GIF, BMP or TIFF (by content) to RGBA, EXIF orientation ignored.
DecodedImage decodeRgba(const std::uint8_t *data, std::int32_t size);

// The pixels of an image already loaded (and perhaps turned) as RGBA in
// memory; a damaged body fails here with FailureStep::Load.
RgbaImage rgbaPixels(const vips::VImage &image);

// RGBA pixels as premultiplied RGB (transparent pixels become black). In place
// is allowed (rgb == rgba): each write lands at or before its read.
void premultiplyToRgb(const std::uint8_t *rgba, std::uint8_t *rgb, std::size_t pixelCount);

// A decoded photo: three bytes a pixel when it is opaque, else RGBA.
struct DecodedPhoto {
    RgbaImage rgba;                       // a photo with an alpha channel
    std::unique_ptr<std::uint8_t[]> rgb;  // an opaque photo,
    int width = 0, height = 0;            // of this size

    PixelRows rows() const { return rgb ? PixelRows{rgb.get(), width, height, 3} : PixelRows::of(rgba); }
};

// The pixels of a loaded image together with its rows resampled along x to
// narrowWidth, as lanczosResize's horizontal pass makes them. For an opaque
// image the resampling runs on the calling thread while libvips is still
// decoding, row by row as the rows arrive; an image with an alpha channel is
// decoded first. A damaged body fails with FailureStep::Load.
struct PhotoAndNarrowed {
    DecodedPhoto photo;
    RgbaImage narrowed;
};
PhotoAndNarrowed decodeAndNarrow(const vips::VImage &image, int narrowWidth);

// Packs image's RGBA into premultiplied RGB in place (transparent pixels
// become black) and returns a libvips image over that memory: image must
// outlive every use of the result, and holds no RGBA afterwards.
vips::VImage premultipliedRgb(RgbaImage &image);

// Baseline JPEG with 4:2:0 chroma; colours are premultiplied by their alpha
// (transparent pixels become black). Consumes the image's pixels.
// With a metadata source the JPEG carries that photo's colour profile and EXIF.
EncodedBytes encodeJpegPremultiplied(RgbaImage &&image, int quality, const vips::VImage *metadataSource = nullptr);

}  // namespace pixwork
