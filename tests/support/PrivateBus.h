#pragma once

// A D-Bus daemon of a test's own: the players and programs started on it see no other test's.

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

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

