#include "framed_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "composite.h"
#include "engine_error.h"
#include "photo_resize.h"
#include "vips_blob.h"
#include "vips_image_io.h"

namespace pixwork {

namespace {

using vips::VImage;

// A "thumbnail" larger than this is no thumbnail; the frame goes without one.
constexpr std::int64_t kMostThumbnailPixels = 1'000'000;
constexpr int kThumbnailQuality = 80;

int orientationOf(const VImage &image) {
    return image.get_typeof(VIPS_META_ORIENTATION) != 0 ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

std::optional<VImage> uprightExifThumbnail(const VImage &photo) {
    if (photo.get_typeof(kThumbnailField) == 0) return std::nullopt;
    std::size_t length = 0;
    const void *bytes = photo.get_blob(kThumbnailField, &length);
    if (!bytes || length == 0) return std::nullopt;
    const VipsBlobRef blob(vips_blob_copy(bytes, length));
    VipsImage *out = nullptr;
    if (vips_call("jpegload_buffer", blob.get(), &out, nullptr) != 0 || !out) {
        vips_error_clear();
        return std::nullopt;
    }
    VImage thumbnail(out, vips::STEAL);
    if (std::int64_t(thumbnail.width()) * thumbnail.height() > kMostThumbnailPixels) return std::nullopt;
    thumbnail = toColour8(thumbnail).copy_memory();
    thumbnail.set(VIPS_META_ORIENTATION, orientationOf(photo));
    return thumbnail.autorot();
}

int atLeastOne(double side) { return int(std::clamp(std::lround(side), 1L, long(kMaxImagePixels))); }

// image resampled to exactly width x height (at least one pixel each).
VImage resizedTo(const VImage &image, double width, double height) {
    const double horizontal = double(atLeastOne(width)) / image.width();
    const double vertical = double(atLeastOne(height)) / image.height();
    return image.resize(horizontal, VImage::option()->set("vscale", vertical));
}

// The overlay at thumbnail size. Every few pixels are picked first (leaving
// twice the final size), so only a small image is premultiplied and resampled:
// at a thirtieth of the size, texts are shapes and the picking is not seen.
VImage resizedWithAlpha(const VImage &rgba, double width, double height) {
    const int pickX = std::max(1, int(rgba.width() / std::max(1.0, width) / 2));
    const int pickY = std::max(1, int(rgba.height() / std::max(1.0, height) / 2));
    const VImage picked = pickX > 1 || pickY > 1 ? rgba.subsample(pickX, pickY).copy_memory() : rgba;
    return resizedTo(picked.premultiply(), width, height).unpremultiply().cast(VIPS_FORMAT_UCHAR);
}

int scaledOffset(std::int32_t position, double scale) {
    return int(std::clamp(std::lround(position * scale), -1'000'000L, 1'000'000L));
}

// The photo as the frame shows it, at scale: the photo itself, or the blur
// card around it (its background an enlarged, blurred copy of the photo).
VImage placedPhoto(const VImage &upright, const PixworkFrame &frame, double scale, int photoWidth, int photoHeight) {
    VImage photo = resizedTo(upright, photoWidth * scale, photoHeight * scale);
    if (frame.frameTemplate != PIXWORK_FRAME_BLUR) return photo;
    const double cardWidth = double(photoWidth) + frame.left + frame.right;
    const double cardHeight = double(photoHeight) + frame.top + frame.bottom;
    VImage card = resizedTo(upright, cardWidth * scale, cardHeight * scale).gaussblur(2.0).cast(VIPS_FORMAT_UCHAR);
    return card.insert(photo, scaledOffset(frame.left, scale), scaledOffset(frame.top, scale));
}

}  // namespace

std::optional<ByteBlock> framedThumbnail(const VImage &photo, const PixworkFrame &frame,
                                         const std::optional<VImage> &overlay) {
    try {
        std::optional<VImage> upright = uprightExifThumbnail(photo);
        if (!upright) return std::nullopt;
        const bool turned = orientationOf(photo) >= 5 && orientationOf(photo) <= 8;
        const PhotoSize drawn =
            framedPhotoSize(frame, {turned ? photo.height() : photo.width(), turned ? photo.width() : photo.height()});
        const int photoWidth = drawn.width, photoHeight = drawn.height;
        // Shrunk, never enlarged: a frame smaller than a thumbnail is its own size.
        const double scale = std::min(1.0, double(kThumbnailSide) / std::max(frame.canvasWidth, frame.canvasHeight));
        const int width = atLeastOne(frame.canvasWidth * scale), height = atLeastOne(frame.canvasHeight * scale);

        VImage canvas = (VImage::black(width, height, VImage::option()->set("bands", 3)) + canvasRgbOf(frame.canvasColour))
                            .cast(VIPS_FORMAT_UCHAR)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        canvas = canvas.insert(placedPhoto(*upright, frame, scale, photoWidth, photoHeight),
                               scaledOffset(frame.photoX, scale), scaledOffset(frame.photoY, scale));
        if (overlay) {
            VImage small = resizedWithAlpha(toRgba8(*overlay), overlay->width() * scale, overlay->height() * scale);
            canvas = canvas
                         .composite2(small, VIPS_BLEND_MODE_OVER,
                                     VImage::option()
                                         ->set("x", scaledOffset(frame.overlayX, scale))
                                         ->set("y", scaledOffset(frame.overlayY, scale)))
                         .extract_band(0, VImage::option()->set("n", 3))
                         .cast(VIPS_FORMAT_UCHAR);
        }
        const EncodedBytes encoded =
            saveToMemory(canvas, ImageFormat::Jpeg, VImage::option()->set("Q", kThumbnailQuality)->set("strip", true),
                         FailureStep::Encode);
        ByteBlock jpeg(encoded.data, encoded.data + encoded.length);
        std::free(encoded.data);
        return jpeg;
    } catch (const vips::VError &) {
        vips_error_clear();
        return std::nullopt;
    } catch (const EngineError &) {
        return std::nullopt;
    }
}

}  // namespace pixwork
