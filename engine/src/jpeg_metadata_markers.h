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

// APP1 Exif, APP1 XMP, APP13 IPTC and APP2 ICC profile markers from the
// carrier's "exif-data", "xmp-data", "iptc-data" and "icc-profile-data"
// fields, as framedFileMetadata made them for the framed file. A block too large
// for a marker is left out, as libvips leaves it out of the files it writes.
//
// A framed file carries a mark of its own: in its XMP (the carrier's packet
// holds it, see framedFileMetadata), or, when the file has no XMP or XMP
// without it, in a comment segment saying kFramedMarkComment.
std::vector<JpegMarker> metadataMarkers(const vips::VImage &carrier);

constexpr const char *kFramedMarkComment = "Framed by Lumora";

// Whether a framed file starts with a JFIF marker: when its photo did, or
// when it carries no EXIF block (which says as much as JFIF does). An EXIF
// block that follows the photo's own header keeps the file offsets maker
// notes state (of their preview images) as the photo had them.
bool writesJfifMarker(bool photoHadJfif, const std::vector<JpegMarker> &markers);

// Whether a JPEG file starts with a JFIF marker.
bool startsWithJfif(const std::uint8_t *data, std::size_t length);

// The payload of the JFIF marker a JPEG file starts with; empty without one.
std::vector<std::uint8_t> jfifPayloadOf(const std::uint8_t *data, std::size_t length);

// A JFIF marker's payload: version 1.01, square pixels, no thumbnail.
std::vector<std::uint8_t> plainJfifPayload();

}  // namespace pixwork
