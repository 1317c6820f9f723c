#pragma once

#include <QString>

// The names an MPRIS 2 player and the session bus are reached by, and the one rule by which the
// configured player name (the setting "player") matches a bus name.
class MprisNames {
public:
    static const QString prefix;              // "org.mpris.MediaPlayer2."
    static const QString objectPath;          // "/org/mpris/MediaPlayer2"
    static const QString playerInterface;     // "org.mpris.MediaPlayer2.Player"
    static const QString playlistsInterface;  // "org.mpris.MediaPlayer2.Playlists"
    static const QString propertiesInterface; // "org.freedesktop.DBus.Properties"
    static const QString busService;          // "org.freedesktop.DBus", also its interface
    static const QString busPath;             // "/org/freedesktop/DBus"

    // Whether the bus name is a player's.
    static bool isPlayer(const QString& busName);
    // The bus name of the named player without an instance suffix.
    static QString busNameOf(const QString& playerName);
    // Whether the bus name is the named player's: its own name or one of its instances
    // ("org.mpris.MediaPlayer2.mpv.instance123" for "mpv"); with an empty name, any player.
    static bool matches(const QString& busName, const QString& playerName);
};
