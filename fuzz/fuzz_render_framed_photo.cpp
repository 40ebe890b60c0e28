/*
 * Builds one framing request from the fuzzer's input and runs it through the library. The input
 * first yields an image or leaves its own bytes to serve as one, then the frame's fields. The
 * canvas comes last because it is sized from the dimensions the image declares. Requests judged
 * slow stop before the overlay is allocated.
 */
#include <algorithm>

#include "fuzz_input.h"
#include "pixwork.h"

namespace {

// Raw RGBA overlay pixels: stripes of transparent, half-transparent and
// opaque columns, so that the blend meets every kind of column.
std::vector<uint8_t> stripedOverlay(int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *px = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            px[0] = uint8_t(x * 3), px[1] = uint8_t(y * 5), px[2] = 40;
            // Alpha changes every seven columns and repeats after 21: x 0 to 6 gives 0, 7 to 13
            // gives 128, 14 to 20 gives 255.
            px[3] = (x / 7) % 3 == 0 ? 0 : (x / 7) % 3 == 1 ? 128 : 255;
        }
    }
    return pixels;
}

}  // namespace

// renderFramedPhoto with every template, the photo and the overlay anywhere
// on the canvas, and readMetadataDocument on the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    PixworkFrame frame{};
    frame.frameTemplate = input.take(4);  // 3 is not a template
    frame.left = input.takeArgument(-20, 200, true), frame.top = input.takeArgument(-20, 200, true);
    frame.right = input.takeArgument(0, 200, true), frame.bottom = input.takeArgument(0, 200, true);
    frame.shadowBlur = input.takeArgument(0, 100), frame.cornerRadius = input.takeArgument(0, 300);
    frame.backgroundBlur = input.takeBlur(100);
    frame.photoX = input.takeArgument(-50, 100), frame.photoY = input.takeArgument(-50, 100);
    frame.overlayX = input.takeArgument(-50, 400), frame.overlayY = input.takeArgument(-50, 400);
    frame.overlayWidth = 1 + input.take(300), frame.overlayHeight = 1 + input.take(60);
    const uint8_t *image = made ? synthetic.data() : input.data;
    int32_t imageSize = made ? int32_t(synthetic.size()) : int32_t(input.size);

    char *message = nullptr;
    freeAll(readMetadataDocument(image, imageSize, &message), message);

    DeclaredSize photo = declaredSize(image, size_t(imageSize));
    bool blur = frame.frameTemplate == PIXWORK_FRAME_BLUR;
    // Only the blur template adds the margins to the card: a photo 100 wide with left 10 and right
    // 20 makes a card of 130, and otherwise 100.
    double cardWidth = blur ? photo.width + frame.left + frame.right : photo.width;
    double cardHeight = blur ? photo.height + frame.top + frame.bottom : photo.height;
    // The clamp comes before the cast, since converting a double outside the range of int32_t is
    // undefined.
    frame.canvasWidth = int32_t(std::clamp(cardWidth + input.take(100), 1.0, 20000.0));
    frame.canvasHeight = int32_t(std::clamp(cardHeight + input.take(100), 1.0, 20000.0));
    double canvas = double(frame.canvasWidth) * frame.canvasHeight;
    if (isSlowValidSize(canvas) || isSlowValidSize(cardWidth * cardHeight) ||
        (blur && isSlowValidBlur(cardWidth * cardHeight, std::max(float(frame.shadowBlur), frame.backgroundBlur)))) {
        return 0;
    }
    std::vector<uint8_t> overlay = stripedOverlay(frame.overlayWidth, frame.overlayHeight);
    int32_t length = 0;
    // The first message has already gone to freeAll, so the pointer is cleared before the second
    // call and its own freeAll.
    message = nullptr;
    uint8_t *framed =
        renderFramedPhoto(image, imageSize, &frame, overlay.data(), int32_t(overlay.size()), &length, &message);
    freeAll(framed, message);
    return 0;
}
