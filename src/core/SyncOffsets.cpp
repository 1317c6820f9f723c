/*
 * Keeps one timing correction per local audio file in the settings and clamps it on the way in and
 * on the way out, with a missing entry standing for 0.
 */
#include "core/SyncOffsets.h"

#include <QCoreApplication>
#include <algorithm>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

QString SyncOffsets::settingsKey(const QUrl& location)
{
    // The whole path in one key: "/" would otherwise open a settings group per folder.
    return u"syncOffsets/"_s + QString::fromLatin1(QUrl::toPercentEncoding(location.toLocalFile()));
}

int SyncOffsets::offsetMs(const QUrl& location)
{
    if (!location.isLocalFile())
        return 0;
    bool ok = false;
    const int stored = Settings::value(settingsKey(location)).toInt(&ok);
    // Clamped again because the settings may hold a number outside the limit; an entry that does
    // not parse as a number counts as 0.
    return ok ? std::clamp(stored, -limitMs, limitMs) : 0;
}

int SyncOffsets::setOffsetMs(const QUrl& location, int milliseconds)
{
    if (!location.isLocalFile())
        return 0;
    const int clamped = std::clamp(milliseconds, -limitMs, limitMs);
    if (clamped == 0)
        Settings::remove(settingsKey(location));
    else
        Settings::setValue(settingsKey(location), clamped);
    return clamped;
}

QString SyncOffsets::label(int milliseconds)
{
    // The sign is chosen apart from the amount: -500 gives "-" and 0.5, and 0 gets no sign.
    const QString sign = milliseconds > 0 ? u"+"_s : milliseconds < 0 ? u"-"_s : QString();
    return QCoreApplication::translate("SyncOffsets", "싱크 %1%2초")
        .arg(sign, QString::number(std::abs(milliseconds) / 1000.0, 'f', 1));
}
