#pragma once
// Mutations of an image made in the driver: pairs of (offset, value) taken
// from the fuzzer's input flip bytes of a well-formed file, so that the
// fuzzer reaches deep into a format's structure without a seed file.

#include <cstdint>
#include <vector>

#include "fuzz_input.h"

// Each remaining pair of the input XORs one byte of image (offset modulo its size).
inline void applyMutations(FuzzInput &input, std::vector<uint8_t> &image) {
    if (image.empty()) return;
    while (input.size >= 3) {
        const size_t offset = (size_t(input.data[0]) << 8 | input.data[1]) % image.size();
        image[offset] ^= input.data[2];
        input.data += 3;
        input.size -= 3;
    }
}
