#pragma once

#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/MprisTrack.h"

class QObject;
class QThread;

// A live view of the MPRIS player an application is bound to, so that looking at it many times
// a second costs no call on the bus. The player's own signals keep it current:
// PropertiesChanged (Metadata, PlaybackStatus, Rate), Seeked (position jumps) and the bus's
// NameOwnerChanged (the player appearing, vanishing or being replaced). Between them the
// position moves on with the monotonic clock at the player's rate while it plays.
//
// Players whose signals are missing or wrong are still followed: a look reads the player
// afresh when nothing is known, when a signal says the view must be read again (a new track, a
// new state, a new owner of the name) and when the view is older than the refresh interval, so
// that it never trails the player by more than that. The signals are received on a thread of
// the view's own, which runs an event loop whatever the calling threads do. Every call is safe
// from any thread.
//
// A watcher (setWake) is woken at once by every signal that changes what a look shows; while
// one is set, looks no longer read the player by age: the watcher reads it (read()) at its own
// pace, so that looking between the signals never costs a call on the bus.
class MprisPlayerView {
public:
    // How the view reads the player; each function makes blocking calls.
    struct Reader {
        // The bus name of the player to follow, found afresh; empty when there is none.
        std::function<QString()> resolve;
        // The unique name of the owner of a bus name; empty when none.
        std::function<QString(const QString& busName)> owner;
        // All properties of org.mpris.MediaPlayer2.Player of the player; none when unreadable.
        std::function<std::optional<QVariantMap>(const QString& busName)> properties;
        // Its Position alone, in microseconds; none when unreadable. Without it check() reads all.
        std::function<std::optional<qlonglong>(const QString& busName)> position;
    };

    struct Look {
        // Empty when no player is found.
        QString busName;
        // "Playing", "Paused", "Stopped"; empty when it could not be read.
        QString playbackStatus;
        std::optional<QString> persistentID;
        double position = 0;
        double rate = 1;
    };

    static constexpr std::chrono::milliseconds defaultRefreshInterval{1000};
    // Of the checks in a row (check()) at most this many read only the position: the next one
    // reads everything, in case a signal was missed.
    static constexpr int positionChecksInARow = 4;
    // A position this far (in seconds) from where the view had it, with no Seeked to tell of it,
    // is a jump the player did not tell: everything is read, since its track may have changed
    // untold as well.
    static constexpr double untoldJump = 0.5;

    // playerName: the configured name (empty: any player, the one that plays first); it tells
    // which names on the bus may change the player bound. connectionName: the bus to listen
    // on (empty: the session bus).
    MprisPlayerView(QString playerName, QString connectionName, Reader reader);
    ~MprisPlayerView();
    MprisPlayerView(const MprisPlayerView&) = delete;
    MprisPlayerView& operator=(const MprisPlayerView&) = delete;

    Look look();
    // The player read now, whatever the view holds.
    Look read();
    // The player read now for a watcher's low-rate check: only its position while its signals
    // are heard and have told of its track and state since it was bound (a PropertiesChanged of
    // its own), nothing is waiting to be read and the last full read is at most
    // positionChecksInARow checks ago; everything (read()) otherwise, after a position that
    // jumped untold (untoldJump) and when a signal came during the call.
    Look check();
    // The metadata of the current track as the last read or the signals since told it, for a
    // caller that has just read the player; none when the signals are not heard, nothing has
    // been read since the player was bound, or the player said its metadata must be read again.
    std::optional<MprisTrack::Metadata> toldMetadata();
    // Called (on the view's thread) after each signal that changes what a look shows: a seek, a
    // new track, state or rate of the player bound, a name appearing or vanishing that may
    // change the player bound. Empty: nobody is woken. False when the signals cannot be
    // received, so that only looking finds changes.
    bool setWake(std::function<void()> wake);
    // How old the view may grow before a look reads the player again.
    void setRefreshInterval(std::chrono::milliseconds interval);

private:
    struct State;

    Reader reader_;
    QString connectionName_;
    std::shared_ptr<State> state_;
    std::unique_ptr<QThread> thread_;
    // Receives the signals on thread_; null when the bus could not be listened on.
    std::unique_ptr<QObject> receiver_;
};
