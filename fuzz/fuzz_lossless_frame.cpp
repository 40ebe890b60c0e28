#include <algorithm>

#include "fuzz_input.h"
#include "fuzz_jpeg_structures.h"
#include "pixwork.h"

namespace {

// A small JPEG of every kind the lossless frame reads: any sampling,
// baseline or progressive, with or without restart intervals and optimized
// tables, turned by any EXIF orientation.
bool takeSyntheticJpeg(FuzzInput &input, std::vector<uint8_t> &image) {
    if (!vipsStarted()) return false;
    const int width = 1 + input.take(160), height = 1 + input.take(160);
    static constexpr VipsForeignSubsample kSubsampling[] = {VIPS_FOREIGN_SUBSAMPLE_ON, VIPS_FOREIGN_SUBSAMPLE_OFF};
    vips::VImage pixels = (vips::VImage::xyz(width, height)[0] * 5 + vips::VImage::xyz(width, height)[1] * 3)
                              .cast(VIPS_FORMAT_UCHAR);
    if (input.take(3) != 0) {
        pixels = pixels.bandjoin_const({90, 200}).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    pixels = pixels.copy();
    pixels.set("orientation", 1 + input.take(8));
    void *bytes = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(pixels.get_image(), &bytes, &length, "Q", 1 + input.take(100), "subsample_mode",
                             kSubsampling[input.take(2)], "interlace", input.take(2) == 1, "optimize_coding",
                             input.take(2) == 1, "restart_interval", input.take(4), nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    image.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + length);
    g_free(bytes);
    // A mutation of the made file, so that damaged bodies of every kind are met.
    const int32_t flips = input.take(4);
    for (int32_t i = 0; i < flips && !image.empty(); ++i) {
        image[size_t(input.take(32767)) % image.size()] ^= uint8_t(1 + input.take(255));
    }
    return true;
}

int orientationOf(const uint8_t *bytes, size_t length) {
    VipsImage *header = vips_image_new_from_buffer(bytes, length, "", nullptr);
    if (!header) {
        vips_error_clear();
        return 1;
    }
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION)) vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation);
    g_object_unref(header);
    return orientation;
}

}  // namespace

// planFramedPhoto and renderFramedPhoto's lossless path: the white band or
// the white border (on the block grid or beside it) around a JPEG photo: the
// input's own bytes, a JPEG libvips made, or one libjpeg made in any
// sampling and structure and then edited (see fuzz_jpeg_structures.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = false;
    switch (input.take(3)) {
        case 1:
            made = takeSyntheticJpeg(input, synthetic);
            break;
        case 2:
            synthetic = fuzz_jpeg::takeEditedJpeg(input);
            made = !synthetic.empty() && vipsStarted();
            break;
        default:
            break;
    }
    const bool around = input.take(2) == 1;
    const int32_t border = around ? input.take(5) * 8 + input.take(2) * input.take(8) : 0;
    const int32_t band = input.take(200);
    const uint8_t *image = made ? synthetic.data() : input.data;
    const size_t imageSize = made ? synthetic.size() : input.size;
    if (imageSize == 0 || imageSize > size_t(INT32_MAX)) return 0;

    DeclaredSize photo = declaredSize(image, imageSize);
    if (orientationOf(image, imageSize) >= 5) std::swap(photo.width, photo.height);
    PixworkFrame frame{};
    frame.frameTemplate = around ? PIXWORK_FRAME_AROUND : PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = int32_t(std::clamp(photo.width + 2 * border, 1.0, 20000.0));
    frame.canvasHeight = int32_t(std::clamp(photo.height + border + band, 1.0, 20000.0));
    frame.photoX = frame.photoY = border;
    frame.overlayX = input.takeArgument(-50, 400), frame.overlayY = input.takeArgument(-50, 400);
    frame.overlayWidth = 1 + input.take(300), frame.overlayHeight = 1 + input.take(60);
    if (isSlowValidSize(double(frame.canvasWidth) * frame.canvasHeight)) return 0;
    std::vector<uint8_t> overlay(size_t(frame.overlayWidth) * size_t(frame.overlayHeight) * 4, 0);
    for (size_t i = 3; i < overlay.size(); i += 8) overlay[i] = 255;

    char *message = nullptr;
    freeAll(planFramedPhoto(image, int32_t(imageSize), &frame, &message), message);
    int32_t length = 0;
    message = nullptr;
    uint8_t *framed =
        renderFramedPhoto(image, int32_t(imageSize), &frame, overlay.data(), int32_t(overlay.size()), &length, &message);
    freeAll(framed, message);
    return 0;
}
