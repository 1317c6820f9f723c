/*
 * Defines the D-Bus names as constants and matches bus names to a configured player name by their
 * text alone, without asking the bus.
 */
#include "core/MprisNames.h"

using namespace Qt::StringLiterals;

const QString MprisNames::prefix = u"org.mpris.MediaPlayer2."_s;
const QString MprisNames::objectPath = u"/org/mpris/MediaPlayer2"_s;
const QString MprisNames::playerInterface = u"org.mpris.MediaPlayer2.Player"_s;
const QString MprisNames::propertiesInterface = u"org.freedesktop.DBus.Properties"_s;
const QString MprisNames::busService = u"org.freedesktop.DBus"_s;
const QString MprisNames::busPath = u"/org/freedesktop/DBus"_s;

bool MprisNames::isPlayer(const QString& busName)
{
    return busName.startsWith(prefix);
}

QString MprisNames::busNameOf(const QString& playerName)
{
    return prefix + playerName;
}

bool MprisNames::matches(const QString& busName, const QString& playerName)
{
    if (!isPlayer(busName))
        return false;
    if (playerName.isEmpty())
        return true;
    const QString wanted = busNameOf(playerName);
    // The dot keeps a longer name from passing: for "mpv", a bus name ending in "mpv.instance1"
    // matches and one ending in "mpvx" does not.
    return busName == wanted || busName.startsWith(wanted + u'.');
}
