/*
 * Calls compositeImages with two images and with sizes and offsets taken from the input, negative
 * ones included. The bytes left after the numbers are cut in half, one half for each image.
 */
#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    int32_t width = input.take(1500) - 100, height = input.take(1500) - 100;
    int32_t x = input.takeArgument(-200, 400), y = input.takeArgument(-200, 400);
    int32_t sx = input.takeArgument(-200, 400), sy = input.takeArgument(-200, 400);
    size_t split = input.size / 2;
    // A made image replaces the first half alone; the second image is still the input's second
    // half.
    const uint8_t *first = made ? synthetic.data() : input.data;
    int32_t firstSize = made ? int32_t(synthetic.size()) : int32_t(split);
    // Either image can make the call slow, so both headers are checked.
    if (declaresSlowValidImage(first, size_t(firstSize)) ||
        declaresSlowValidImage(input.data + split, input.size - split)) {
        return 0;
    }
    int32_t length = 0;
    char *message = nullptr;
    uint8_t *image = compositeImages(first, input.data + split, firstSize, int32_t(input.size - split), &length, width,
                                     height, x, y, sx, sy, &message);
    freeAll(image, message);
    return 0;
}
