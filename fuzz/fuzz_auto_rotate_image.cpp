#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int32_t length = 0;
    freeAll(autoRotateImage(data, int32_t(size), &length));
    return 0;
}
