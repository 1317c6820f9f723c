#pragma once

// A D-Bus daemon of a test's own: the players and programs started on it see no other test's.
// beSessionBusOfStartedPrograms() makes it the session bus of the programs the test starts, until
// the bus goes: then the variable is as it was, so that a later test in the same process does not
// hand its programs the address of a bus that is gone.

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <optional>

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
        if (environmentSet_) {
            if (previousAddress_)
                qputenv(addressVariable, *previousAddress_);
            else
                qunsetenv(addressVariable);
        }
        QDBusConnection::disconnectFromBus(connectionName_);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    // DBUS_SESSION_BUS_ADDRESS names this bus until it goes (programs started by QProcess inherit it;
    // this process's own session-bus connection stays where it is).
    void beSessionBusOfStartedPrograms()
    {
        if (!environmentSet_ && qEnvironmentVariableIsSet(addressVariable))
            previousAddress_ = qgetenv(addressVariable);
        environmentSet_ = true;
        qputenv(addressVariable, address_.toUtf8());
    }
    bool isConnected() const { return QDBusConnection(connectionName_).isConnected(); }
    QString address() const { return address_; }
    QString connectionName() const { return connectionName_; }

private:
    static constexpr const char* addressVariable = "DBUS_SESSION_BUS_ADDRESS";

    QProcess daemon_;
    QString address_;
    QString connectionName_;
    bool environmentSet_ = false;
    std::optional<QByteArray> previousAddress_;
};
