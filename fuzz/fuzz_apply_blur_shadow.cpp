/*
 * Takes margins, shadow, radius and blur from the front of the input, then frames either an image
 * made here or the bytes that remain. Canvases that would be valid but slow are dropped before the
 * engine is called.
 */
#include <algorithm>

#include "fuzz_input.h"
#include "pixwork.h"

// applyBlurShadow, and generateBlurImage on the same image with the same blur.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    int32_t left = input.takeArgument(-20, 200, true), top = input.takeArgument(-20, 200, true);
    int32_t right = input.takeArgument(0, 200, true), bottom = input.takeArgument(0, 200, true);
    int32_t shadow = input.takeArgument(0, 100), radius = input.takeArgument(0, 300);
    float background = input.takeBlur(100);
    const uint8_t *image = made ? synthetic.data() : input.data;
    int32_t imageSize = made ? int32_t(synthetic.size()) : int32_t(input.size);
    DeclaredSize photo = declaredSize(image, size_t(imageSize));
    // The sum starts from a double, so two margins of 2147483647 add up without int overflow.
    double canvas = (photo.width + left + right) * (photo.height + top + bottom);
    if (isSlowValidSize(canvas) || isSlowValidBlur(canvas, std::max(float(shadow), background))) return 0;
    int32_t length = 0;
    char *message = nullptr;
    uint8_t *card =
        applyBlurShadow(image, imageSize, left, top, right, bottom, shadow, radius, background, &length, &message);
    freeAll(card, message);
    // freeAll leaves the old pointer in message; clearing it keeps the second call's freeAll from
    // freeing it again.
    message = nullptr;
    freeAll(generateBlurImage(image, imageSize, background, 0.f, &length, &message), message);
    return 0;
}
