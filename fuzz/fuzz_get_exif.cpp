/*
 * Passes the whole input to getExif and frees the result.
 */
#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    freeAll(getExif(data, int32_t(size)));
    return 0;
}
