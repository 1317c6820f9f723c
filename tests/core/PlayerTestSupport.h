#pragma once

// Helpers of the player tests: names of their own on the shared test bus, a private bus,
// a private settings file and polling for a condition.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "platform/Settings.h"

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
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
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

// A D-Bus daemon of the test's own, where no other test's players are seen.
class PrivateBus {
public:
    PrivateBus()
    {
        static int serial = 0;
        connectionName_ = QStringLiteral("yolvi-test-private-bus-%1").arg(++serial);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(10000);
        while (!daemon_.canReadLine() && !deadline.hasExpired())
            daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty())
            QDBusConnection::connectToBus(address_, connectionName_);
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(connectionName_);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool isConnected() const { return QDBusConnection(connectionName_).isConnected(); }
    QString address() const { return address_; }
    QString connectionName() const { return connectionName_; }

private:
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};

} // namespace PlayerTest
