#include "photo_metadata.h"

namespace pixwork {

namespace {

constexpr const char *kCarriedBlocks[] = {VIPS_META_ICC_NAME, VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME,
                                          VIPS_META_IPTC_NAME};

}  // namespace

vips::VImage withPhotoMetadata(const vips::VImage &pixels, const vips::VImage &source) {
    vips::VImage result = pixels.copy();
    for (const char *name : kCarriedBlocks) {
        if (source.get_typeof(name) == 0) continue;
        GValue value = G_VALUE_INIT;
        vips_image_get(source.get_image(), name, &value);
        vips_image_set(result.get_image(), name, &value);
        g_value_unset(&value);  // vips_image_set took its own copy
    }
    result.set(VIPS_META_ORIENTATION, 1);
    return result;
}

}  // namespace pixwork
