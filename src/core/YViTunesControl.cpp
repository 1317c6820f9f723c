/*
 * Writes lyrics and covers to the player's track, and lists the playlists of one kind. A write
 * passes its input checks first and then trackStillCurrent(), which compares the ID the player
 * reports now with the one stored in the song. Any refusal gives false without touching the track.
 */
#include "core/YViTunesControl.h"

#include "core/YVSong.h"

using namespace Qt::StringLiterals;

namespace {

// The song's live track when the player still has the song's track current, else null.
std::shared_ptr<iTunesTrack> trackStillCurrent(const YVSong& song)
{
    const std::shared_ptr<iTunesTrack> track = song.thisTrack();
    if (!track)
        return nullptr;
    const std::optional<QString> current = track->persistentID();
    // The test for none comes first because two missing IDs would compare equal, and the write
    // would go through for an unidentified track.
    if (!current || current != song.trackID())
        return nullptr;
    return track;
}

} // namespace

bool YViTunesControl::writeLyrics(const std::optional<QString>& lyrics, const std::shared_ptr<YVSong>& song)
{
    if (!lyrics || !song)
        return false;
    const std::shared_ptr<iTunesTrack> track = trackStillCurrent(*song);
    return track && track->setLyrics(*lyrics);
}

bool YViTunesControl::writeAlbum(const std::optional<QImage>& image, const std::shared_ptr<YVSong>& song,
                                 bool override)
{
    if (!image || image->isNull())
        return false;
    // Only the image is passed on, with no raw bytes to store in its place.
    return writeAlbum(iTunesArtworkData{image, std::nullopt}, song, override);
}

bool YViTunesControl::writeAlbum(const iTunesArtworkData& artwork, const std::shared_ptr<YVSong>& song, bool override)
{
    if ((!artwork.data || artwork.data->isEmpty()) && (!artwork.image || artwork.image->isNull()))
        return false;
    if (!song)
        return false;
    const std::shared_ptr<iTunesTrack> track = trackStillCurrent(*song);
    if (!track)
        return false;
    int index = 0;
    // Overriding targets picture 0. Otherwise the count serves as the index just past the last
    // picture: 0 for a track without any, 3 when there are three. An unknown count ends the write,
    // since there is no position to append at.
    if (!override) {
        const std::optional<int> count = track->artworkCount();
        if (!count)
            return false;
        index = *count;
    }
    return track->setArtworkData(index, artwork);
}

QList<iTunesPlaylist> YViTunesControl::getPlaylists()
{
    const std::shared_ptr<iTunesApplication> player = iTunesApplication::shared();
    if (!player)
        return {};
    QList<iTunesPlaylist> playlists;
    for (const iTunesPlaylist& playlist : player->playlists()) {
        // Playlists of any other special kind are left out, and the order the player gives is
        // kept.
        if (playlist.specialKind == u"kNon"_s)
            playlists.append(playlist);
    }
    return playlists;
}
