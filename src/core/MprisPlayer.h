#pragma once

#include <QString>
#include <QList>
#include <memory>

#include "core/Player.h"
#include "core/PlayerChoice.h"

// The player over MPRIS 2 on the D-Bus session bus. The player is the MPRIS name given
// (the setting "player", e.g. "mpv" for org.mpris.MediaPlayer2.mpv); with an empty name, the
// one PlayerChoice picks among those on the bus. Every call is a blocking D-Bus call
// with a short time-out, safe from any thread, except playhead(), which answers from a view of
// the player kept current by its signals (MprisPlayerView) and reads the player only when that
// view is missing, made stale by a signal or older than the refresh interval (not by age while
// watched: the watcher reads with readPlayhead() at its own pace). watch() wakes its watcher on
// the player's signals.
class MprisPlayer : public Player {
public:
    // connectionName names an open QDBusConnection to use instead of the session bus.
    explicit MprisPlayer(QString playerName, QString connectionName = QString());
    ~MprisPlayer() override;

    bool isRunning() override;
    std::shared_ptr<Track> currentTrack() override;
    PlaybackState playerState() override;
    double playerPosition() override;
    bool launch() override;
    Playhead playhead() override;
    Playhead readPlayhead() override;
    // Only the position while the player's signals tell the rest (MprisPlayerView::check).
    Playhead checkPlayhead() override;
    // The track of the view's last read or signals, pinned; the live track when the view holds
    // none (not made yet, not listening, or told to read the metadata again).
    std::shared_ptr<Track> knownTrack() override;
    bool watch(std::function<void()> wake) override;
    // MPRIS Play, Pause and SetPosition (with the current track's id; Seek by the difference
    // for a player that refuses it).
    bool play() override;
    bool pause() override;
    bool setPosition(double seconds) override;

    // How old the view behind playhead() may grow before it reads the player again (1000 ms).
    void setRefreshInterval(int ms);

    // The bus name in use now ("org.mpris.MediaPlayer2.<name>"), empty when none is found.
    QString busName();

    // Every player on the bus, and the index of the one followed (-1 for none).
    struct PlayersOnBus {
        QList<PlayerChoice::Contender> players;
        qsizetype chosen = -1;
    };
    PlayersOnBus playersOnBus();

private:
    struct Private;
    std::shared_ptr<Private> d;
};
