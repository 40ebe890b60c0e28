#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    int32_t width = input.take(1500) - 100, height = input.take(1500) - 100;
    int32_t x = input.take(400) - 200, y = input.take(400) - 200;
    size_t split = input.size / 2;
    int32_t length = 0;
    char *message = nullptr;
    uint8_t *image = compositeImages(input.data, input.data + split, int32_t(split), int32_t(input.size - split),
                                     &length, width, height, x, y, -x, -y, &message);
    freeAll(image, message);
    return 0;
}
