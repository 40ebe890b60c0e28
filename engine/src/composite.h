#pragma once
// Drawing a photo and a transparent overlay onto an opaque white canvas, and
// encoding the result with the photo's metadata. compositeImages and
// renderFramedPhoto share these steps, so a frame looks the same whichever
// export made it.

#include <vips/vips8>

#include <cstdint>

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

// image drawn source-over the opaque canvasRgb with its top-left corner at
// (-sx, -sy): its alpha blends its colour with what lies beneath. Only the
// pixels the image covers are computed; the rest of the canvas passes through.
vips::VImage overlayOver(const vips::VImage &canvasRgb, const vips::VImage &image, std::int32_t sx, std::int32_t sy,
                         CanvasSize canvas);

// composite encoded in format (PNG, or baseline JPEG of quality 100 with 4:2:0
// chroma for anything else) with photo's colour profile, EXIF, XMP and IPTC;
// the EXIF orientation becomes 1 and its pixel size follows composite.
EncodedBytes encodeComposite(const vips::VImage &composite, const vips::VImage &photo, ImageFormat format);

}  // namespace pixwork
