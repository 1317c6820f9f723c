#pragma once

// Calls on the bus interface of a running yolvi, without blocking the calling thread's events.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QString>
#include <optional>

#include "support/YolviProgram.h"
#include "ui/BusInterface.h"

namespace RunningInstance {

// Calls a method; true when it answered without an error.
inline bool call(const QString& service, const QString& method)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, BusInterface::objectPath, BusInterface::interfaceName, method);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    YolviProgram::waitUntil([&] { return pending.isFinished(); }, 6000);
    return pending.isFinished() && !pending.isError();
}

// The window's "Visible" property; none when the instance did not answer.
inline std::optional<bool> visible(const QString& service)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, BusInterface::objectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message << BusInterface::interfaceName << QStringLiteral("Visible");
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    YolviProgram::waitUntil([&] { return pending.isFinished(); }, 6000);
    if (!pending.isFinished() || pending.isError())
        return std::nullopt;
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace RunningInstance
