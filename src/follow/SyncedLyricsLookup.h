#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Candidate.h"

class Song;

// The one lookup of a song's timed lyrics: its sources are asked one after the other, in the
// order of the list, and the first answer wins. By default: the LRC file beside the audio file,
// LRC text in the lyrics tag, the two services that know a track by its audio file (Alsong, then
// Gom), and the open database LRCLIB. Used by the now-playing follower and by `yolvi-cli synced`.
class SyncedLyricsLookup {
public:
    struct Source {
        // Shown as the answer's "source" ("Alsong", "Gom", ...).
        QString name;
        // Asks this source for the song's timed lyrics; none when it has none. Runs on the
        // caller's thread and may block on the network.
        std::function<std::optional<Candidate>(const std::shared_ptr<Song>&)> find;
        // What the machine holds (a file, a tag): asked also while there is no network.
        bool local = false;
    };

    // Which sources a lookup asks.
    enum class Reach {
        Everything,
        LocalOnly,  // only the local ones: the network is not there (yet)
    };

    // LRC file, lyrics tag, Alsong, Gom, LRCLIB.
    static QList<Source> defaultSources();

    explicit SyncedLyricsLookup(QList<Source> sources = defaultSources());

    // The first answer of the sources in order, with its "source" set and the translations of a
    // translation file beside the audio file (LocalSyncedLyrics::addTranslation); none when none answers
    // or the calling worker's cancel flag is set between two sources. All the sources' requests
    // end within the lookup deadline (Settings::deadlineMs) counted from the call.
    std::optional<Candidate> find(const std::shared_ptr<Song>& song, Reach reach = Reach::Everything) const;

    const QList<Source>& sources() const { return sources_; }

private:
    QList<Source> sources_;
};
