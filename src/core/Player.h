#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Track.h"

// The music player as an MPRIS 2 player on the session bus. These interfaces stand for the
// scripting interface of the macOS player the program was first written for:
//   Player        for iTunesApplication (running, current track, state, position)
//   Track         for iTunesTrack (tags, lyrics, artworks, location, get)
//   PlaybackState for iTunesEPlS (Stopped = kPSS, Playing = kPSP, Paused = kPSp,
//                 FastForwarding = kPSF, Rewinding = kPSR)
//   Playhead, ArtworkData for the values those calls return
//   TrackWriter   (core/TrackWriter.h) for YViTunesControl, the guarded writes into a track

// What the player is doing (MPRIS "PlaybackStatus"); only Stopped is ever tested. Playing and
// Paused both count as active; the last two exist for players that report them.
enum class PlaybackState { Stopped, Playing, Paused, FastForwarding, Rewinding };

// One look at the player, as a caller that looks many times a second needs it.
struct Playhead {
    bool running = false;
    PlaybackState state = PlaybackState::Stopped;
    // The current track's persistentID; none when there is no track.
    std::optional<QString> persistentID;
    // The play position in seconds; 0 when it cannot be read.
    double position = 0;
    // How fast the position moves while playing (1 is normal speed).
    double rate = 1;
    // False when the player is on the bus but did not answer (it hangs or errs): then the rest
    // reads as stopped without a track.
    bool answered = true;
};

// The music player as the program sees it. The program holds one of these for its lifetime
// (Player::shared()); every part that talks to the player uses that one.
class Player {
public:
    virtual ~Player() = default;

    // Whether the player runs at all.
    virtual bool isRunning() = 0;
    // A live reference to whatever track is current; never null, answers none when there is none.
    virtual std::shared_ptr<Track> currentTrack() = 0;
    virtual PlaybackState playerState() = 0;
    // The play position in seconds; 0 when it cannot be read.
    virtual double playerPosition() = 0;
    // Starts the player (the setting "playerCommand"); false when nothing could be started.
    virtual bool launch() = 0;
    // Whether it runs, its state, the current track's identity and the position in one go, for
    // a caller that looks many times a second (the sync loop). A player may answer from a view
    // that its own notifications keep current and that is never older than about a second, so
    // that looking is cheap; by default the four are asked afresh.
    virtual Playhead playhead();
    // The playhead read from the player now, not from what its notifications told: what a
    // watcher asks now and then to catch a player that moves without telling and to correct
    // drift. By default the same as playhead().
    virtual Playhead readPlayhead();
    // What a watcher reads at its low-rate check (every few seconds), to correct drift and catch
    // a player that moves without telling. By default readPlayhead(); a player whose signals tell
    // of its track and state may read only the position, and everything now and then.
    virtual Playhead checkPlayhead();
    // The current track as the player was last read or told, pinned to that moment: what
    // currentTrack()->get() gives, without asking the player again, for a caller that has just
    // read the player (readPlayhead). By default, and when nothing is known, the live
    // currentTrack().
    virtual std::shared_ptr<Track> knownTrack();
    // Asks the player to call wake, from any thread and at once, whenever it tells of a change
    // that playhead() shows: a seek, a new track, state or rate, the player appearing on the bus
    // or leaving it. One watcher at a time; an empty function ends the watching. False when
    // the player tells nothing (the default): then only looking again finds a change.
    virtual bool watch(std::function<void()> wake);

    // Control of the playing, for timing lyrics by hand (false when the player did not take it):
    // play, pause, and a jump to a position in seconds of the current track.
    virtual bool play() { return false; }
    virtual bool pause() { return false; }
    virtual bool setPosition(double /*seconds*/) { return false; }

    // The program's one player object. Until set, an MPRIS player bound by the setting "player".
    static std::shared_ptr<Player> shared();
    // Null drops the object in use: the next shared() binds a new one from the settings.
    static void setShared(std::shared_ptr<Player> application);
};
