#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Track.h"
#include "platform/WorkQueue.h"

class Song;

// Writes what the user chose for a song into its track: a lyrics text, or a cover (a candidate's
// cover as the bytes it was fetched as, so the save loses nothing). The writes run one after
// another off the main thread: two writers of one file at once would each rename their copy over
// the file, and the first change would be lost. A write goes through only while the player still
// has the song's track current, so a track change never receives another song's lyrics or
// picture; after a write the song reads its track again. Each end is reported on the main thread.
class CandidateSaver {
public:
    // Called on the main thread with the outcome of one save.
    using Ended = std::function<void(bool ok)>;

    CandidateSaver() = default;
    Q_DISABLE_COPY_MOVE(CandidateSaver)

    // Fails without a text or a song.
    void saveLyrics(const std::shared_ptr<Song>& song, const std::optional<QString>& text, Ended ended);
    // Fails without a picture or a song; replaces the track's first picture.
    void saveArtwork(const std::shared_ptr<Song>& song, const ArtworkData& artwork, Ended ended);

    // The queue the saves wait in: other writes into the same tracks go there too, so that they
    // never run at the same time as these.
    WorkQueue& writes() { return writes_; }

private:
    void run(const std::shared_ptr<Song>& song, std::function<bool()> write, Ended ended);

    WorkQueue writes_{1};
};
