#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/Player.h"

class Song;

// Writes lyrics and artwork into the song's track, guarded by the song's identity: a write goes
// through only while the player still has that track current.
class TrackWriter {
public:
    TrackWriter() = default;

    bool writeLyrics(const std::optional<QString>& lyrics, const std::shared_ptr<Song>& song);
    bool writeAlbum(const std::optional<QImage>& image, const std::shared_ptr<Song>& song, bool override);
    // The same with the cover as it was fetched: JPEG or PNG bytes are stored unchanged, an
    // image without them is encoded.
    bool writeAlbum(const ArtworkData& artwork, const std::shared_ptr<Song>& song, bool override);
};
