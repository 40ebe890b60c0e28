#pragma once
// The metadata blocks of a photo file, taken out of its container as it
// stores them: EXIF, XMP, and a thermal camera's own record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pixwork {

struct PhotoMetadataBlocks {
    std::vector<std::uint8_t> exif;  // the TIFF structure, from its byte-order mark on
    std::string xmp;                 // the main packet
    std::vector<std::uint8_t> flir;  // a thermal camera's own record, its segments joined in their order
};

// The blocks of a JPEG or HEIF file (a JPEG's are read up to its first
// scan); empty ones for anything else.
PhotoMetadataBlocks metadataBlocksOf(const std::uint8_t *data, std::size_t size);

}  // namespace pixwork
