#pragma once

#include <QString>
#include <QStringView>

// Where the running Yolvi answers on the session bus, for the window itself and for the
// programs that drive it (yolvi-cli lock): the object /org/yolvi/Yolvi with the interface
// org.yolvi.Yolvi, under the name org.yolvi.Yolvi, or for another settings file (YOLVI_CONFIG)
// org.yolvi.Yolvi.s followed by the first 12 hex digits of the SHA-1 of its absolute path.
namespace InstanceBus {

// Constants (views of literals): safe to read while other statics are made.
inline constexpr QStringView objectPath = u"/org/yolvi/Yolvi";
inline constexpr QStringView interfaceName = u"org.yolvi.Yolvi";

// The bus name of the instance that uses the current settings file.
QString serviceName();
// The bus name of an instance started with YOLVI_CONFIG naming this file.
QString serviceNameFor(const QString& settingsFile);

} // namespace InstanceBus
