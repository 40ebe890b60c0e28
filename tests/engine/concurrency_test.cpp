// The exports on several threads at once give the same bytes as one at a time.

#include <gtest/gtest.h>

#include <thread>

#include "engine_calls.h"

using namespace testing_support;

namespace {

// The defaulted comparison goes through all four byte vectors, so two runs match only if every
// encoded file is identical byte for byte, not merely similar in its pixels.
struct Outputs {
    Bytes upright, thumbnail, composite, card;
    bool operator==(const Outputs &) const = default;
};

// The upright copy feeds the other three calls, so a difference in the rotation carries into every
// later output.
Outputs runAll(const Bytes &photo, const Bytes &overlay) {
    Outputs out;
    out.upright = callAutoRotate(photo).bytes();
    out.thumbnail = callCompress(out.upright, 300, 0, 90).bytes();
    ImageInfo info = inspect(out.upright);
    out.composite = callComposite(out.upright, overlay, info.width + 40, info.height + 60, -20, -20).bytes();
    out.card = callBlurShadow(out.upright, {40, 30, 40, 60, 20, 30, 20.f}).bytes();
    return out;
}

TEST(EngineConcurrency, ThreadsGiveTheSameResultsAsOneAtATime) {
    std::vector<Bytes> photos = {readFixture("Canon EOS 1000D.jpg"), readFixture("Nikon D40.jpg"),
                                 readFixture("Apple iPhone 6.jpg"), readFixture("Canon PowerShot A85.jpg")};
    Bytes overlay = makePng(64, 64, true);
    std::vector<Outputs> sequential;
    for (const Bytes &photo : photos) sequential.push_back(runAll(photo, overlay));

    // Sized before any thread starts, so each thread writes only its own element and the vector
    // never reallocates under them.
    std::vector<Outputs> parallel(photos.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < photos.size(); ++i) {
        // The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] { parallel[i] = runAll(photos[i], overlay); });
    }
    for (auto &thread : threads) thread.join();

    for (size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(i);
        // Two failed runs would both give empty bytes and compare equal, hence these checks.
        EXPECT_FALSE(sequential[i].card.empty());
        EXPECT_FALSE(sequential[i].composite.empty());
        EXPECT_TRUE(parallel[i] == sequential[i]);
    }
}

}  // namespace
