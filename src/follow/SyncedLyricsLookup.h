#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/YVResult.h"

class YVSong;

// The one lookup of a song's timed lyrics: its sources are asked one after the other, in the
// order of the list, and the first answer wins. By default the two services that know a track
// by its audio file: Alsong, then Gom. Used by the now-playing follower and by `yolvi-cli synced`.
// A new kind of source (a file next to the song, the file's own tag, another service) is one
// more entry of the list.
class SyncedLyricsLookup {
public:
    struct Source {
        // Shown as the answer's "source" ("Alsong", "Gom", ...).
        QString name;
        // Asks this source for the song's timed lyrics; none when it has none. Runs on the
        // caller's thread and may block on the network.
        std::function<std::optional<YVResult>(const std::shared_ptr<YVSong>&)> find;
    };

    // Alsong, then Gom.
    static QList<Source> defaultSources();

    explicit SyncedLyricsLookup(QList<Source> sources = defaultSources());

    // The first answer of the sources in order, with its "source" set; none when none answers
    // or the calling worker's cancel flag is set between two sources. All the sources' requests
    // end within the lookup deadline (Settings::deadlineMs) counted from the call.
    std::optional<YVResult> find(const std::shared_ptr<YVSong>& song) const;

    const QList<Source>& sources() const { return sources_; }

private:
    QList<Source> sources_;
};
