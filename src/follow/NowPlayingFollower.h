#pragma once

#include <QCoreApplication>
#include <QList>
#include <QUrl>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Player.h"
#include "core/Romanizer.h"
#include "follow/NowPlayingListener.h"
#include "follow/SyncedLyricsLookup.h"
#include "platform/WorkQueue.h"

class Song;
struct Candidate;

// Follows the player and says what the now-playing view shows, without any widget. It runs one
// endless loop on a worker of its own; each cycle:
//   - no player running, or the player stopped: the prompt, then waiting for the player to
//     change;
//   - the held track still current: waiting for the player to change;
//   - a new track: a song record made and stored in CurrentSong, "불러오는 중...", the
//     search panel's search when the panel is loaded, then the timed lyrics from the lookup
//     (Alsong, then Gom). None: artist, title and "싱크 가사를 찾을 수 없습니다.", 3 s later
//     artist, title, album. Found: the answer's artist, title and album for 1.5 s, then the
//     three lines at the play position until the track changes.
// While the network is not there (see setNetwork) the lookup asks only the local sources (the
// LRC file, the lyrics tag), so that their lines show at once; a track without any waits
// (with the offline notice once the network is known to be down) and is looked up in full as
// soon as the network answers.
// The loop wakes only when something is due. It watches the player (Player::watch), whose
// signals (a seek, a new track, state or rate, the player leaving or joining the bus) wake it at
// once; between them the position is the player's view, moved on by its rate and a monotonic
// clock, and the loop sleeps until the next line starts (or the title card ends). While playing
// it checks the player every checkInterval (Player::checkPlayhead: the position of a player whose
// signals tell the rest, everything now and then), which corrects drift and catches a player that
// moves without telling; paused, only every pausedCheckInterval, which finds a player that has
// stopped answering. Stopped or absent, a prompt is looked at once more after 3 s (in case the
// read that gave it was lost on the way), then only the player's signals end it; a player that is
// on the bus but does not answer is asked again every 3 s. A player that tells nothing is looked
// at every checkInterval (every 3 s for the prompts). The display index is held at n - 4, so
// that past the last line the view keeps the line before it, the last line and a blank. After a
// prompt the held track counts as new, so that the same track playing again after a stop or a
// quit shows its lines again. A look the player does not answer (it is busy, or slow while it
// starts) does not end a track either: the title card runs its time, and lines being followed
// are given up to the next cycle, which follows the track afresh when the player answers (the
// prompt when it does not), never leaving the labels as they were.
//
// Everything is reported to the listener, from the worker (see NowPlayingListener).
class NowPlayingFollower {
    Q_DECLARE_TR_FUNCTIONS(NowPlayingFollower)
public:
    // What the search panel offers: when it is loaded, a new track also starts its search.
    // Both are called on the follower's worker.
    struct SearchPanelHook {
        std::function<bool()> loaded;
        std::function<void()> search;
    };

    static QString playerAbsentText();
    static QString playerStoppedText();
    static QString loadingText();
    static QString notFoundText();
    // The offline notice: no network, and what happens meanwhile.
    static QString offlineText();
    static QString retryText();

    // What the follower knows of the network. Until it is Online only the local sources are
    // asked; Offline also shows the notice for a track without local lines.
    enum class Network { Unknown, Offline, Online };
    // Shown in place of notFoundText when the track is an instrumental.
    static QString instrumentalText();

    static constexpr std::chrono::milliseconds promptPause{3000};
    static constexpr std::chrono::milliseconds titleCardPause{1500};
    // How often a running lookup asks the player whether its track still plays.
    static constexpr std::chrono::milliseconds trackChangeLook{300};
    // While playing, the player is read afresh at least this often.
    static constexpr std::chrono::milliseconds checkInterval{2000};
    // While paused, the player is read this often, to find one that no longer answers.
    static constexpr std::chrono::milliseconds pausedCheckInterval{10000};
    // How long the bottom label shows a new timing offset instead of the line after.
    static constexpr std::chrono::milliseconds offsetNoticePause{1500};

    // The listener must outlive the follower.
    explicit NowPlayingFollower(NowPlayingListener& listener, SyncedLyricsLookup lookup = SyncedLyricsLookup());
    // Stops the loop and waits for its worker to leave it.
    ~NowPlayingFollower();
    NowPlayingFollower(const NowPlayingFollower&) = delete;
    NowPlayingFollower& operator=(const NowPlayingFollower&) = delete;

    // Starts the endless loop on the follower's worker (once; later calls do nothing).
    void start();
    // One cycle of the loop (on the worker).
    void cycle();

    void setSearchPanel(SearchPanelHook hook);

    // Any thread; Online by default (a follower without a network test of its own). A change
    // wakes a track that waits for the network.
    void setNetwork(Network network);
    Network network() const;

    // The timing offset of the track being followed, in milliseconds: positive shows every line
    // earlier, negative later (SyncOffsets). A new track starts with the offset remembered for
    // its audio file. Any thread may read and set it: the window's menu and keys, the bus
    // interface, `yolvi-cli now --follow --offset`.
    int offsetMs() const;
    // Sets the offset of the current track (clamped to SyncOffsets::limitMs), remembers it for
    // its audio file and shows it for a moment in the bottom label; gives the offset now in use.
    int setOffsetMs(int milliseconds);
    // The offset moved by delta (the steps SyncOffsets::smallStepMs, largeStepMs, either way).
    int shiftOffsetMs(int deltaMs);

    // Lines made for the track while it plays (timed by hand in the search panel): from now on
    // the window follows them in place of whatever the lookup found, at once and without the
    // title card, as lines of any source, until the track changes. Any thread.
    void showOwnLines(const std::optional<QString>& trackId, const Candidate& record);
    // "These are wrong" (any thread): the timed lyrics shown are remembered as wrong for the
    // track (SyncedLyricsLookup::reject) and the track is looked up again, which shows the next
    // source's lines or none. False when no lines of the lookup are shown or the rejection
    // cannot be kept.
    bool rejectShownLyrics();

    // Asks the loop to end (from any thread); a worker blocked in a request to the player or a
    // service leaves at the end of that request.
    void stop();
    // Waits up to timeoutMs (forever when negative) for the loop to have ended.
    bool waitUntilStopped(int timeoutMs);

    // The index from which entries i, i+1, i+2 of the lines are shown at position t. Past the
    // last sentinel the display stays as it was after the last line started.
    static int displayIndex(const QList<float>& sync, float position);
    // Whether the line being sung gets its Latin reading: the setting "showRomanization" (off
    // unless set: a listener who reads the script needs none).
    static bool readingsWanted();
    // How far the play position may drift from the clock last told before it is told again.
    static constexpr double clockTolerance = 0.25;
    // The entry k of the lines, or an empty text outside them.
    static QString lineAt(const QStringList& lines, int k);

private:
    using Clock = std::chrono::steady_clock;

    struct LoopControl {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        bool alive = false;
        Network network = Network::Online;
        // Counts the changes told: the player's signals, new offsets and own lines.
        quint64 changes = 0;
        // The lines of showOwnLines, for the track named, until a pass takes them.
        std::optional<std::pair<std::optional<QString>, std::shared_ptr<const Candidate>>> ownLines;
    };

    bool stopRequested() const;
    // Wakes the loop from any thread: something it shows may have changed.
    static void wakeLoop(LoopControl& control);
    quint64 changesTold() const;
    // Sleeps until the time (forever: time_point::max()) or, with seen, until a change after
    // that count; false when the loop is asked to end.
    bool sleepUntil(Clock::time_point when, std::optional<quint64> seen = std::nullopt);
    using Shown = NowPlayingListener::Shown;

    // Waits for the next change after seen; a player that tells nothing is looked at again
    // after the fallback.
    bool waitForChange(quint64 seen, Clock::duration fallback);
    // Waits for the duration while the track plays on; false when the loop is asked to end or
    // the track is no longer the current one.
    bool holdWhileCurrent(const std::shared_ptr<Player>& player, const std::optional<QString>& trackId,
                          Clock::duration duration);
    // Waits at a prompt: promptPause the first time and while the player does not answer, then
    // until the player tells of a change.
    void waitAtPrompt(Shown prompt, quint64 seen, bool answered);
    // Watches this player from now on (worker only).
    void watchPlayer(const std::shared_ptr<Player>& player);
    // While the lookup is still pending, lines of a source it prefers replace the result's when
    // they arrive.
    void follow(const std::shared_ptr<Song>& song, const Candidate& result, bool titleCard = true,
                SyncedLyricsLookup::Pending* pending = nullptr);
    // The lines of the lookup shown now, for rejectShownLyrics; none clears them.
    void setShown(const std::shared_ptr<Song>& song, const std::optional<Candidate>& lines);
    // True once after rejectShownLyrics rejected the lines shown.
    bool takeRejection();
    // The own lines given for the track, once (none when there are none or they are another
    // track's, which are dropped).
    std::shared_ptr<const Candidate> takeOwnLines(const std::optional<QString>& trackId);
    bool ownLinesWaiting() const;
    // No track to follow them with: lines given meanwhile are dropped.
    void dropOwnLines();
    // Waits while the song is current and the network not Online (showing the offline notice
    // when it is Offline); true once it is Online, false when the track changed, the player
    // stopped or the loop is to end.
    bool waitForNetwork(const std::shared_ptr<Song>& song);
    void startSearchOfPanel();
    // The play position the lines follow, in seconds, taken from one look at the player and
    // moved by the timing offset.
    double playPosition(const Playhead& look) const;
    void takeOffsetOf(const std::shared_ptr<Song>& song);
    // True once after each change of the offset.
    bool takeOffsetNotice();
    // Sets, remembers and announces the offset; the caller holds offsetMutex_.
    int storeOffset(qint64 milliseconds);
    // readingsWanted(), read again only after a change of the settings (worker only), such as the
    // preferences make while lines are followed: the next line shows it.
    bool readingsWantedNow();

    // Reads the lines of the track being followed (the worker's only).
    Romanizer romanizer_;
    NowPlayingListener& listener_;
    const SyncedLyricsLookup lookup_;
    WorkQueue queue_{1};
    std::shared_ptr<LoopControl> control_ = std::make_shared<LoopControl>();
    std::mutex hookMutex_;
    SearchPanelHook searchPanel_;
    // Set after a prompt: the next track the player has counts as new, also when it is the one
    // held, so that its lines come back. Worker only.
    bool forgetHeldTrack_ = false;
    // The player watched and whether it tells of its changes. Worker only while the loop runs.
    std::shared_ptr<Player> watched_;
    bool watching_ = false;
    // The prompt shown last, until a track is followed. Worker only.
    std::optional<Shown> lastPrompt_;
    // The reading setting and the settings' generation it was read at. Worker only.
    std::optional<std::pair<quint64, bool>> readingsSetting_;

    mutable std::mutex offsetMutex_;
    std::optional<QUrl> offsetFile_;
    int offsetMs_ = 0;
    // Set by a change of the offset, taken by the following loop, which then shows it.
    bool offsetNotice_ = false;

    mutable std::mutex shownMutex_;
    std::shared_ptr<Song> shownSong_;
    std::optional<Candidate> shownLines_;
    bool rejected_ = false;
};
