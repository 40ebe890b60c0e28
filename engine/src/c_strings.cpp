/*
 * Both copies come from malloc(), but a failed allocation is reported differently: the string copy
 * returns null, the byte copy throws.
 */
#include "c_strings.h"

#include <cstdlib>
#include <new>

namespace pixwork {

char *mallocString(const std::string &text) noexcept {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::uint8_t *mallocCopy(const void *data, std::size_t size) {
    auto *copy = static_cast<std::uint8_t *>(std::malloc(size > 0 ? size : 1));
    if (!copy) throw std::bad_alloc();
    // With size 0, data may be null, which memcpy must not be given.
    if (size > 0) std::memcpy(copy, data, size);
    return copy;
}

}  // namespace pixwork
