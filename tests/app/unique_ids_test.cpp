// Ids of custom texts and logos: milliseconds of the clock, never two alike.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QThread>

#include <memory>
#include <vector>

#include "utils/common_utils.h"

namespace {

// Many ids asked for within one millisecond (a batch giving every photo a
// place text) used to be one id, and the place lookup refused the repeats.
TEST(UniqueIdsTest, PlaceNamesDroppedByIdsOfOneMillisecond)
{
    constexpr int kIds = 1000;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = 0;
    QSet<qint64> ids;
    for (int index = 0; index < kIds; ++index) {
        const qint64 id = CommonUtils::generateUniqueId();
        EXPECT_GT(id, previous);
        previous = id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kIds);
    // Still the clock's milliseconds, ahead of it by no more than the ids made.
    EXPECT_GE(previous, before);
    EXPECT_LE(previous, QDateTime::currentMSecsSinceEpoch() + kIds);
}

TEST(UniqueIdsTest, PlaceNamesDroppedByIdsOfOneMillisecondFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kIdsEach = 500;
    std::vector<std::vector<qint64>> made(kThreads);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back(QThread::create([&made, thread] {
            for (int index = 0; index < kIdsEach; ++index)
                made[thread].push_back(CommonUtils::generateUniqueId());
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        thread->wait();
    QSet<qint64> ids;
    for (const auto &list : made)
        for (const qint64 id : list)
            ids.insert(id);
    EXPECT_EQ(ids.size(), kThreads * kIdsEach);
}

} // namespace
