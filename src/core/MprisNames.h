#pragma once

#include <QString>

// The names an MPRIS 2 player and the session bus are reached by, and the one rule by which the
// configured player name (the setting "player") matches a bus name.
namespace MprisNames {

extern const QString prefix; // "org.mpris.MediaPlayer2."
extern const QString objectPath; // "/org/mpris/MediaPlayer2"
extern const QString playerInterface; // "org.mpris.MediaPlayer2.Player"
extern const QString propertiesInterface; // "org.freedesktop.DBus.Properties"
extern const QString busService; // "org.freedesktop.DBus", also its interface
extern const QString busPath; // "/org/freedesktop/DBus"

// Whether the bus name is a player's.
bool isPlayer(const QString& busName);
// The bus name of the named player without an instance suffix.
QString busNameOf(const QString& playerName);
// Whether the bus name is the named player's: its own name or one of its instances
// ("org.mpris.MediaPlayer2.mpv.instance123" for "mpv"); with an empty name, any player.
bool matches(const QString& busName, const QString& playerName);

} // namespace MprisNames
