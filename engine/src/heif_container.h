#pragma once
// A HEIF file's container, read before anything is decoded: what the photo
// is, how large, and whether decoding it stays within the engine's limits.

#include <cstdint>

namespace pixwork {

// The most pixels a HEIF photo may have: well below the engine's general
// limit, since a HEIF decode holds more than the pixels (its tiles, libheif's
// planes and libvips's copy) at once.
constexpr std::int64_t kMaxHeifPixels = 100'000'000;
// The longest side libheif accepts for any image in the file.
constexpr int kMaxHeifSide = 32768;
// The most tiles one grid image may reference.
constexpr int kMostGridTiles = 4096;

// An ISO base media file whose brand names a HEIF still image.
bool isHeif(const std::uint8_t *data, std::int32_t size);

struct HeifHeader {
    int width = 0, height = 0;        // the primary image as libheif decodes it (rotation and mirroring applied)
    bool containerTransform = false;  // the container turns or mirrors the image
};

// Reads the container without decoding any image. Throws EngineError (load
// step) with the reason when libheif cannot read it or when decoding it
// would pass the limits: a derived image (grid, overlay) built of other
// derived images, a grid of more than kMostGridTiles tiles or whose tiles
// hold more than kMaxHeifPixels, any image side beyond kMaxHeifSide, or a
// primary image of more than kMaxHeifPixels.
HeifHeader checkedHeifHeader(const std::uint8_t *data, std::int32_t size);

}  // namespace pixwork
