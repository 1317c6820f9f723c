#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

#include "core/Candidate.h"

class Song;

// The timed lyrics found on the network, kept on disk so that a track played again shows its
// lines without a request: one small JSON file per track under the XDG cache folder
// ("$XDG_CACHE_HOME/yolvi/lyrics", else "~/.cache/yolvi/lyrics"), keyed by the track (its audio
// file, title, artist and album), holding the answer with the source that gave it, or that no
// service had lines ("none", kept for noneLifetime only).
//
// The cache is bounded: at most maxEntries files of at most maxTotalBytes together; a write
// beyond either removes the entries read or written longest ago (every read touches its
// entry). A record that names no track (no file, no title) is not kept. Each entry is written
// to a temporary file and renamed over the old one, so a reader never sees half an entry; an
// entry that cannot be read back as one (cut short, edited, of another version, of another
// track) is ignored and removed.
//
// The listener's "these are wrong" is remembered beside it ("…/yolvi/rejected"), per track: the
// lines rejected (by a digest of their times and texts) are never shown for that track again,
// from whatever source they come.
//
// Safe to use from any thread and from several processes at once (the last write wins).
class SyncedLyricsCache {
public:
    static constexpr int maxEntries = 2000;
    // The bound in use: the setting "lyricsCache/maxEntries" when it is a number from 0 (no
    // cache: nothing kept, nothing read) up to maxEntries, else maxEntries. Rejections are kept
    // whatever it says.
    static int entryLimit();
    static constexpr qint64 maxTotalBytes = 32 * 1024 * 1024;
    // A single entry larger than this is neither written nor read.
    static constexpr qint64 maxEntryBytes = 2 * 1024 * 1024;
    static constexpr std::chrono::hours noneLifetime{24};
    // Rejected lines remembered per track.
    static constexpr int maxRejectedPerTrack = 50;

    // What the cache holds for a track.
    struct Entry {
        // The answer, with its source; none for a cached "none".
        std::optional<Candidate> found;
    };

    // The folder of the entries of the current environment.
    static QString folder();
    // The folder of the rejections.
    static QString rejectedFolder();

    // The key of a song: a digest of its audio file, title, artist and album.
    static QString key(const Song& song);
    // The digest that names one set of timed lines (their times and texts), whatever its source.
    static QByteArray linesDigest(const Candidate& record);

    // The entry of the song; none when there is none (or it expired or is damaged).
    static std::optional<Entry> find(const Song& song);
    // Keeps a found answer (with its source) for the song, replacing what was there.
    static bool store(const Song& song, const Candidate& record);
    // Keeps that no service had lines for the song.
    static bool storeNone(const Song& song);
    // Forgets the song's entry.
    static void remove(const Song& song);

    // Remembers the lines as wrong for the song, and forgets the song's entry.
    static bool reject(const Song& song, const Candidate& record);
    // The digests (linesDigest) of the lines rejected for the song.
    static QSet<QByteArray> rejected(const Song& song);
};
