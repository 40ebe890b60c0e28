#pragma once
// The metadata of a framed JPEG as the markers its file carries, from a
// carrier image whose fields say what the file keeps.

#include <vips/vips8>

#include <cstdint>
#include <vector>

namespace pixwork {

struct JpegMarker {
    int code;  // JPEG_APP0 + n
    std::vector<std::uint8_t> payload;
};

// The photo's Exif block (with its "Exif\0\0" prefix) as a framed file
// carries it: orientation 1 and the pixel size width x height, in the IFDs
// the block has. A block libexif cannot read is kept as it is.
std::vector<std::uint8_t> framedExif(const std::vector<std::uint8_t> &exifBlock, int width, int height);

// APP1 Exif (orientation 1, pixel dimensions width x height), APP1 XMP,
// APP13 IPTC and APP2 ICC profile markers from the carrier's "exif-data",
// "xmp-data", "iptc-data" and "icc-profile-data" fields. A block too large
// for a marker is left out, as libvips leaves it out of the files it writes.
std::vector<JpegMarker> metadataMarkers(const vips::VImage &carrier, int width, int height);

}  // namespace pixwork
