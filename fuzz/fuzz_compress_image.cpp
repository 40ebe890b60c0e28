#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    // Made images are 1 to 8 pixels on one side: a target of 700 would make a
    // valid but slow upscale of up to 200 megapixels; 64 keeps the shrinks.
    int32_t limit = made ? 65 : 700;
    uint32_t width = uint32_t(input.take(limit)), height = input.take(4) == 0 ? uint32_t(input.take(limit)) : 0;
    const uint8_t *image = made ? synthetic.data() : input.data;
    int32_t imageSize = made ? int32_t(synthetic.size()) : int32_t(input.size);
    if (declaresSlowValidImage(image, size_t(imageSize))) return 0;
    int32_t length = 0;
    char *message = nullptr, *metadata = nullptr;
    uint8_t *result = compressImage(image, imageSize, &length, width, height, 90, &message, &metadata);
    freeAll(result, message, metadata);
    return 0;
}
