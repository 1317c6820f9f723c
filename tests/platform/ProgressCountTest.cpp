#include "platform/ProgressCount.h"

#include <QCoreApplication>
#include <QList>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the main thread is told, in order.
struct Told {
    std::shared_ptr<QList<bool>> news = std::make_shared<QList<bool>>();
    ProgressCount::Changed changed()
    {
        return [news = news](bool inProgress) { news->append(inProgress); };
    }
};

TEST(ProgressCountTest, TheMainThreadHearsOfTheTurnsAsTheCountIsWhenTheNewsRuns)
{
    struct Case {
        const char* name;
        // Steps: +1 counts in, -1 counts out, 0 lets the main thread run what was sent.
        QList<int> steps;
        qint64 value;
        QList<bool> told;
    };
    const QList<Case> cases{
        {"one task in and out", {+1, 0, -1, 0}, 0, {true, false}},
        {"more tasks send nothing while some run", {+1, 0, +1, +1, 0, -1, 0}, 2, {true}},
        {"back down to one task it says so again", {+1, +1, 0, -1, 0}, 1, {true, true}},
        {"out below zero stays at zero", {-1, -1, 0, +1, 0}, 1, {false, false, true}},
        // Both news run after the count is back at zero: neither shows the spinner.
        {"in and out before the main thread runs", {+1, -1, 0}, 0, {false, false}},
        {"nothing counted", {0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Told told;
        ProgressCount count(told.changed());
        for (int step : c.steps) {
            if (step == 0)
                QCoreApplication::processEvents();
            else
                count.count(step > 0);
        }
        EXPECT_EQ(count.value(), c.value);
        EXPECT_EQ(*told.news, c.told);
    }
}

TEST(ProgressCountTest, NewsOnItsWayOutlivesTheCount)
{
    Told told;
    {
        ProgressCount count(told.changed());
        count.count(true);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(*told.news, QList<bool>{true});
}

TEST(ProgressCountTest, CountsFromSeveralThreadsEndAtZero)
{
    Told told;
    ProgressCount count(told.changed());
    // Qt's event queue locks itself, but ThreadSanitizer cannot see that lock: the counters take
    // turns around each count, so that a sanitizer run reports only real races.
    std::mutex turns;
    std::vector<std::thread> counters;
    for (int t = 0; t < 4; ++t) {
        counters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::lock_guard turn(turns);
                count.count(true);
                count.count(false);
                count.count(false);
            }
        });
    }
    for (std::thread& counter : counters)
        counter.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(count.value(), 0);
    ASSERT_FALSE(told.news->isEmpty());
    EXPECT_EQ(told.news->count(true), 0) << "every piece of news ran with the count back at zero";
}

} // namespace
