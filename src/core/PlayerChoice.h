#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which of the MPRIS players on the bus Yolvi follows when the setting "player" names none: the
// one rule the window, `yolvi-cli now` and `yolvi-cli players` share. Players named in
// "ignoredPlayers" are never followed. Among the others, in this order:
//   - a music player wins over a web browser (known by its bus name, Identity or DesktopEntry),
//     unless the browser is named in "preferredPlayers";
//   - a playing player over a paused one, a paused one over a stopped one;
//   - the earlier one in "preferredPlayers" over a later one, and either over one not named;
//   - the one that started playing last (as far as it was seen), then the one that joined the bus
//     last.
// The lists are MPRIS names separated by commas ("mpv, spotify"); a name also covers its
// instances (MprisNames::matches).
namespace PlayerChoice {

struct Contender {
    QString busName; // "org.mpris.MediaPlayer2.<name>"
    QString identity; // the Identity property, empty when not given
    QString desktopEntry; // the DesktopEntry property, empty when not given
    QString status; // PlaybackStatus: "Playing", "Paused", "Stopped" or empty
    quint64 joined = 0; // larger for a player that joined the bus later (its unique name's serial)
    quint64 startedPlaying = 0; // larger for one seen to start playing later; 0 when never seen
};

struct Rules {
    QStringList preferred;
    QStringList ignored;
};

// The names of a comma-separated list, trimmed, without empty ones.
QStringList namesOf(const QString& list);
// The rules in the settings ("preferredPlayers", "ignoredPlayers").
Rules rulesFromSettings();
// Whether the player is a web browser (firefox, chromium, chrome, brave, vivaldi, opera, ...).
bool isBrowser(const Contender& player);
// The serial of a unique bus name (":1.42" gives 42), 0 for anything else.
quint64 serialOf(const QString& uniqueName);
// The index of the player to follow, -1 when every one is ignored or there is none.
qsizetype choose(const QList<Contender>& players, const Rules& rules);

} // namespace PlayerChoice
