#pragma once
// A small picture of the framed photo for its EXIF thumbnail, made from the
// photo's own EXIF thumbnail: the full-size frame is streamed while it is
// encoded and is never there to be shrunk.

#include <vips/vips8>

#include <optional>

#include "exif_block.h"
#include "pixwork.h"

namespace pixwork {

// The longest side of the thumbnails the engine writes.
constexpr int kThumbnailSide = 160;

// The libvips field that holds a JPEG's EXIF thumbnail (a JPEG itself).
constexpr const char *kThumbnailField = "jpeg-thumbnail-data";

// photo's EXIF thumbnail (its "jpeg-thumbnail-data") turned upright by the
// photo's orientation and placed as the frame places the photo, on the
// frame's canvas shrunk to kThumbnailSide when it is larger (for the blur card, on a blurred
// enlargement of itself), the overlay shrunk the same way over it; as a
// JPEG. nullopt when the photo has no thumbnail or it cannot be decoded.
std::optional<ByteBlock> framedThumbnail(const vips::VImage &photo, const PixworkFrame &frame,
                                         const std::optional<vips::VImage> &overlay);

}  // namespace pixwork
