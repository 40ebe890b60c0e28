/*
 * Recognizes a photo's container by its first bytes and copies its metadata blocks out without
 * their container headers. A JPEG is walked segment by segment up to its first scan, while a HEIF
 * file is opened through libheif and asked for its primary image's items. A block that is absent
 * or cannot be read stays empty, so callers get no error, just less data.
 */
#include "metadata_blocks.h"

#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <map>
#include <string_view>

#include "heif_container.h"
#include "heif_handles.h"
#include "jpeg_segments.h"

namespace pixwork {

namespace {

// A thermal camera's record is split over at most 256 segments of 64 KB.
constexpr std::size_t kMostFlirBytes = 256 * 65536;
// Metadata blocks of a HEIF file larger than this are not a camera's.
constexpr std::size_t kMostHeifMetadataBytes = 16 * 1024 * 1024;

// The lengths are given because the literals hold NULs, at which a string_view made from a plain
// literal would stop.
constexpr std::string_view kExifHeader{"Exif\0\0", 6};
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kFlirHeader{"FLIR\0", 5};

bool startsWith(const std::uint8_t *data, std::size_t length, std::string_view prefix) {
    return length >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

PhotoMetadataBlocks jpegBlocks(const std::uint8_t *data, std::size_t size) {
    PhotoMetadataBlocks blocks;
    // Keyed by part index, so the parts are later visited in ascending order whatever their order
    // in the file.
    std::map<int, std::vector<std::uint8_t>> flirParts;
    std::size_t flirBytes = 0;
    forEachJpegSegment(data, size, [&](const JpegSegment &segment) {
        if (segment.code == 0xDA) return false;  // the metadata comes before the first scan
        if (segment.code != 0xE1) return true;
        // The first EXIF and the first XMP segment win, since a filled block is not assigned
        // again.
        if (blocks.exif.empty() && startsWith(segment.payload, segment.length, kExifHeader)) {
            blocks.exif.assign(segment.payload + kExifHeader.size(), segment.payload + segment.length);
        } else if (blocks.xmp.empty() && startsWith(segment.payload, segment.length, kXmpHeader)) {
            blocks.xmp.assign(reinterpret_cast<const char *>(segment.payload) + kXmpHeader.size(), segment.length - kXmpHeader.size());
        } else if (startsWith(segment.payload, segment.length, kFlirHeader) && segment.length > 8) {
            // "FLIR\0", a version byte, this part's index, the last part's index.
            const int index = segment.payload[6];
            // A repeated index keeps its first part. The limit counts whole payloads, including
            // the 8 header bytes that are not stored.
            if (!flirParts.contains(index) && flirBytes + segment.length <= kMostFlirBytes) {
                flirParts[index].assign(segment.payload + 8, segment.payload + segment.length);
                flirBytes += segment.length;
            }
        }
        return true;
    });
    // The parts join in their order only when none is missing.
    int expected = 0;
    for (const auto &[index, part] : flirParts) {
        // Indexes must run 0, 1, 2 and so on. With 0, 1 and 3, the last one meets an expected 2
        // and the whole record is dropped, as a joined record with a gap would be misread.
        if (index != expected++) {
            blocks.flir.clear();
            break;
        }
        blocks.flir.insert(blocks.flir.end(), part.begin(), part.end());
    }
    return blocks;
}

// Returns the first of at most eight items of this type that has the content type (if one is
// given), has an acceptable size and reads without error; an empty vector when there is none.
std::vector<std::uint8_t> heifMetadata(heif_image_handle *handle, const char *type, const char *contentType) {
    heif_item_id ids[8];
    const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids, 8);
    for (int i = 0; i < count; ++i) {
        if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, ids[i]), contentType) != 0) continue;
        const std::size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
        if (size == 0 || size > kMostHeifMetadataBytes) continue;
        std::vector<std::uint8_t> block(size);
        if (heif_image_handle_get_metadata(handle, ids[i], block.data()).code == heif_error_Ok) return block;
    }
    return {};
}

PhotoMetadataBlocks heifBlocks(const std::uint8_t *data, std::size_t size) {
    PhotoMetadataBlocks blocks;
    HeifContextRef context(heif_context_alloc());
    // libheif reads straight from data here, so data must stay valid as long as the context; both
    // the context and the handle end with this function.
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok) return blocks;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return blocks;
    HeifHandleRef handle(primary);
    // A HEIF EXIF item starts with the offset of the TIFF header after its first four bytes.
    const std::vector<std::uint8_t> exif = heifMetadata(handle.get(), "Exif", nullptr);
    if (exif.size() > 4) {
        const std::uint32_t skip = std::uint32_t(exif[0]) << 24 | std::uint32_t(exif[1]) << 16 | std::uint32_t(exif[2]) << 8 | exif[3];
        // The offset is big-endian and counts from after its own four bytes: 0, 0, 0, 6 skips an
        // "Exif\0\0" and starts the block at byte 10. Comparing with size - 4 cannot wrap, because
        // the size is above 4 here.
        if (skip < exif.size() - 4) blocks.exif.assign(exif.begin() + 4 + skip, exif.end());
    }
    const std::vector<std::uint8_t> xmp = heifMetadata(handle.get(), "mime", "application/rdf+xml");
    blocks.xmp.assign(xmp.begin(), xmp.end());
    return blocks;
}

}  // namespace

PhotoMetadataBlocks metadataBlocksOf(const std::uint8_t *data, std::size_t size) {
    if (!data || size < 4) return {};
    if (data[0] == 0xFF && data[1] == 0xD8) return jpegBlocks(data, size);
    // isHeif takes a 32-bit signed length, so a larger file is turned away before the cast could
    // change its size.
    if (size <= std::size_t(INT32_MAX) && isHeif(data, std::int32_t(size))) return heifBlocks(data, size);
    return {};
}

}  // namespace pixwork
