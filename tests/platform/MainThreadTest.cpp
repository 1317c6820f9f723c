#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(MainThread, RunsPostedTasksOnTheMainThreadInOrder)
{
    EXPECT_TRUE(MainThread::isMainThread());
    std::vector<int> seen[3];
    std::atomic<int> offMain{0};
    std::atomic<int> ran{0};
    // Qt's event queue locks itself, but Qt is not built for ThreadSanitizer, which cannot see
    // that lock; the posters take turns so that a sanitizer run reports only real races.
    std::mutex turns;
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p) {
        posters.emplace_back([&, p] {
            EXPECT_FALSE(MainThread::isMainThread());
            for (int i = 0; i < 100; ++i) {
                std::lock_guard turn(turns);
                MainThread::post([&, p, i] {
                    if (!MainThread::isMainThread())
                        ++offMain;
                    seen[p].push_back(i);
                    ++ran;
                });
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(ran, 0); // nothing runs until the main thread turns to its event queue

    EXPECT_TRUE(QTest::qWaitFor([&] { return ran >= 300; }, 30000));
    EXPECT_EQ(ran, 300);
    EXPECT_EQ(offMain, 0);
    for (const std::vector<int>& list : seen) {
        ASSERT_EQ(list.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(list[i], i);
    }
}

TEST(MainThread, IgnoresAnEmptyTask)
{
    MainThread::post({});
    QCoreApplication::processEvents();
}
