#pragma once
// Splits a fuzzer's input into a few small numbers and the image bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct FuzzInput {
    const uint8_t *data;
    size_t size;

    // A number in [0, limit) taken from the front of the input (0 when it is used up).
    int32_t take(int32_t limit) {
        if (size < 2) return 0;
        int32_t value = int32_t((data[0] << 8) | data[1]) % limit;
        data += 2;
        size -= 2;
        return value;
    }
};

inline void freeAll(void *a, void *b = nullptr, void *c = nullptr) {
    std::free(a);
    std::free(b);
    std::free(c);
}
