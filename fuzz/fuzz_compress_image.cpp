#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    uint32_t width = uint32_t(input.take(700));
    int32_t length = 0;
    char *message = nullptr, *metadata = nullptr;
    uint8_t *image = compressImage(input.data, int32_t(input.size), &length, width, 0, 90, &message, &metadata);
    freeAll(image, message, metadata);
    return 0;
}
