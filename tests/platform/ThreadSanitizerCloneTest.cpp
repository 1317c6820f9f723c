// In a ThreadSanitizer build, a thread that has started processes must still have its locks
// seen: otherwise the sanitizer reports a race on data that every thread touches only under one
// mutex, and this test program ends with the sanitizer's failure code. In other builds it only
// shows that starting processes and locking go together.

#include <QProcess>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

TEST(ThreadSanitizerClone, LocksAfterStartedProcessesStillOrderTheThreads)
{
    for (int i = 0; i < 3; ++i) {
        QProcess process;
        process.start(QStringLiteral("true"), {});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    }
    std::mutex mutex;
    int count = 0;
    std::thread other([&] {
        for (int k = 0; k < 1000; ++k) {
            std::lock_guard lock(mutex);
            ++count;
        }
    });
    for (int k = 0; k < 1000; ++k) {
        std::lock_guard lock(mutex);
        ++count;
    }
    other.join();
    EXPECT_EQ(count, 2000);
}
