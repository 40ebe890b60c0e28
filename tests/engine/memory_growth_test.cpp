// Serial calls of every export on a small photo do not grow the heap. The
// engine once leaked every image it encoded (compositeImages +535 KB per call
// on a small photo, autoRotateImage +250 KB, applyBlurShadow +425 KB), also
// with libvips's operation cache at 0.

#include <gtest/gtest.h>
#include <malloc.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "engine_calls.h"

using namespace testing_support;

namespace {

// Bytes the C library's allocator has handed out and not got back (libvips
// allocates through it too).
long long heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

struct Export {
    const char *name;
    std::function<void()> call;
};

void render(const Bytes &photo, PixworkFrame frame, std::vector<std::uint8_t> &overlay) {
    frame.overlayWidth = 40, frame.overlayHeight = 10, frame.overlayX = 3, frame.overlayY = frame.canvasHeight - 12;
    int32_t length = 0;
    char *message = nullptr;
    std::free(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame, overlay.data(), int32_t(overlay.size()),
                                &length, &message));
    std::free(message);
}

void renderBlurCard(const Bytes &photo, std::vector<std::uint8_t> &overlay) {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BLUR;
    frame.left = frame.right = frame.top = 20, frame.bottom = 40;
    frame.shadowBlur = frame.cornerRadius = 10, frame.backgroundBlur = 30.f;
    frame.canvasWidth = 1040, frame.canvasHeight = 120;
    render(photo, frame, overlay);
}

void renderBottom(const Bytes &photo, std::vector<std::uint8_t> &overlay) {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = 160, frame.canvasHeight = 150;
    render(photo, frame, overlay);
}

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_OWN_ALLOCATOR 1
#endif
#endif

TEST(EngineMemory, SerialCallsOfEveryExportDoNotGrowTheHeap) {
#ifdef LUMORA_OWN_ALLOCATOR
    GTEST_SKIP() << "AddressSanitizer allocates by itself: mallinfo2() does not see the heap";
#endif
    constexpr int kWarmUp = 20, kCalls = 200;
    constexpr long long kMostGrowthPerCall = 2048;  // each leak was the encoded image, 5 KB and more here
    Bytes photo = makeJpeg(160, 120, {{"exif-ifd0-Make", "Canon"}});
    Bytes layer = makePng(160, 120, true);
    Bytes widePhoto = makeJpeg(1000, 60);
    std::vector<std::uint8_t> overlay(40 * 10 * 4, 128);
    Export exports[] = {
        {"compressImage", [&] { callCompress(photo, 120, 0, 90); }},
        {"compressImageUnscaled", [&] { callCompress(photo, 0, 0, 90); }},
        {"autoRotateImage", [&] { callAutoRotate(photo); }},
        {"compositeImages", [&] { callComposite(photo, layer, 170, 130, -5, -5); }},
        {"applyBlurShadow",
         [&] {
             callBlurShadow(photo, {4, 4, 4, 8, 2, 6, 3.f});
         }},
        {"generateBlurImage", [&] { callGenerateBlur(photo, 4.f); }},
        {"getExif", [&] { std::free(getExif(photo.data(), int32_t(photo.size()))); }},
        {"readMetadataDocument",
         [&] {
             char *message = nullptr;
             std::free(readMetadataDocument(photo.data(), int32_t(photo.size()), &message));
             std::free(message);
         }},
        // A photo wide enough for the card's reduced layer, made while the photo is decoded.
        {"renderFramedPhotoBlur", [&] { renderBlurCard(widePhoto, overlay); }},
        {"renderFramedPhotoBottom", [&] { renderBottom(photo, overlay); }},
    };
    exports[0].call();  // starts libvips, whose implicit start sets the operation cache
    // The cache keeps up to 100 operations with their images: it would hide a
    // leak in its own growth, so it is off, as in the reports of the leak.
    vips_cache_set_max(0);
    ::testing::internal::CaptureStdout();  // the exports' progress lines
    std::vector<std::pair<const char *, double>> growth;
    // Threads of libvips and of the engine keep per-thread buffers that come
    // and go with the load of the machine: a round can swing by a few KB per
    // call either way. A leak grows in every round, so the smallest of three
    // rounds is what is judged.
    constexpr int kRounds = 3;
    for (const Export &e : exports) {
        for (int i = 0; i < kWarmUp; ++i) e.call();
        double smallest = std::numeric_limits<double>::max();
        for (int round = 0; round < kRounds; ++round) {
            long long before = heapInUse();
            for (int i = 0; i < kCalls; ++i) e.call();
            smallest = std::min(smallest, double(heapInUse() - before) / kCalls);
        }
        growth.emplace_back(e.name, smallest);
    }
    ::testing::internal::GetCapturedStdout();
    for (auto [name, perCall] : growth) {
        std::printf("%-22s %+9.1f bytes per call\n", name, perCall);
        EXPECT_LT(perCall, double(kMostGrowthPerCall)) << name;
    }
}

// libvips's operation cache kept the copy a HEIF call once made of the photo
// (a loader's input is part of the cached operation): every HEIF photo
// converted or read grew the heap by its file's size.
TEST(EngineMemory, HeifCallsKeepNoCopyOfThePhoto) {
#ifdef LUMORA_OWN_ALLOCATOR
    GTEST_SKIP() << "AddressSanitizer allocates by itself: mallinfo2() does not see the heap";
#endif
    constexpr std::size_t kPadding = 16 << 20;
    Bytes heif = heifFromJpeg(makeJpeg(64, 48, {{"exif-ifd0-Make", "Canon"}}));
    heif.resize(heif.size() + kPadding, 0);  // bytes after the last box, which libheif never reads
    const struct {
        const char *name;
        std::function<bool()> call;
    } heifExports[] = {
        {"convertHeifToJpeg",
         [&] {
             int32_t length = 0;
             char *message = nullptr;
             uint8_t *jpeg = convertHeifToJpeg(heif.data(), int32_t(heif.size()), 90, &length, &message);
             std::free(message);
             std::free(jpeg);
             return jpeg != nullptr;
         }},
        {"readMetadataDocument",
         [&] {
             char *message = nullptr;
             char *document = readMetadataDocument(heif.data(), int32_t(heif.size()), &message);
             std::free(message);
             std::free(document);
             return document != nullptr;
         }},
    };
    ::testing::internal::CaptureStdout();  // the exports' progress lines
    const bool converted = heifExports[0].call();
    if (!converted) ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(converted) << "the padded HEIF photo is not converted";
    vips_cache_set_max(100);  // as libvips starts it
    constexpr int kCalls = 8;
    for (const auto &e : heifExports) {
        const long long before = heapInUse();
        int answered = 0;
        for (int i = 0; i < kCalls; ++i) answered += e.call() ? 1 : 0;
        const long long grown = heapInUse() - before;
        EXPECT_EQ(answered, kCalls) << e.name;
        EXPECT_LT(grown, static_cast<long long>(kPadding)) << e.name << " grew the heap by " << grown << " bytes";
    }
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
