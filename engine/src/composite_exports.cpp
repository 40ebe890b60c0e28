// compositeImages, applyBlurShadow and generateBlurImage: the exports that
// work on decoded pixels.

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "c_strings.h"
#include "engine_error.h"
#include "engine_log.h"
#include "export_guard.h"
#include "pixwork.h"
#include "blur_card.h"
#include "composite.h"
#include "raster.h"
#include "photo_metadata.h"
#include "raster_codec.h"
#include "vips_image_io.h"
#include "vips_runtime.h"

using namespace pixwork;
using vips::VImage;

namespace {

// Settles the canvas from the requested size. A width of 0 or less takes the target's whole size
// and ignores bgHeight, while a height of 0 or less alone is filled in from the target. For an 800
// x 600 target, (0, 900) gives 800 x 600 and (1000, 0) gives 1000 x 600.
CanvasSize compositeCanvasSize(int bgWidth, int bgHeight, const VImage &target) {
    if (bgWidth <= 0) return {target.width(), target.height()};
    if (bgHeight <= 0) return {bgWidth, target.height()};
    return {bgWidth, bgHeight};
}

}  // namespace

extern "C" {

// Draws the first image on white and the second over it, then encodes in the first image's format.
// The offsets are subtracted: a targetX of 10 puts the target's left edge at canvas x -10, and
// srcX does the same for the overlay. A failure answers null, length 0 and a message.
uint8_t *compositeImages(const uint8_t *imageData1, const uint8_t *imageData2, int32_t imageData1Size,
                         int32_t imageData2Size, int32_t *outLength, int32_t bgWidth, int32_t bgHeight, int32_t targetX,
                         int32_t targetY, int32_t srcX, int32_t srcY, char **outMessage) {
    return guardExport(
        [&]() -> uint8_t * {
            printLine("pixwork lib===>compositeImages bgWidth:" + std::to_string(bgWidth) +
                      " bgHeight:" + std::to_string(bgHeight) + " targetX:" + std::to_string(targetX) +
                      " targetY:" + std::to_string(targetY) + " srcX:" + std::to_string(srcX) +
                      " srcY:" + std::to_string(srcY) + " \n");
            ensureVipsStarted();
            // Sequential access lets the pixels be read only once, from top to bottom. That is why
            // overlayOver must be told below which canvas area the target feeds.
            LoadedImage target = loadStrict(imageData1, imageData1Size, VIPS_ACCESS_SEQUENTIAL, FailureStep::None);
            LoadedImage overlay = loadStrict(imageData2, imageData2Size, VIPS_ACCESS_SEQUENTIAL, FailureStep::None);
            CanvasSize canvas = compositeCanvasSize(bgWidth, bgHeight, target.image);
            // The size can come straight from the caller, so it is checked before any pipeline of
            // that size is built.
            checkPixelCount(canvas.width, canvas.height, FailureStep::None);
            printLine("targetImage.(type) " + formatName(target.format) + " \n");
            // The target's format is also the output format, and encodeComposite writes JPEG for
            // whatever is not PNG, so other formats are refused here. The overlay's format is not
            // tested.
            if (target.format != ImageFormat::Png && target.format != ImageFormat::Jpeg) {
                throw EngineError(FailureStep::None, "unsupported target image type");
            }
            VImage canvasRgb = targetOnWhite(target.image, targetX, targetY, canvas);
            VImage composite = overlayOver(canvasRgb, overlay.image, srcX, srcY, canvas,
                                           StreamedArea::of(target.image, targetX, targetY));
            EncodedBytes encoded = encodeComposite(composite.cast(VIPS_FORMAT_UCHAR), target.image, target.format);
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("CompositeImages success!"));
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            printLine(std::string("pixwork lib===>newImg done ") + error.what() + " \n");
            writeSlot(outLength, 0);
            writeSlot(outMessage, mallocString(std::string("pixwork lib===>newImg done") + error.what()));
            return nullptr;
        });
}

uint8_t *applyBlurShadow(const uint8_t *srcImageData, int32_t imageSize, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, int32_t shadowBlur, int32_t cornerRadius, float backgroundBlur,
                         int32_t *outLength, char **outMessage) {
    // Every failure answers null, length 0 and a message.
    auto fail = [&](const std::string &message) -> uint8_t * {
        writeSlot(outLength, 0);
        writeSlot(outMessage, mallocString(message));
        return nullptr;
    };
    return guardExport(
        [&]() -> uint8_t * {
            if (!srcImageData || imageSize <= 0)
                return fail("applyBlurShadow error, the srcImageData can not be empty!");
            DecodedImage photo;
            // A decoding error gets a fixed message here. Without this inner catch it would reach
            // the outer handler, which appends the decoder's own text.
            try {
                photo = decodeRgba(srcImageData, imageSize);
            } catch (const EngineError &) {
                return fail(
                    "applyBlurShadow error, the srcImageData can not be decode to a image, check the source "
                    "file's format!");
            }
            RgbaImage framed =
                framedImage(photo.pixels, left, top, right, bottom, shadowBlur, cornerRadius, backgroundBlur);
            // Once the frame is built the decoded pixels are dropped, before the encoder needs
            // memory of its own. photo itself has to live on, because its source is handed to the
            // encoder.
            photo.pixels = RgbaImage();
            EncodedBytes encoded = encodeJpegPremultiplied(std::move(framed), 95, &photo.source);
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("applyBlurShadow success!"));
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            return fail(std::string("applyBlurShadow error, ") + error.what());
        });
}

// Blurs the photo at a working size, which is smaller for photos in the reduced regime, then
// scales it back to the photo's width and encodes it as JPEG. The second float parameter is
// ignored.
uint8_t *generateBlurImage(const uint8_t *srcImgBytes, int32_t imageSize, float sigma, float /*spareSigma*/,
                           int32_t *outLength, char **outMessage) {
    return guardExport(
        [&]() -> uint8_t * {
            StepClock clock;
            if (!srcImgBytes || imageSize <= 0) throw EngineError(FailureStep::None, "invalid srcImage [srcImgBytes]");
            // Zero, negative and NaN values all fail the comparison and become 1.0.
            double effectiveSigma = sigma > 0 ? sigma : 1.0;
            DecodedImage decoded;
            try {
                decoded = decodeRgba(srcImgBytes, imageSize);
            } catch (const EngineError &error) {
                throw EngineError(FailureStep::None, std::string("无法解码图像: ") + error.what());
            }
            const RgbaImage &photo = decoded.pixels;
            int width = photo.width();
            double factor = 1.0;
            if (isReducedRegime(photo.width(), photo.height())) {
                width = std::max(1, photo.width() / kBlurReduction);
                // The factor comes from the width after integer division, so the height follows
                // the width really used, not the nominal reduction.
                factor = double(width) / photo.width();
            }
            // Adding 0.7 before the floor rounds up from a fraction of 0.3: at factor 0.25 a
            // height of 101 gives 25 and 102 gives 26. At factor 1.0 the height is unchanged.
            int height = std::max(1, int(std::floor(factor * photo.height() + 0.7)));
            // The sigma is passed unscaled, so it applies to pixels of the working size.
            RgbaImage blurred = gaussianBlur(lanczosResize(photo, width, height), effectiveSigma);
            RgbaImage result = lanczosResize(blurred, photo.width(), 0);
            printLine("模糊处理耗时：" + clock.elapsedText() + "\n");
            EncodedBytes encoded = encodeJpegPremultiplied(std::move(result), 95);
            printLine("放大图像耗时：" + clock.elapsedText() + "\n");
            writeSlot(outLength, encoded.length);
            writeSlot(outMessage, mallocString("generateBlurImage success!"));
            printLine("pixwork lib===>generateBlurImage resultSize: " + std::to_string(encoded.length) +
                      " len(result):" + std::to_string(encoded.length) + " \n");
            return encoded.data;
        },
        [&](const EngineError &error) -> uint8_t * {
            printLine(std::string("pixwork lib===>newImg done ") + error.what() + " \n");
            writeSlot(outLength, 0);  // no message: outMessage keeps what the caller put there
            return nullptr;
        });
}

}  // extern "C"
