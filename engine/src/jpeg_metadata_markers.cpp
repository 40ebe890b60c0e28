/*
 * Copies the metadata blobs out of a vips carrier image, puts the signature a JPEG segment needs
 * before the XMP packet and the ICC chunks, and collects the results as a list of markers. One
 * size gate, addMarker, decides for every block whether it enters the list, and it drops blocks
 * without reporting them. The list's order is the order in which the blocks were added.
 * writesJfifMarker judges that finished list, so it has to run after metadataMarkers. The
 * remaining functions work on raw bytes and share no state.
 */
#include "jpeg_metadata_markers.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "xmp_packet.h"

namespace pixwork {

namespace {

// A segment's two-byte length field counts itself, which leaves 65535 - 2 bytes for the payload.
constexpr std::size_t kMaxMarkerPayload = 65533;
// The explicit length keeps the terminating zero, which is part of the signature: 28 characters
// and the zero.
constexpr std::string_view kXmpNamespace{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kIccSignature{"ICC_PROFILE\0", 12};
// 65533 - 12 - 2 = 65519 profile bytes, the 2 being the chunk's number and the count.
constexpr std::size_t kMaxIccChunk = kMaxMarkerPayload - kIccSignature.size() - 2;

std::vector<std::uint8_t> blobOf(const vips::VImage &carrier, const char *name) {
    // Asking for the type first keeps an absent field from leaving a message in vips' error
    // buffer.
    if (carrier.get_typeof(name) == 0) return {};
    std::size_t length = 0;
    const void *data = nullptr;
    if (vips_image_get_blob(carrier.get_image(), name, &data, &length) != 0 || !data) return {};
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    return {bytes, bytes + length};
}

void append(std::vector<std::uint8_t> &to, std::string_view text) { to.insert(to.end(), text.begin(), text.end()); }

}  // namespace

namespace {

void addMarker(std::vector<JpegMarker> &markers, int code, std::vector<std::uint8_t> payload) {
    if (payload.empty() || payload.size() > kMaxMarkerPayload) return;
    markers.push_back({code, std::move(payload)});
}

}  // namespace

std::vector<JpegMarker> metadataMarkers(const vips::VImage &carrier) {
    std::vector<JpegMarker> markers;
    std::vector<std::uint8_t> exif = blobOf(carrier, VIPS_META_EXIF_NAME);
    if (!exif.empty()) addMarker(markers, JPEG_APP0 + 1, std::move(exif));

    std::vector<std::uint8_t> xmp = blobOf(carrier, VIPS_META_XMP_NAME);
    // A view into xmp's storage, so xmp must be neither moved nor changed while packet is in use;
    // the payload below is a copy.
    const std::string_view packet(reinterpret_cast<const char *>(xmp.data()), xmp.size());
    bool markedInXmp = false;
    if (!xmp.empty()) {
        std::vector<std::uint8_t> payload;
        append(payload, kXmpNamespace);
        payload.insert(payload.end(), xmp.begin(), xmp.end());
        // A packet too large for its segment is left out, and its mark with it.
        markedInXmp = payload.size() <= kMaxMarkerPayload && packet.find(kFramedMarkNamespace) != std::string_view::npos;
        addMarker(markers, JPEG_APP0 + 1, std::move(payload));
    }
    if (!markedInXmp)
        addMarker(markers, JPEG_COM, {kFramedMarkComment, kFramedMarkComment + std::strlen(kFramedMarkComment)});

    addMarker(markers, JPEG_APP0 + 13, blobOf(carrier, VIPS_META_IPTC_NAME));

    std::vector<std::uint8_t> icc = blobOf(carrier, VIPS_META_ICC_NAME);
    // Rounded up: 65519 bytes make one chunk, 65520 make two, and an absent profile makes none.
    const std::size_t chunks = (icc.size() + kMaxIccChunk - 1) / kMaxIccChunk;
    // Number and count are one byte each, so a profile needing more than 255 chunks is left out
    // whole rather than cut short.
    if (chunks > 0 && chunks <= 255) {
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            std::vector<std::uint8_t> payload;
            append(payload, kIccSignature);
            payload.push_back(std::uint8_t(chunk + 1));
            payload.push_back(std::uint8_t(chunks));
            const std::size_t begin = chunk * kMaxIccChunk, end = std::min(icc.size(), begin + kMaxIccChunk);
            payload.insert(payload.end(), icc.begin() + std::ptrdiff_t(begin), icc.begin() + std::ptrdiff_t(end));
            addMarker(markers, JPEG_APP0 + 2, std::move(payload));
        }
    }
    return markers;
}

bool writesJfifMarker(bool photoHadJfif, const std::vector<JpegMarker> &markers) {
    const bool carriesExif = std::any_of(markers.begin(), markers.end(), [](const JpegMarker &marker) {
        return marker.code == JPEG_APP0 + 1 && marker.payload.size() >= 6 &&
               std::memcmp(marker.payload.data(), "Exif\0\0", 6) == 0;
    });
    return photoHadJfif || !carriesExif;
}

bool startsWithJfif(const std::uint8_t *data, std::size_t length) {
    // 11 bytes are SOI (2), the marker (2), its length field (2) and the identifier with its zero
    // (5).
    return length >= 11 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && data[3] == 0xE0 &&
           std::memcmp(data + 6, "JFIF\0", 5) == 0;
}

std::vector<std::uint8_t> jfifPayloadOf(const std::uint8_t *data, std::size_t length) {
    if (!startsWithJfif(data, length)) return {};
    const std::size_t segment = std::size_t(data[4]) << 8 | data[5];
    // The subtraction cannot wrap, since startsWithJfif has established at least 11 bytes. A
    // stated length of 16 gives bytes 6 to 19, a payload of 14.
    if (segment < 2 || segment > length - 4) return {};
    return {data + 6, data + 4 + segment};
}

std::vector<std::uint8_t> plainJfifPayload() { return {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}; }

}  // namespace pixwork
