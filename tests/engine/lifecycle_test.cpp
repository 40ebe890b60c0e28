// libvips start-up and shut-down; this test owns its process.

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <thread>

#include "pixwork.h"
#include "test_images.h"
#include "vips_runtime.h"

namespace {

// Judged by the length, which starts at 0, so a call that fails without setting it counts as a
// failure. The image and both strings are freed on either outcome.
bool compressWorks(const testing_support::Bytes &input) {
    int32_t length = 0;
    char *message = nullptr, *metadata = nullptr;
    uint8_t *image = compressImage(input.data(), int32_t(input.size()), &length, 16, 0, 90, &message, &metadata);
    free(image);
    free(message);
    free(metadata);
    return length > 0;
}

// Steps run in this order in one process: the first call, shutdown without
// initialisation, initialisation twice, shutdown twice, a call after shutdown.
TEST(EngineLifecycle, FollowsTheStartAndShutdownRules) {
    // A real photo, read without libvips, so that the engine makes the first start.
    testing_support::Bytes input = testing_support::readFixture("Canon PowerShot S300.jpg");

    // Holds only if nothing earlier in the process started libvips, so no test that calls the
    // engine may run before this one.
    ASSERT_EQ(pixwork::vipsStartCount(), 0);
    bool results[2] = {false, false};
    // Two first calls race, and the count of 1 below shows that they shared one start. Each thread
    // writes its own element, read after both joins.
    std::thread first([&] { results[0] = compressWorks(input); });
    std::thread second([&] { results[1] = compressWorks(input); });
    first.join();
    second.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(pixwork::vipsStartCount(), 1);
    EXPECT_EQ(vips_concurrency_get(), 1);
    EXPECT_EQ(vips_cache_get_max(), 100);
    EXPECT_EQ(vips_cache_get_max_mem(), size_t(52428800));
    EXPECT_EQ(vips_cache_get_max_files(), 0);

    ::testing::internal::CaptureStdout();
    shutdownVips();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(compressWorks(input)) << "shutdown without initialisation leaves libvips running";

    ::testing::internal::CaptureStdout();
    // Two calls, one printed line: the second finds the work done. The shutdown pair further down
    // differs, printing a line for each call.
    initializeVips();
    initializeVips();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "pixkit dll or dylib: initializeVips done! \n");
    EXPECT_EQ(vips_concurrency_get(), 1) << "libvips already ran: the explicit settings are not applied";

    ::testing::internal::CaptureStdout();
    shutdownVips();
    shutdownVips();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "pixkit dll or dylib: vips shutdown! \npixkit dll or dylib: vips shutdown! \n");

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(compressWorks(input)) << "libvips never restarts after a shutdown";
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("加载图片失败: "), std::string::npos);
    // Still 1 after the failed call, so the engine did not try a second start.
    EXPECT_EQ(pixwork::vipsStartCount(), 1);
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
