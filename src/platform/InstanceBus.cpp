/*
 * Computes the bus name from the settings path alone, so separate processes reach the same one.
 */
#include "platform/InstanceBus.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

QString InstanceBus::serviceName()
{
    if (qEnvironmentVariableIsEmpty("YOLVI_CONFIG"))
        return interfaceName.toString();
    return serviceNameFor(Settings::fileName());
}

QString InstanceBus::serviceNameFor(const QString& settingsFile)
{
    const QString path = QFileInfo(settingsFile).absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    // The "s" is needed because an element of a D-Bus name may not start with a digit.
    return interfaceName.toString() + u".s"_s + QString::fromLatin1(digest);
}
