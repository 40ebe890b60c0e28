/*
 * Works out how far a decoder may shrink a photo and resamples the rest. The frame gives the
 * target size and quality, the two decoder functions pick the strongest reduction that still
 * covers the target, and resizedExactly closes the remaining gap.
 */
#include "photo_resize.h"

#include <algorithm>
#include <string>

#include "engine_error.h"
#include "vips_image_io.h"

namespace pixwork {

using vips::VImage;

PhotoSize framedPhotoSize(const PixworkFrame &frame, PhotoSize own) {
    // Both sides must be positive; one alone counts as no request.
    if (frame.photoWidth <= 0 || frame.photoHeight <= 0) return own;
    return {frame.photoWidth, frame.photoHeight};
}

int framedQuality(const PixworkFrame &frame) {
    if (frame.quality == 0) return 100;
    if (frame.quality < 1 || frame.quality > 100) {
        throw EngineError(FailureStep::None, "JPEG quality " + std::to_string(frame.quality) + " outside 1 to 100");
    }
    return frame.quality;
}

int decoderShrinkFor(PhotoSize own, PhotoSize target) {
    for (int shrink : {8, 4, 2}) {
        // For 4000 x 3000 and a target of 900 x 700, 8 would need 7200 pixels across, but 4 needs
        // 3600 x 2800 and fits. The products are 64-bit so that they cannot overflow.
        const bool largeEnough =
            std::int64_t(target.width) * shrink <= own.width && std::int64_t(target.height) * shrink <= own.height;
        if (largeEnough && shrink <= std::min(own.width, own.height)) return shrink;
    }
    return 1;
}

int decoderEighthsFor(PhotoSize own, PhotoSize target) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        // Adding 7 rounds up: 1001 pixels at 4 eighths give 4011 / 8 = 501.
        const std::int64_t width = (std::int64_t(own.width) * eighths + 7) / 8;
        const std::int64_t height = (std::int64_t(own.height) * eighths + 7) / 8;
        if (width >= target.width && height >= target.height) return eighths;
    }
    return 8;
}

VImage resizedExactly(const VImage &image, PhotoSize target) {
    checkPixelCount(target.width, target.height, FailureStep::Resize);
    if (image.width() == target.width && image.height() == target.height) return image;
    const double horizontal = double(target.width) / image.width();
    const double vertical = double(target.height) / image.height();
    auto resize = [&](const VImage &in) {
        return in.resize(horizontal, VImage::option()->set("vscale", vertical)->set("kernel", VIPS_KERNEL_LANCZOS3));
    };
    try {
        // Premultiplying keeps the colour of transparent pixels from bleeding into their
        // neighbours; the cast restores the pixel format, which premultiplying turns into float.
        VImage out =
            image.has_alpha() ? resize(image.premultiply()).unpremultiply().cast(image.format()) : resize(image);
        // libvips rounds each side; a side a pixel off is cut or repeated at its end.
        if (out.width() != target.width || out.height() != target.height) {
            out = out.embed(0, 0, target.width, target.height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
        }
        return out;
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Resize, error.what());
    }
}

}  // namespace pixwork
