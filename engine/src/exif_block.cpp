#include "exif_block.h"

#include <libexif/exif-data.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pixwork {

namespace {

struct ExifDataFree {
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataRef = std::unique_ptr<ExifData, ExifDataFree>;

// Loaded as libvips loads it: no "fixing" that adds or drops tags, unknown
// tags kept.
ExifDataRef loadExif(const std::uint8_t *exif, std::size_t length) {
    if (length < 6 || length > UINT_MAX || std::memcmp(exif, "Exif\0\0", 6) != 0) return nullptr;
    ExifDataRef data(exif_data_new());
    if (!data) return nullptr;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), exif, unsigned(length));
    if (exif_data_get_byte_order(data.get()) != EXIF_BYTE_ORDER_INTEL &&
        exif_data_get_byte_order(data.get()) != EXIF_BYTE_ORDER_MOTOROLA)
        return nullptr;
    return data;
}

void removeAllEntries(ExifContent *content) {
    while (content->count > 0) exif_content_remove_entry(content, content->entries[content->count - 1]);
}

void setShort(ExifData *data, ExifIfd ifd, ExifTag tag, unsigned value) {
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->data)
        exif_set_short(entry->data, exif_data_get_byte_order(data), ExifShort(value));
}

// Pixel sizes are SHORT or LONG; only present ones change.
void setDimension(ExifData *data, ExifIfd ifd, ExifTag tag, int value) {
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || entry->components != 1 || !entry->data || value <= 0) return;
    if (entry->format == EXIF_FORMAT_LONG) {
        exif_set_long(entry->data, exif_data_get_byte_order(data), ExifLong(value));
    } else if (entry->format == EXIF_FORMAT_SHORT && value <= 65535) {
        exif_set_short(entry->data, exif_data_get_byte_order(data), ExifShort(value));
    }
}

// libexif frees the thumbnail with the default allocator, free().
void replaceThumbnail(ExifData *data, const std::optional<ByteBlock> &thumbnail) {
    std::free(data->data);
    data->data = nullptr;
    data->size = 0;
    if (!thumbnail) {
        removeAllEntries(data->ifd[EXIF_IFD_1]);
        return;
    }
    data->data = static_cast<unsigned char *>(std::malloc(thumbnail->size()));
    if (!data->data) return;
    std::memcpy(data->data, thumbnail->data(), thumbnail->size());
    data->size = unsigned(thumbnail->size());
    // A thumbnail's IFD says it is JPEG compressed.
    if (!exif_content_get_entry(data->ifd[EXIF_IFD_1], EXIF_TAG_COMPRESSION)) {
        ExifEntry *entry = exif_entry_new();
        if (!entry) return;
        exif_content_add_entry(data->ifd[EXIF_IFD_1], entry);
        exif_entry_initialize(entry, EXIF_TAG_COMPRESSION);
        exif_entry_unref(entry);
    }
    setShort(data, EXIF_IFD_1, EXIF_TAG_COMPRESSION, 6);
    // The new thumbnail is upright; a camera's IFD1 may still say its own was turned.
    if (ExifEntry *orientation = exif_content_get_entry(data->ifd[EXIF_IFD_1], EXIF_TAG_ORIENTATION))
        exif_content_remove_entry(data->ifd[EXIF_IFD_1], orientation);
}

}  // namespace

std::optional<ByteBlock> editedExif(const std::uint8_t *exif, std::size_t length, const ExifEdit &edit) {
    ExifDataRef data = loadExif(exif, length);
    if (!data) return std::nullopt;
    if (edit.removeLocation) removeAllEntries(data->ifd[EXIF_IFD_GPS]);
    setShort(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
    setDimension(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, edit.pixelWidth);
    setDimension(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, edit.pixelHeight);
    setDimension(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, edit.pixelWidth);
    setDimension(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, edit.pixelHeight);
    replaceThumbnail(data.get(), edit.thumbnail);
    unsigned char *saved = nullptr;
    unsigned int savedLength = 0;
    exif_data_save_data(data.get(), &saved, &savedLength);
    if (!saved || savedLength == 0) {
        std::free(saved);
        return std::nullopt;
    }
    ByteBlock block(saved, saved + savedLength);
    std::free(saved);  // libexif's default allocator
    return block;
}

}  // namespace pixwork
