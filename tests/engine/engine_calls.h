/*
 * The wrappers hand byte vectors to the exports and gather what comes back in an EngineAnswer,
 * which frees the image buffer when it is destroyed. Where an export reports text, the wrapper
 * passes the address of a null char pointer, and takeStrings then copies the text and frees the
 * original. Nothing here asserts: a failed call is returned like any other, and the test judges it
 * by the image, length and message.
 */
#pragma once
// Calls the engine's C exports and takes ownership of what they return.

#include <cstdlib>
#include <memory>
#include <string>

#include "pixwork.h"
#include "test_images.h"

// The buffers come from a C interface and are released with free, where unique_ptr's default
// deleter would call delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

struct EngineAnswer {
    std::unique_ptr<uint8_t, FreeDeleter> image;
    // Starts at -1 so that a test can tell an export that wrote length 0 from one that never
    // touched the slot.
    int32_t length = -1;
    std::string message;
    std::string metadata;
    // An absent text and an empty one both leave the string empty; the two flags tell them apart.
    bool messageWritten = false;
    bool metadataWritten = false;

    // Copies the buffer, so the result outlives a temporary answer, as in
    // callAutoRotate(photo).bytes(). Without an image the length is ignored and the vector is
    // empty.
    testing_support::Bytes bytes() const {
        return image ? testing_support::Bytes(image.get(), image.get() + length) : testing_support::Bytes{};
    }
    // Call this only on an answer that holds an image: unlike bytes(), it passes pointer and
    // length on unchecked, and a length of -1 would turn into a huge size.
    testing_support::ImageInfo info() const { return testing_support::inspect(image.get(), std::size_t(length)); }
};

// Takes over both pointers, which the caller must not use afterwards. Either may be null: its flag
// stays false, its string stays empty, and free does nothing.
inline void takeStrings(EngineAnswer &answer, char *message, char *metadata) {
    answer.messageWritten = message != nullptr;
    answer.metadataWritten = metadata != nullptr;
    if (message) answer.message = message;
    if (metadata) answer.metadata = metadata;
    std::free(message);
    std::free(metadata);
}

inline EngineAnswer callCompress(const testing_support::Bytes &input, uint32_t width, uint32_t height,
                                 int32_t quality) {
    EngineAnswer answer;
    char *message = nullptr, *metadata = nullptr;
    // Empty input is passed as a null pointer with size 0, since data() of an empty vector may or
    // may not be null.
    answer.image.reset(compressImage(input.empty() ? nullptr : input.data(), int32_t(input.size()), &answer.length,
                                     width, height, quality, &message, &metadata));
    takeStrings(answer, message, metadata);
    return answer;
}

// This export has no text slots, so a failure shows only in the image and the length.
inline EngineAnswer callAutoRotate(const testing_support::Bytes &input) {
    EngineAnswer answer;
    answer.image.reset(autoRotateImage(input.empty() ? nullptr : input.data(), int32_t(input.size()), &answer.length));
    return answer;
}

// Both pointers come before both sizes in the export's arguments. Input pointers go through as
// data() gives them, with no switch to null for an empty vector.
inline EngineAnswer callComposite(const testing_support::Bytes &first, const testing_support::Bytes &second,
                                  int32_t bgWidth, int32_t bgHeight, int32_t targetX, int32_t targetY, int32_t srcX = 0,
                                  int32_t srcY = 0) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(compositeImages(first.data(), second.data(), int32_t(first.size()), int32_t(second.size()),
                                       &answer.length, bgWidth, bgHeight, targetX, targetY, srcX, srcY, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

// The framed photo, without an overlay.
inline EngineAnswer callRenderFramed(const testing_support::Bytes &photo, const PixworkFrame &frame) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(renderFramedPhoto(photo.empty() ? nullptr : photo.data(), int32_t(photo.size()), &frame,
                                         nullptr, 0, &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

inline EngineAnswer callConvertHeif(const testing_support::Bytes &heif, int32_t quality = 100) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(convertHeifToJpeg(heif.empty() ? nullptr : heif.data(), int32_t(heif.size()), quality,
                                         &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

// An aggregate, so a test can write the seven values as one braced list; their order here is what
// gives each its meaning.
struct BlurCardArguments {
    int32_t left, top, right, bottom, shadowBlur, cornerRadius;
    float backgroundBlur;
};

inline EngineAnswer callBlurShadow(const testing_support::Bytes &input, BlurCardArguments a) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(applyBlurShadow(input.empty() ? nullptr : input.data(), int32_t(input.size()), a.left, a.top,
                                       a.right, a.bottom, a.shadowBlur, a.cornerRadius, a.backgroundBlur,
                                       &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

// The argument after sigma is fixed at 0, so tests using this wrapper vary sigma alone.
inline EngineAnswer callGenerateBlur(const testing_support::Bytes &input, float sigma) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(generateBlurImage(input.empty() ? nullptr : input.data(), int32_t(input.size()), sigma, 0.f,
                                         &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}
