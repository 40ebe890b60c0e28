// renderFramedPhoto: a framed photo from the original file in one decode and
// one encode.

#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "blur_card.h"
#include "c_strings.h"
#include "composite.h"
#include "engine_error.h"
#include "engine_log.h"
#include "export_guard.h"
#include "jpeg_integrity.h"
#include "jpeg_metadata_markers.h"
#include "lossless_frame.h"
#include "photo_metadata.h"
#include "photo_resize.h"
#include "pixwork.h"
#include "raster.h"
#include "raster_codec.h"
#include "vips_image_io.h"
#include "vips_runtime.h"

using namespace pixwork;
using vips::VImage;

namespace {

int orientationOf(const VImage &image) {
    return image.get_typeof(VIPS_META_ORIENTATION) != 0 ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

// The photo, turned upright. An upright photo streams from its decoder; a
// turned one is read with random access, which the rotation needs (libvips
// then decodes it whole once).
struct UprightPhoto {
    LoadedImage loaded;  // as stored: its metadata goes to the framed image
    VImage upright;
    std::shared_ptr<std::uint8_t[]> pixels;  // what upright reads, when the engine decoded the photo itself
};

UprightPhoto loadUpright(const std::uint8_t *data, std::int32_t size) {
    LoadedImage loaded = loadStrict(data, size, VIPS_ACCESS_SEQUENTIAL);
    int orientation = orientationOf(loaded.image);
    if (orientation == 1) return {loaded, loaded.image, nullptr};
    loaded = loadStrict(data, size, VIPS_ACCESS_RANDOM, FailureStep::Load, JpegCheck::AlreadyChecked);
    try {
        return {loaded, loaded.image.autorot(), nullptr};
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::AutoRotate, error.what());
    }
}

// The photo's header (its format, orientation and metadata), its pixels not
// decoded; a photo the engine cannot read fails here, and so does one whose
// coded data is damaged when check reads it whole. The lossless path reads
// the header alone: it judges the coded data itself (any fault sends the frame
// to the quality-100 path, which checks the data whole before decoding).
LoadedImage photoHeader(const std::uint8_t *data, std::int32_t size, JpegCheck check) {
    return loadStrict(data, size, VIPS_ACCESS_SEQUENTIAL, FailureStep::Load, check);
}

PhotoSize sizeOf(const VImage &image) { return {image.width(), image.height()}; }

PhotoSize uprightSizeOf(const VImage &image) {
    const int orientation = orientationOf(image);
    const bool sidesSwapped = orientation >= 5 && orientation <= 8;
    return sidesSwapped ? PhotoSize{image.height(), image.width()} : sizeOf(image);
}

// A JPEG in YCbCr, RGB or grey at the smallest eighth of its size that is no
// smaller than target, its data checked to the end in the same pass, turned
// upright and resampled with Lanczos3; nothing for another colour space.
std::optional<UprightPhoto> uprightJpegAt(const std::uint8_t *data, std::int32_t size, const LoadedImage &header,
                                          PhotoSize target) {
    const int orientation = orientationOf(header.image);
    const bool sidesSwapped = orientation >= 5 && orientation <= 8;
    const PhotoSize stored = sizeOf(header.image);
    const PhotoSize storedTarget = sidesSwapped ? PhotoSize{target.height, target.width} : target;
    std::optional<ScaledJpeg> decoded =
        decodeCheckedJpeg(data, std::size_t(size), decoderEighthsFor(stored, storedTarget));
    if (!decoded) return std::nullopt;
    VImage pixels = VImage::new_from_memory(
                        decoded->pixels.get(),
                        std::size_t(decoded->width) * std::size_t(decoded->height) * std::size_t(decoded->bands),
                        decoded->width, decoded->height, decoded->bands, VIPS_FORMAT_UCHAR)
                        .copy(VImage::option()->set("interpretation", decoded->bands >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                                          : VIPS_INTERPRETATION_B_W));
    if (orientation != 1) {
        pixels.set(VIPS_META_ORIENTATION, orientation);
        try {
            pixels = pixels.autorot();
        } catch (const vips::VError &error) {
            throw EngineError(FailureStep::AutoRotate, error.what());
        }
    }
    return UprightPhoto{header, resizedExactly(pixels, target), decoded->pixels};
}

// The photo, turned upright, at the size the frame draws it. A JPEG drawn
// smaller is decoded smaller (a 24-megapixel photo framed at 2048 pixels
// decodes about a seventh of its pixels), in the pass that checks its data.
UprightPhoto loadUprightAt(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame) {
    if (frame.photoWidth > 0 && frame.photoHeight > 0) {
        const LoadedImage header = photoHeader(data, size, JpegCheck::HeaderOnly);
        const PhotoSize own = uprightSizeOf(header.image);
        const PhotoSize target = framedPhotoSize(frame, own);
        if (target != own && header.format == ImageFormat::Jpeg) {
            if (std::optional<UprightPhoto> photo = uprightJpegAt(data, size, header, target)) return std::move(*photo);
        }
    }
    UprightPhoto photo = loadUpright(data, size);
    const PhotoSize own = sizeOf(photo.upright);
    const PhotoSize target = framedPhotoSize(frame, own);
    if (target == own) return photo;
    VImage source = photo.upright;
    const int shrink = decoderShrinkFor(own, target);
    if (photo.loaded.format == ImageFormat::Jpeg && shrink > 1) {
        const bool turned = orientationOf(photo.loaded.image) != 1;
        source = loadJpegShrunk(data, size, shrink, turned ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL);
        try {
            if (turned) source = source.autorot();
        } catch (const vips::VError &error) {
            throw EngineError(FailureStep::AutoRotate, error.what());
        }
    }
    photo.upright = resizedExactly(source, target);
    return photo;
}

// The offsets that draw an image with its top-left corner at (x, y). Beyond
// the engine's largest side an image covers no canvas anyway, so the clamp
// changes no result and keeps the negation inside int32.
std::int32_t drawOffset(std::int32_t position) {
    auto limit = std::int32_t(kMaxImagePixels);
    return -std::clamp(position, -limit, limit);
}

// The canvas the engine can make and libjpeg can hold, checked before
// anything is decoded or drawn.
void checkCanvas(const PixworkFrame &frame) {
    checkPixelCount(frame.canvasWidth, frame.canvasHeight, FailureStep::None);
    if (frame.canvasWidth > PIXWORK_MAX_FRAME_SIDE || frame.canvasHeight > PIXWORK_MAX_FRAME_SIDE) {
        throw EngineError(FailureStep::None, "a frame of " + std::to_string(frame.canvasWidth) + "x" +
                                                 std::to_string(frame.canvasHeight) + " pixels exceeds the " +
                                                 std::to_string(PIXWORK_MAX_FRAME_SIDE) + " pixels a JPEG side holds");
    }
}

// A frame laid out for another size than the photo's (its orientation read
// differently) would cut the photo off: an error, never a cropped frame.
void checkPhotoInsideCanvas(PhotoSize photo, const PixworkFrame &frame) {
    if (frame.frameTemplate == PIXWORK_FRAME_BLUR) return;  // the card is made around the photo
    const std::int64_t right = std::int64_t(frame.photoX) + photo.width;
    const std::int64_t bottom = std::int64_t(frame.photoY) + photo.height;
    if (frame.photoX < 0 || frame.photoY < 0 || right > frame.canvasWidth || bottom > frame.canvasHeight) {
        throw EngineError(FailureStep::None, "the photo of " + std::to_string(photo.width) + "x" +
                                                 std::to_string(photo.height) + " pixels does not fit its frame of " +
                                                 std::to_string(frame.canvasWidth) + "x" +
                                                 std::to_string(frame.canvasHeight) + " at " +
                                                 std::to_string(frame.photoX) + "," + std::to_string(frame.photoY));
    }
}

// libvips asks for the card's pixels a region at a time, from its worker
// threads; each region's rows are made by CardRows and packed as
// premultiplied RGB, as the card is encoded elsewhere.
int generateCardRegion(VipsRegion *region, void * /*sequence*/, void *cardRows, void * /*unused*/,
                       gboolean * /*stop*/) {
    const auto &rows = *static_cast<const CardRows *>(cardRows);
    const VipsRect &area = region->valid;
    try {
        const std::size_t rowBytes = std::size_t(area.width) * 4;
        auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * std::size_t(area.height));
        auto rowOf = [&](int y) { return rgba.get() + std::size_t(y - area.top) * rowBytes; };
        rows.rgbaRows(area.top, area.top + area.height, area.left, area.left + area.width, rowOf);
        for (int y = area.top; y < area.top + area.height; ++y) {
            premultiplyToRgb(rowOf(y), VIPS_REGION_ADDR(region, area.left, y), std::size_t(area.width));
        }
        return 0;
    } catch (const std::exception &error) {
        vips_error("renderFramedPhoto", "%s", error.what());
        return -1;
    }
}

// The blurred card as premultiplied RGB, made while it is encoded: the whole
// card is never held in memory. rows must outlive every use of the image.
VImage blurCard(const CardRows &rows) {
    VipsImage *image = vips_image_new();
    VImage card(image);  // owns the new image from here
    vips_image_init_fields(image, rows.width(), rows.height(), 3, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                           VIPS_INTERPRETATION_sRGB, 1.0, 1.0);
    if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(image, nullptr, generateCardRegion, nullptr, const_cast<CardRows *>(&rows), nullptr) != 0) {
        throw EngineError(FailureStep::Encode, takeVipsErrorText());
    }
    return card;
}

// The overlay as the caller passed it: raw RGBA pixels of the frame's
// overlay size, read in place (the caller keeps them until the call ends), or
// an encoded image.
VImage overlayImage(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame) {
    // Random access: the framed file's thumbnail reads the overlay too.
    if (frame.overlayWidth <= 0 || frame.overlayHeight <= 0) return loadStrict(data, size, VIPS_ACCESS_RANDOM).image;
    checkPixelCount(frame.overlayWidth, frame.overlayHeight, FailureStep::None);
    if (std::int64_t(frame.overlayWidth) * frame.overlayHeight * 4 != size) {
        throw EngineError(FailureStep::None, "the overlay's pixels do not match its size");
    }
    return VImage::new_from_memory(const_cast<std::uint8_t *>(data), std::size_t(size), frame.overlayWidth,
                                   frame.overlayHeight, 4, VIPS_FORMAT_UCHAR);
}

// The frame from the photo's own JPEG data where the frame allows it;
// nothing when today's decode and quality-100 encode must make it.
std::optional<EncodedBytes> framedLosslessly(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame,
                                             const std::optional<VImage> &overlay) {
    if (frame.encoding == PIXWORK_ENCODING_REENCODE || frame.frameTemplate == PIXWORK_FRAME_BLUR) return std::nullopt;
    LoadedImage header = photoHeader(data, size, JpegCheck::HeaderOnly);
    if (header.format != ImageFormat::Jpeg) return std::nullopt;
    const VImage carrier = framedFileMetadata(header.image, frame, overlay);
    std::string fallbackReason;
    std::optional<EncodedBytes> framed =
        renderLosslessFrame(data, size, frame, orientationOf(header.image), overlay, carrier, fallbackReason);
    if (!framed) {
        printLine("renderFramedPhoto re-encodes at quality " + std::to_string(framedQuality(frame)) + ": " +
                  fallbackReason + "\n");
    }
    return framed;
}

}  // namespace

extern "C" {

char *planFramedPhoto(const uint8_t *photoData, int32_t photoSize, const PixworkFrame *frame, char **outMessage) {
    auto fail = [&](const std::string &reason) -> char * {
        writeSlot(outMessage, mallocString("planFramedPhoto error, " + reason));
        return nullptr;
    };
    return guardExport(
        [&]() -> char * {
            if (!photoData || photoSize <= 0) return fail("the photo is empty");
            if (!frame) return fail("no frame geometry");
            // What the run refuses before it draws anything, the plan refuses too.
            checkCanvas(*frame);
            ensureVipsStarted();
            const bool onWhite =
                frame->frameTemplate == PIXWORK_FRAME_BOTTOM || frame->frameTemplate == PIXWORK_FRAME_AROUND;
            if (frame->encoding == PIXWORK_ENCODING_REENCODE || !onWhite) {
                if (onWhite) {
                    const LoadedImage header = photoHeader(photoData, photoSize, JpegCheck::HeaderOnly);
                    checkPhotoInsideCanvas(framedPhotoSize(*frame, uprightSizeOf(header.image)), *frame);
                }
                writeSlot(outMessage, mallocString("planFramedPhoto success!"));
                return mallocString(planLosslessFrame(photoData, photoSize, *frame, 1).text());
            }
            LoadedImage header = photoHeader(photoData, photoSize, JpegCheck::WholeData);
            checkPhotoInsideCanvas(framedPhotoSize(*frame, uprightSizeOf(header.image)), *frame);
            FramePlan plan = header.format == ImageFormat::Jpeg
                                 ? planLosslessFrame(photoData, photoSize, *frame, orientationOf(header.image))
                                 : FramePlan{FramePath::Reencode, "not a JPEG"};
            writeSlot(outMessage, mallocString("planFramedPhoto success!"));
            return mallocString(plan.text());
        },
        [&](const EngineError &error) -> char * { return fail(error.what()); });
}

uint8_t *renderFramedPhoto(const uint8_t *photoData, int32_t photoSize, const PixworkFrame *frame,
                           const uint8_t *overlayData, int32_t overlaySize, int32_t *outLength, char **outMessage) {
    auto fail = [&](const std::string &reason) -> uint8_t * {
        writeSlot(outLength, 0);
        writeSlot(outMessage, mallocString("renderFramedPhoto error, " + reason));
        return nullptr;
    };
    return guardExport(
        [&]() -> uint8_t * {
            if (!photoData || photoSize <= 0) return fail("the photo is empty");
            if (!frame) return fail("no frame geometry");
            if (frame->frameTemplate < PIXWORK_FRAME_BOTTOM || frame->frameTemplate > PIXWORK_FRAME_BLUR) {
                return fail("unknown frame template " + std::to_string(frame->frameTemplate));
            }
            checkCanvas(*frame);
            const int quality = framedQuality(*frame);
            CanvasSize canvas{frame->canvasWidth, frame->canvasHeight};
            ensureVipsStarted();
            std::optional<VImage> overlay;
            if (overlayData && overlaySize > 0) overlay = overlayImage(overlayData, overlaySize, *frame);
            if (std::optional<EncodedBytes> framed = framedLosslessly(photoData, photoSize, *frame, overlay)) {
                writeSlot(outLength, framed->length);
                writeSlot(outMessage, mallocString("renderFramedPhoto success!"));
                return framed->data;
            }
            UprightPhoto photo = loadUprightAt(photoData, photoSize, *frame);
            checkPhotoInsideCanvas(sizeOf(photo.upright), *frame);
            // The framed file's metadata on a one-pixel image: the blur card
            // lets go of the decoded photo before it is encoded.
            const VImage metadata = framedFileMetadata(photo.loaded.image, *frame, overlay);

            // The blur card reads the photo's pixels and its small layers until the encoding ends.
            DecodedPhoto photoPixels;
            std::unique_ptr<CardRows> card;
            VImage base;
            if (frame->frameTemplate == PIXWORK_FRAME_BLUR) {
                // A large photo's layer is made at a tenth of its size; that
                // resampling's first pass runs while the photo is being decoded.
                const int photoWidth = photo.upright.width(), photoHeight = photo.upright.height();
                RgbaImage narrowed;
                if (isReducedRegime(photoWidth, photoHeight)) {
                    PhotoAndNarrowed decoded = decodeAndNarrow(photo.upright, reducedLayerWidth(photoWidth));
                    photoPixels = std::move(decoded.photo);
                    narrowed = std::move(decoded.narrowed);
                } else {
                    photoPixels.rgba = rgbaPixels(photo.upright);
                }
                photo = {};
                const RgbaImage &layerSource = narrowed.empty() ? photoPixels.rgba : narrowed;
                card = std::make_unique<CardRows>(photoPixels.rows(), layerSource, frame->left, frame->top,
                                                  frame->right, frame->bottom, frame->shadowBlur, frame->cornerRadius,
                                                  frame->backgroundBlur);
                base = blurCard(*card);
            } else {
                base = photo.upright;
            }
            VImage composite = targetOnColour(base, drawOffset(frame->photoX), drawOffset(frame->photoY), canvas,
                                              canvasRgbOf(frame->canvasColour));
            if (overlay) {
                // The blur card is made on request and may be read twice; a photo streams from its decoder.
                std::optional<StreamedArea> streamed;
                if (!card) streamed = StreamedArea::of(base, drawOffset(frame->photoX), drawOffset(frame->photoY));
                composite = overlayOver(composite, *overlay, drawOffset(frame->overlayX), drawOffset(frame->overlayY),
                                        canvas, streamed);
            }
            EncodedBytes encoded;
            try {
                encoded = encodeFramedPhoto(composite.cast(VIPS_FORMAT_UCHAR), metadata, quality,
                                            jfifPayloadOf(photoData, std::size_t(photoSize)));
            } catch (const vips::VError &error) {
                throw EngineError(FailureStep::Encode, error.what());
            }
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("renderFramedPhoto success!"));
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * { return fail(error.what()); });
}

}  // extern "C"
