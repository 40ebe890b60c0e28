#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    int32_t left = input.take(200) - 20, top = input.take(200) - 20, right = input.take(200), bottom = input.take(200);
    int32_t shadow = input.take(100), radius = input.take(300);
    float background = float(input.take(100));
    int32_t length = 0;
    char *message = nullptr;
    uint8_t *image = applyBlurShadow(input.data, int32_t(input.size), left, top, right, bottom, shadow, radius,
                                     background, &length, &message);
    freeAll(image, message);
    return 0;
}
