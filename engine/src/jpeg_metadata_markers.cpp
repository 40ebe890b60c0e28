#include "jpeg_metadata_markers.h"

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace pixwork {

namespace {

constexpr std::size_t kMaxMarkerPayload = 65533;
constexpr std::string_view kXmpNamespace{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kIccSignature{"ICC_PROFILE\0", 12};
constexpr std::size_t kMaxIccChunk = kMaxMarkerPayload - kIccSignature.size() - 2;

std::vector<std::uint8_t> blobOf(const vips::VImage &carrier, const char *name) {
    if (carrier.get_typeof(name) == 0) return {};
    std::size_t length = 0;
    const void *data = nullptr;
    if (vips_image_get_blob(carrier.get_image(), name, &data, &length) != 0 || !data) return {};
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    return {bytes, bytes + length};
}

void append(std::vector<std::uint8_t> &to, std::string_view text) { to.insert(to.end(), text.begin(), text.end()); }

struct ExifDataUnref {
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

// Sets tag of ifd to value in the entry's own integer format, adding the
// entry when the IFD exists without it; an IFD the block lacks is not made
// for it (an EXIF IFD of pixel sizes alone lacks the tags it requires).
void setExifInteger(ExifData *exif, ExifIfd ifd, ExifTag tag, std::uint32_t value) {
    ExifContent *content = exif->ifd[ifd];
    if (!content || content->count == 0) return;
    ExifEntry *entry = exif_content_get_entry(content, tag);
    // A value stored in any other form than one integer (an orientation as
    // text or a fraction, or with two values) is written anew.
    const bool oneInteger =
        entry && entry->components == 1 && (entry->format == EXIF_FORMAT_SHORT || entry->format == EXIF_FORMAT_LONG);
    if (entry && !oneInteger) {
        exif_content_remove_entry(content, entry);
        entry = nullptr;
    }
    if (!entry) {
        entry = exif_entry_new();
        if (!entry) return;
        entry->tag = tag;
        exif_content_add_entry(content, entry);
        exif_entry_unref(entry);  // the content holds it
        exif_entry_initialize(entry, tag);
    }
    if (!entry->data || entry->components < 1) return;
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    if (entry->format == EXIF_FORMAT_SHORT && value <= 0xFFFF) {
        exif_set_short(entry->data, order, ExifShort(value));
    } else if (entry->format == EXIF_FORMAT_LONG) {
        exif_set_long(entry->data, order, value);
    }
}

}  // namespace

std::vector<std::uint8_t> framedExif(const std::vector<std::uint8_t> &exifBlock, int width, int height) {
    std::unique_ptr<ExifData, ExifDataUnref> exif(exif_data_new());
    if (!exif) return exifBlock;
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), exifBlock.data(), unsigned(exifBlock.size()));
    if (!exif->ifd[EXIF_IFD_0] || exif->ifd[EXIF_IFD_0]->count == 0) return exifBlock;
    setExifInteger(exif.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
    setExifInteger(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, std::uint32_t(width));
    setExifInteger(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, std::uint32_t(height));
    unsigned char *saved = nullptr;
    unsigned int savedLength = 0;
    exif_data_save_data(exif.get(), &saved, &savedLength);
    if (!saved) return exifBlock;
    std::vector<std::uint8_t> result(saved, saved + savedLength);
    free(saved);
    return result;
}

namespace {

void addMarker(std::vector<JpegMarker> &markers, int code, std::vector<std::uint8_t> payload) {
    if (payload.empty() || payload.size() > kMaxMarkerPayload) return;
    markers.push_back({code, std::move(payload)});
}

}  // namespace

std::vector<JpegMarker> metadataMarkers(const vips::VImage &carrier, int width, int height) {
    std::vector<JpegMarker> markers;
    std::vector<std::uint8_t> exif = blobOf(carrier, VIPS_META_EXIF_NAME);
    if (!exif.empty()) addMarker(markers, JPEG_APP0 + 1, framedExif(exif, width, height));

    std::vector<std::uint8_t> xmp = blobOf(carrier, VIPS_META_XMP_NAME);
    if (!xmp.empty()) {
        std::vector<std::uint8_t> payload;
        append(payload, kXmpNamespace);
        payload.insert(payload.end(), xmp.begin(), xmp.end());
        addMarker(markers, JPEG_APP0 + 1, std::move(payload));
    }

    addMarker(markers, JPEG_APP0 + 13, blobOf(carrier, VIPS_META_IPTC_NAME));

    std::vector<std::uint8_t> icc = blobOf(carrier, VIPS_META_ICC_NAME);
    const std::size_t chunks = (icc.size() + kMaxIccChunk - 1) / kMaxIccChunk;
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

}  // namespace pixwork
