#pragma once

// Helpers of the player tests: names of their own on the shared test bus, a private bus,
// a private settings file and polling for a condition.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

#include "platform/Settings.h"
#include "support/PrivateBus.h"

namespace PlayerTest {

// A player name no other test process on the bus uses.
inline QString uniqueName(const char* stem = "yolvitest")
{
    static int serial = 0;
    return QStringLiteral("%1p%2n%3").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid()).arg(++serial);
}

// Polls until the condition holds or the time is up; events are served meanwhile.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The settings of the test in a file of its own.
class ScopedSettings {
public:
    ScopedSettings()
    {
        old_ = qgetenv("YOLVI_CONFIG");
        qputenv("YOLVI_CONFIG", QFile::encodeName(dir_.filePath(QStringLiteral("yolvi.conf"))));
        Settings::reload();
    }
    ~ScopedSettings()
    {
        qputenv("YOLVI_CONFIG", old_);
        Settings::reload();
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

using ::PrivateBus;

} // namespace PlayerTest
