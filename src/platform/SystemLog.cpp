/*
 * Hands each line to the installed sink, or to syslog when there is none.
 */
#include "platform/SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace {

std::mutex sinkMutex;
std::function<void(const QString&)> sink;

} // namespace

void SystemLog::log(const QString& line)
{
    // The sink is copied under the lock but called outside it, so a sink that itself logs or calls
    // setSink() does not deadlock.
    std::function<void(const QString&)> target;
    {
        std::lock_guard lock(sinkMutex);
        target = sink;
    }
    if (target) {
        target(line);
        return;
    }
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("yolvi", LOG_PID, LOG_USER); });
    syslog(LOG_INFO, "%s", line.toUtf8().constData());
}

void SystemLog::setSink(std::function<void(const QString&)> newSink)
{
    std::lock_guard lock(sinkMutex);
    sink = std::move(newSink);
}
