#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace pixwork {

// A malloc()ed, NUL-terminated copy of text; freed with free() by the caller.
// Returns null only when the allocation fails.
char *mallocString(const std::string &text) noexcept;

// A malloc()ed copy of size bytes (at least one byte is allocated, so that an
// empty result is still a pointer free() accepts); freed with free() by the caller.
std::uint8_t *mallocCopy(const void *data, std::size_t size);

// Stores value through slot when the caller gave one.
template <typename T>
void writeSlot(T *slot, T value) noexcept {
    if (slot) *slot = value;
}

}  // namespace pixwork
