#include "fuzz_input.h"
#include "pixwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input{data, size};
    std::vector<uint8_t> synthetic;
    bool made = takeSyntheticImage(input, synthetic);
    uint32_t width = uint32_t(input.take(700)), height = input.take(4) == 0 ? uint32_t(input.take(700)) : 0;
    const uint8_t *image = made ? synthetic.data() : input.data;
    int32_t imageSize = made ? int32_t(synthetic.size()) : int32_t(input.size);
    int32_t length = 0;
    char *message = nullptr, *metadata = nullptr;
    uint8_t *result = compressImage(image, imageSize, &length, width, height, 90, &message, &metadata);
    freeAll(result, message, metadata);
    return 0;
}
