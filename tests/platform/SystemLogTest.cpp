/*
 * Checks that log lines reach the installed sink from several threads at once, and that an empty
 * sink ends the redirection. The sink refers to local variables, so it has to be removed before
 * they go.
 */
#include "platform/SystemLog.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

TEST(SystemLog, SinkReceivesEveryLineFromEveryThread)
{
    std::mutex mutex;
    QStringList lines;
    SystemLog::setSink([&](const QString& line) {
        // Appending to a QStringList from several threads needs a lock of its own.
        std::lock_guard lock(mutex);
        lines.append(line);
    });
    SystemLog::log(u"Twitter: sign-in failed (401)"_s);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                SystemLog::log(u"line %1.%2"_s.arg(t).arg(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    SystemLog::setSink({});

    // One line from this thread and 4 x 25 from the others make 101; with those threads joined,
    // the list can be read without the lock.
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), u"Twitter: sign-in failed (401)"_s);
    EXPECT_TRUE(lines.contains(u"line 3.24"_s));

    // Back on syslog: the line goes out there, not to the old sink.
    SystemLog::log(u"yolvi test line with %s %n format characters"_s);
    EXPECT_EQ(lines.size(), 101);
}
