/*
 * Writes lyrics or a cover to the player's track after checking that it is still the song's track.
 * Each write first refuses empty input, then gets the track from trackStillCurrent(), and gives
 * false if either step fails. The image overload only wraps its picture and leaves the rest to the
 * ArtworkData one.
 */
#include "core/TrackWriter.h"

#include "core/Song.h"

using namespace Qt::StringLiterals;

namespace {

// The song's live track when the player still has the song's track current, else null.
std::shared_ptr<Track> trackStillCurrent(const Song& song)
{
    const std::shared_ptr<Track> track = song.track();
    if (!track)
        return nullptr;
    const std::optional<QString> current = track->persistentID();
    if (!current || current != song.trackId())
        return nullptr;
    return track;
}

} // namespace

bool TrackWriter::writeLyrics(const std::optional<QString>& lyrics, const std::shared_ptr<Song>& song)
{
    if (!lyrics || !song)
        return false;
    const std::shared_ptr<Track> track = trackStillCurrent(*song);
    return track && track->setLyrics(*lyrics);
}

bool TrackWriter::writeAlbum(const std::optional<QImage>& image, const std::shared_ptr<Song>& song, bool override)
{
    if (!image || image->isNull())
        return false;
    return writeAlbum(ArtworkData{image, std::nullopt}, song, override);
}

bool TrackWriter::writeAlbum(const ArtworkData& artwork, const std::shared_ptr<Song>& song, bool override)
{
    if ((!artwork.data || artwork.data->isEmpty()) && (!artwork.image || artwork.image->isNull()))
        return false;
    if (!song)
        return false;
    const std::shared_ptr<Track> track = trackStillCurrent(*song);
    if (!track)
        return false;
    int index = 0;
    // Index 0 replaces the first picture, or adds one when there is none. Without override the
    // index is the count, so with 2 pictures index 2 appends a third. A count of none is an error
    // and must not be read as 0, which would aim at the first picture.
    if (!override) {
        const std::optional<int> count = track->artworkCount();
        if (!count)
            return false;
        index = *count;
    }
    return track->setArtworkData(index, artwork);
}
