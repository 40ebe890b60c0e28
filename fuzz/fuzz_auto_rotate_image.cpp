/*
 * Runs autoRotateImage on an image made here or on the raw input.
 */
#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    int32_t length = 0;
    // Made images need no size check: 16383 x 8 is 131064 pixels, well under the megapixel limit.
    if (made) {
        freeAll(autoRotateImage(synthetic.data(), int32_t(synthetic.size()), &length));
    } else if (!declaresSlowValidImage(data, size)) {
        // data still starts at the input's first byte, so a file that begins with an even number,
        // such as a JPEG's FF D8, arrives whole.
        freeAll(autoRotateImage(data, int32_t(size), &length));
    }
    return 0;
}
