#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Candidate.h"
#include "platform/WorkQueue.h"

class Song;

// The one lookup of a song's timed lyrics. By default its sources are the LRC file beside the
// audio file, LRC text in the lyrics tag, ID3v2 synchronised lyrics (SYLT), LRC the player gives
// in its metadata (xesam:asText), then the two services that know a track by its audio file
// (Alsong, then Gom), and the open database LRCLIB. Used by the now-playing follower and by
// `yolvi-cli synced`.
//
// The local sources are asked one after the other, in order, and the first with lines wins.
// Then the cache of what the network gave before (SyncedLyricsCache) answers, with lines or a
// recent "none", without a request. Otherwise every other source is asked at once, each on a
// worker of its own (see Pending): the first lines to arrive can be shown at once, and lines of
// a source preferred to them replace them when they arrive; the answer of the lookup is the
// lines of the first source in the list that has lines once every source before it has answered
// without lines or failed, so a service that hangs never holds back the lines of another. That
// answer is kept in the cache, as is a "none" that every source gave without a failure.
//
// Lines the listener marked wrong for the track (reject) are passed over wherever they come from;
// a source that holds several records of the track gives its next best one in their place.
// Whatever lines are given carry the translations of a translation file beside the audio file
// (LocalSyncedLyrics::addTranslation).
class SyncedLyricsLookup {
public:
    struct Source {
        // Shown as the answer's "source" ("Alsong", "Gom", ...).
        QString name;
        // Asks this source for the song's timed lyrics; none when it has none. A local source
        // runs on the caller's thread, any other on a worker of the lookup; it may block on the
        // network.
        std::function<std::optional<Candidate>(const std::shared_ptr<Song>&)> find;
        // What the machine holds (a file, a tag): asked first, also while there is no network,
        // and never cached.
        bool local = false;
        // For a source that may hold several records of the track (the open database): asked in
        // place of find once lines were marked wrong for the track, with the test of those lines,
        // so that it gives its next best record rather than none.
        std::function<std::optional<Candidate>(const std::shared_ptr<Song>&,
                                               const std::function<bool(const Candidate&)>& refused)>
            findPassing = {};
    };

    // Which sources a lookup asks.
    enum class Reach {
        Everything,
        LocalOnly, // only the local ones: the network is not there (yet)
    };

    // Whether the cache answers.
    enum class Cache {
        Use,
        Refresh, // the network is asked in any case; its answer replaces the cached one
    };

    // A lookup under way, from start(). Its workers end within the lookup deadline
    // (Settings::deadlineMs, counted from start) and are stopped when it is destroyed.
    // One thread uses it; every answer has its "source" set.
    class Pending {
    public:
        struct State;
        Pending(std::shared_ptr<State> state, std::unique_ptr<WorkQueue> workers);
        ~Pending();
        Q_DISABLE_COPY_MOVE(Pending)

        // Waits for the first lines to show: the most preferred of the sources that have
        // answered with lines as soon as there is one; none when every source has answered
        // without, at the deadline, or when the calling worker's cancel flag is set.
        std::optional<Candidate> first();
        // Does not wait: lines of a source preferred to the one last given that have arrived
        // since; none otherwise.
        std::optional<Candidate> better();
        // Waits for the answer of the lookup (see the class); none as for first().
        std::optional<Candidate> answer();
        // Called on a worker of the lookup after each answer that arrives from now on, so that
        // a caller that does not wait (better) can be woken.
        void setArrivalHook(std::function<void()> hook);
        // Stops the sources still asking and waits (at most until shortly after the deadline)
        // until they have ended: a program about to exit must not leave them running.
        void stop();

    private:
        std::shared_ptr<State> state_;
        std::unique_ptr<WorkQueue> workers_;
    };

    // LRC file, lyrics tag, SYLT frame, the player's lyrics, Alsong, Gom, LRCLIB.
    static QList<Source> defaultSources();

    explicit SyncedLyricsLookup(QList<Source> sources = defaultSources());

    // Asks the local sources and the cache, then starts the others; never null.
    std::shared_ptr<Pending> start(const std::shared_ptr<Song>& song, Reach reach = Reach::Everything,
                                   Cache cache = Cache::Use) const;
    // The answer of a lookup started and waited for; the sources still asking are stopped
    // before it returns.
    std::optional<Candidate> find(const std::shared_ptr<Song>& song, Reach reach = Reach::Everything,
                                  Cache cache = Cache::Use) const;

    // "These are wrong": the lines are remembered as wrong for the song (and its cached answer
    // forgotten), so that the next lookup gives the same source's next best record, the next
    // source's lines, or none.
    static bool reject(const Song& song, const Candidate& lines);

    const QList<Source>& sources() const { return sources_; }

private:
    QList<Source> sources_;
};
