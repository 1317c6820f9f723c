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

// A property of the instance ("Visible", "Locked", "Offset"); none when it did not answer.
inline std::optional<QVariant> property(const QString& service, const QString& name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, BusInterface::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << BusInterface::interfaceName << name;
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    YolviProgram::waitUntil([&] { return pending.isFinished(); }, 6000);
    if (!pending.isFinished() || pending.isError())
        return std::nullopt;
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
}

// The window's "Visible" property; none when the instance did not answer.
inline std::optional<bool> visible(const QString& service)
{
    const std::optional<QVariant> value = property(service, QStringLiteral("Visible"));
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

} // namespace RunningInstance
