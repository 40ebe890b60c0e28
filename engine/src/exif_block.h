#pragma once
// Edits a raw EXIF block ("Exif\0\0" and a TIFF structure, as libvips keeps it
// in "exif-data") in place: only the values framing changes are written, and
// every other byte (maker notes and the offsets inside them) stays where the
// camera put it.

#include <cstdint>
#include <optional>
#include <vector>

namespace pixwork {

using ByteBlock = std::vector<std::uint8_t>;

struct ExifEdit {
    bool removeLocation = false;          // the GPS IFD and the maker notes' places go
    int pixelWidth = 0, pixelHeight = 0;  // the framed image's size, written where the block states a size
    // The new IFD1 thumbnail (a JPEG); none removes the block's thumbnail.
    std::optional<ByteBlock> thumbnail;
};

// The block with orientation 1 and the edit applied; nullopt when its TIFF
// header or first IFD cannot be read (the caller then leaves the EXIF out
// rather than carry what it cannot check).
std::optional<ByteBlock> editedExif(const std::uint8_t *exif, std::size_t length, const ExifEdit &edit);

// The largest EXIF block a JPEG's APP1 segment holds.
constexpr std::size_t kMaxExifBytes = 65533 - 2;

}  // namespace pixwork
