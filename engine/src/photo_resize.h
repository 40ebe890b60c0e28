#pragma once
// A photo brought to the size its frame draws it at: shrunk by the JPEG
// decoder first where that leaves it no smaller than the target, then
// resampled with Lanczos3 to exactly the target size.

#include <vips/vips8>

#include <cstdint>

#include "pixwork.h"

namespace pixwork {

struct PhotoSize {
    int width = 0;
    int height = 0;
    bool operator==(const PhotoSize &) const = default;
};

// The size the frame asks the upright photo to be drawn at, or the photo's
// own size when the frame asks for none.
PhotoSize framedPhotoSize(const PixworkFrame &frame, PhotoSize own);

// The JPEG quality the frame asks for a re-encoded file (0 means 100).
// Throws EngineError for a quality outside 0 to 100.
int framedQuality(const PixworkFrame &frame);

// The largest decoder shrink (8, 4 or 2) that leaves a photo of size own at
// least target in both sides, or 1.
int decoderShrinkFor(PhotoSize own, PhotoSize target);

// The smallest scale eighths/8 (1 to 8) at which libjpeg decodes a photo of
// size own to at least target in both sides (it rounds each side up).
int decoderEighthsFor(PhotoSize own, PhotoSize target);

// image resampled with Lanczos3 to exactly target (alpha premultiplied
// around the resampling). Throws EngineError(Resize).
vips::VImage resizedExactly(const vips::VImage &image, PhotoSize target);

}  // namespace pixwork
