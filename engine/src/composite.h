#pragma once
// Drawing a photo and a transparent overlay onto an opaque white canvas, and
// encoding the result with the photo's metadata. compositeImages and
// renderFramedPhoto share these steps, so a frame looks the same whichever
// export made it.

#include <vips/vips8>

#include <cstdint>
#include <optional>
#include <vector>

#include "vips_image_io.h"

namespace pixwork {

struct CanvasSize {
    int width;
    int height;
};

// The image drawn over a white canvas of the given size with its top-left
// corner at (-sx, -sy), transparency flattened onto the white. An image that
// covers no canvas pixel leaves the canvas plain white.
vips::VImage targetOnWhite(const vips::VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas);
// A frame's canvasColour (0xFFRRGGBB, 0 for white) as red, green and blue.
inline std::vector<double> canvasRgbOf(std::uint32_t canvasColour) {
    if (canvasColour == 0) return {255, 255, 255};
    return {double((canvasColour >> 16) & 0xFF), double((canvasColour >> 8) & 0xFF), double(canvasColour & 0xFF)};
}
// The same on an opaque canvas of the colour rgb (8-bit red, green, blue).
vips::VImage targetOnColour(const vips::VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas,
                            const std::vector<double> &rgb);

// A rectangle of the canvas whose pixels come from a photo decoded as it
// streams (libvips's sequential access), which can be read only once.
struct StreamedArea {
    std::int64_t x = 0, y = 0, width = 0, height = 0;

    // Where image lands when drawn with offsets (sx, sy), as targetOnWhite draws it.
    static StreamedArea of(const vips::VImage &image, std::int32_t sx, std::int32_t sy) {
        return {-std::int64_t(sx), -std::int64_t(sy), image.width(), image.height()};
    }
};

// image drawn source-over the opaque canvasRgb with its top-left corner at
// (-sx, -sy): its alpha blends its colour with what lies beneath. Only the
// pixels the image covers are blended and the rest of the canvas passes
// through, unless the image overlaps the streamed area: then the whole
// canvas goes through the blend, so that the stream is read once.
vips::VImage overlayOver(const vips::VImage &canvasRgb, const vips::VImage &image, std::int32_t sx, std::int32_t sy,
                         CanvasSize canvas, const std::optional<StreamedArea> &streamed);

// composite encoded in format (PNG, or baseline JPEG of quality 100 with 4:2:0
// chroma for anything else) with photo's colour profile, EXIF, XMP and IPTC;
// the EXIF orientation becomes 1 and its pixel size follows composite.
EncodedBytes encodeComposite(const vips::VImage &composite, const vips::VImage &photo, ImageFormat format);

// The framed photo as a baseline JPEG of the given quality (100 unless the
// frame asks for less) with 4:2:0 chroma, carrying exactly the metadata of
// carrier (see framedFileMetadata), in the segments the lossless frame writes;
// first the photo's JFIF marker, photoJfif (empty when its file had none: then
// a JFIF marker only when there is no EXIF).
EncodedBytes encodeFramedPhoto(const vips::VImage &composite, const vips::VImage &carrier, int quality,
                               const std::vector<std::uint8_t> &photoJfif);

}  // namespace pixwork
