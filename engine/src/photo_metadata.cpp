/*
 * Carries a photo's metadata onto another image, either block for block or edited to suit the
 * framed picture. withPhotoMetadata copies the blocks unchanged onto a copy of the pixels, while
 * framedFileMetadata fills a one-pixel carrier as the frame's metadata choice allows. Blocks kept
 * as they are travel as GValues; blocks to be edited are viewed in place, edited into new buffers
 * and copied onto the carrier. Both entry points set the orientation after the blocks are in
 * place.
 */
#include "photo_metadata.h"

#include <cstring>
#include <string>

#include "engine_error.h"
#include "exif_block.h"
#include "framed_thumbnail.h"
#include "location_fields.h"
#include "xmp_packet.h"

namespace pixwork {

namespace {

using vips::VImage;

constexpr const char *kCarriedBlocks[] = {VIPS_META_ICC_NAME, VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME,
                                          VIPS_META_IPTC_NAME};

void copyField(const VImage &from, const VImage &to, const char *name) {
    if (from.get_typeof(name) == 0) return;
    GValue value = G_VALUE_INIT;
    vips_image_get(from.get_image(), name, &value);
    vips_image_set(to.get_image(), name, &value);
    g_value_unset(&value);  // vips_image_set took its own copy
}

// A view of bytes the image owns: nothing here frees them, and they stay valid only while the
// image keeps the field.
struct Blob {
    const std::uint8_t *data = nullptr;
    std::size_t length = 0;
};

Blob blobOf(const VImage &image, const char *name) {
    if (image.get_typeof(name) == 0) return {};
    std::size_t length = 0;
    const void *data = image.get_blob(name, &length);
    return data ? Blob{static_cast<const std::uint8_t *>(data), length} : Blob{};
}

void setBlob(const VImage &image, const char *name, const void *data, std::size_t length) {
    // An empty result sets nothing, so IPTC scrubbed down to no bytes leaves the carrier without
    // the field.
    if (length > 0) vips_image_set_blob_copy(image.get_image(), name, data, length);
}

// The photo's EXIF as the framed file keeps it, with the thumbnail of the
// frame when it fits into one JPEG segment.
void carryExif(const VImage &photo, const VImage &carrier, const PixworkFrame &frame,
               const std::optional<VImage> &overlay) {
    const Blob exif = blobOf(photo, VIPS_META_EXIF_NAME);
    if (!exif.data) return;
    ExifEdit edit;
    edit.removeLocation = frame.metadata == PIXWORK_METADATA_NO_LOCATION;
    edit.pixelWidth = frame.canvasWidth;
    edit.pixelHeight = frame.canvasHeight;
    edit.thumbnail = framedThumbnail(photo, frame, overlay);
    std::optional<ByteBlock> block = editedExif(exif.data, exif.length, edit);
    // The size is known only after the edit, so the thumbnail is tried first and given up only
    // when the block comes out too long.
    if (block && block->size() > kMaxExifBytes && edit.thumbnail) {
        edit.thumbnail.reset();
        block = editedExif(exif.data, exif.length, edit);
    }
    if (!block || block->size() > kMaxExifBytes) return;
    setBlob(carrier, VIPS_META_EXIF_NAME, block->data(), block->size());
    // After the reset above this is empty, so the separate thumbnail field is set only when the
    // EXIF block was built with that thumbnail.
    if (edit.thumbnail) setBlob(carrier, kThumbnailField, edit.thumbnail->data(), edit.thumbnail->size());
}

// The photo's XMP and IPTC as the framed file keeps them, the XMP marked as
// framed. XMP that cannot be read as XML is kept as it is with every
// location, and left out without: it cannot be cleaned.
void carryXmpAndIptc(const VImage &photo, const VImage &carrier, const PixworkFrame &frame) {
    // The caller handles the choice of no metadata, so false here means that location has to go.
    const bool withLocation = frame.metadata == PIXWORK_METADATA_ALL;
    if (const Blob xmp = blobOf(photo, VIPS_META_XMP_NAME); xmp.data) {
        // The length is passed because a blob need not end in a null byte.
        const std::string packet(reinterpret_cast<const char *>(xmp.data), xmp.length);
        const XmpEdit edit{!withLocation, frame.canvasWidth, frame.canvasHeight};
        if (const std::optional<std::string> edited = editedXmp(packet, edit)) {
            setBlob(carrier, VIPS_META_XMP_NAME, edited->data(), edited->size());
        } else if (withLocation) {
            setBlob(carrier, VIPS_META_XMP_NAME, packet.data(), packet.size());
        }
    } else {
        const std::string mark = markOnlyXmp();
        setBlob(carrier, VIPS_META_XMP_NAME, mark.data(), mark.size());
    }
    if (withLocation) {
        copyField(photo, carrier, VIPS_META_IPTC_NAME);
        return;
    }
    if (const Blob iptc = blobOf(photo, VIPS_META_IPTC_NAME); iptc.data) {
        const std::vector<std::uint8_t> scrubbed = iptcWithoutLocation(iptc.data, iptc.length);
        setBlob(carrier, VIPS_META_IPTC_NAME, scrubbed.data(), scrubbed.size());
    }
}

}  // namespace

VImage withPhotoMetadata(const VImage &pixels, const VImage &source) {
    // The fields are set on a copy, so the image the caller passed in keeps its own.
    VImage result = pixels.copy();
    for (const char *name : kCarriedBlocks) copyField(source, result, name);
    result.set(VIPS_META_ORIENTATION, 1);
    return result;
}

VImage framedFileMetadata(const VImage &photo, const PixworkFrame &frame, const std::optional<VImage> &overlay) {
    // The range test relies on the choices being consecutive numbers from ALL to NONE.
    if (frame.metadata < PIXWORK_METADATA_ALL || frame.metadata > PIXWORK_METADATA_NONE) {
        throw EngineError(FailureStep::None, "unknown metadata choice " + std::to_string(frame.metadata));
    }
    // libvips may share the result of black through its operation cache, so the fields go onto a
    // copy.
    VImage carrier = VImage::black(1, 1).copy();
    copyField(photo, carrier, VIPS_META_ICC_NAME);
    if (frame.metadata != PIXWORK_METADATA_NONE) {
        carryExif(photo, carrier, frame, overlay);
        carryXmpAndIptc(photo, carrier, frame);
    }
    carrier.set(VIPS_META_ORIENTATION, 1);
    return carrier;
}

}  // namespace pixwork
