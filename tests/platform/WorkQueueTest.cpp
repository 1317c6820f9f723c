#include "platform/WorkQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Polls until the condition holds or a generous limit passes.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Waits until the queue holds no task (every task of these tests ends).
bool drained(const WorkQueue& queue)
{
    return eventually([&] { return queue.taskCount() == 0; });
}

// A gate that holds tasks until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

} // namespace

TEST(WorkQueue, NeverRunsMoreThanTheLimit)
{
    for (int limit : {1, 2, 5}) {
        SCOPED_TRACE(limit);
        WorkQueue queue(limit);
        std::atomic<int> now{0};
        std::atomic<int> most{0};
        std::atomic<int> done{0};
        for (int i = 0; i < 200; ++i) {
            queue.enqueue([&] {
                const int running = ++now;
                int seen = most.load();
                while (running > seen && !most.compare_exchange_weak(seen, running)) {}
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --now;
                ++done;
            });
        }
        EXPECT_TRUE(drained(queue));
        EXPECT_EQ(done, 200);
        EXPECT_LE(most, limit);
        EXPECT_GE(most, 1);
        EXPECT_EQ(queue.taskCount(), 0);
    }
}

TEST(WorkQueue, ReachesTheLimitWhenTasksWait)
{
    WorkQueue queue(3);
    Gate gate;
    std::atomic<int> started{0};
    for (int i = 0; i < 6; ++i) {
        queue.enqueue([&] {
            ++started;
            gate.wait();
        });
    }
    EXPECT_TRUE(eventually([&] { return started == 3; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(queue.taskCount(), 6);
    gate.release();
    EXPECT_TRUE(drained(queue));
    EXPECT_EQ(started, 6);
}

TEST(WorkQueue, StartsTasksInTheOrderAdded)
{
    WorkQueue queue(1);
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) {
        queue.enqueue([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    ASSERT_TRUE(drained(queue));
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);

    // With several workers, the first tasks added are the ones that start first.
    WorkQueue wide(4);
    Gate gate;
    std::vector<int> started;
    for (int i = 0; i < 12; ++i) {
        wide.enqueue([&, i] {
            {
                std::lock_guard lock(mutex);
                started.push_back(i);
            }
            gate.wait();
        });
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return started.size() == 4;
    }));
    std::this_thread::sleep_for(20ms);
    {
        std::lock_guard lock(mutex);
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
    }
    gate.release();
    ASSERT_TRUE(drained(wide));
    EXPECT_EQ(started.size(), 12u);
}

TEST(WorkQueue, CancelDropsOnlyTasksNotStarted)
{
    WorkQueue queue(1);
    Gate gate;
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> firstFinished{false};
    std::atomic<int> others{0};
    queue.enqueue([&] {
        firstStarted = true;
        gate.wait();
        firstFinished = true;
    });
    for (int i = 0; i < 10; ++i)
        queue.enqueue([&] { ++others; });
    ASSERT_TRUE(eventually([&] { return firstStarted.load(); }));
    queue.cancelPending();
    EXPECT_EQ(queue.taskCount(), 1);
    gate.release();
    EXPECT_TRUE(drained(queue));
    EXPECT_TRUE(firstFinished);
    EXPECT_EQ(others, 0);

    queue.enqueue([&] { ++others; });
    EXPECT_TRUE(drained(queue));
    EXPECT_EQ(others, 1);
}

TEST(WorkQueue, CancelFlagBelongsToOneThread)
{
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_FALSE(WorkQueue::isCancelled());
    std::thread other([] {
        EXPECT_FALSE(WorkQueue::isCancelled());
        WorkQueue::setCurrentThreadCancelled(true);
        EXPECT_TRUE(WorkQueue::isCancelled());
    });
    other.join();
    EXPECT_FALSE(WorkQueue::isCancelled());

    // A task that cancels itself does not cancel the next task on the same worker.
    WorkQueue queue(1);
    std::atomic<int> seen{-1};
    queue.enqueue([] { WorkQueue::setCurrentThreadCancelled(true); });
    queue.enqueue([&] { seen = WorkQueue::isCancelled() ? 1 : 0; });
    EXPECT_TRUE(drained(queue));
    EXPECT_EQ(seen, 0);
}

TEST(WorkQueue, DestroyingDoesNotWaitAndCancelsRunningWork)
{
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto pendingRan = std::make_shared<std::atomic<bool>>(false);
    {
        WorkQueue queue(1);
        queue.enqueue([started, sawCancel] {
            *started = true;
            while (!WorkQueue::isCancelled())
                std::this_thread::sleep_for(1ms);
            *sawCancel = true;
        });
        queue.enqueue([pendingRan] { *pendingRan = true; });
        ASSERT_TRUE(eventually([&] { return started->load(); }));
    }
    EXPECT_TRUE(eventually([&] { return sawCancel->load(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(*pendingRan);
}

TEST(WorkQueue, SurvivesManyQueuesFromManyThreads)
{
    std::atomic<int> total{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                WorkQueue queue(5);
                for (int i = 0; i < 10; ++i)
                    queue.enqueue([&] { ++total; });
                EXPECT_TRUE(drained(queue));
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(total, 4 * 20 * 10);
}
