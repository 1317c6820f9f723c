#include "core/Song.h"

#include "core/Player.h"
#include "platform/ImageDecode.h"

Song::Song() = default;
Song::~Song() = default;

#define SONG_FIELD(Type, getter, setter)   \
    Type Song::getter() const              \
    {                                      \
        std::lock_guard lock(mutex_);      \
        return fields_.getter;             \
    }                                      \
    void Song::setter(Type value)          \
    {                                      \
        std::lock_guard lock(mutex_);      \
        fields_.getter = std::move(value); \
    }

SONG_FIELD(std::shared_ptr<Track>, track, setTrack)
SONG_FIELD(std::optional<QString>, trackId, setTrackId)
SONG_FIELD(std::optional<QString>, name, setName)
SONG_FIELD(std::optional<QString>, album, setAlbum)
SONG_FIELD(std::optional<QString>, artist, setArtist)
SONG_FIELD(std::optional<QString>, albumArtist, setAlbumArtist)
SONG_FIELD(std::optional<QString>, lyrics, setLyrics)
SONG_FIELD(std::optional<QUrl>, location, setLocation)
SONG_FIELD(std::optional<QImage>, artwork, setArtwork)
#undef SONG_FIELD

CandidateListPtr Song::lyricsCandidates() const
{
    std::lock_guard lock(mutex_);
    return lyricsCandidates_;
}

CandidateListPtr Song::artworkCandidates() const
{
    std::lock_guard lock(mutex_);
    return artworkCandidates_;
}

Song::Fields Song::fields() const
{
    std::lock_guard lock(mutex_);
    return fields_;
}

void Song::setFields(Fields fields)
{
    std::lock_guard lock(mutex_);
    fields_ = std::move(fields);
}

// A picture of the track: an image as it is, raw bytes decoded, none otherwise.
static std::optional<QImage> imageOf(const ArtworkData& picture)
{
    if (picture.image)
        return picture.image;
    if (picture.data && !picture.data->isEmpty())
        return ImageDecode::decode(*picture.data);
    return std::nullopt;
}

void Song::readArtworkAndLyrics()
{
    const std::shared_ptr<Track> track = this->track();
    if (!track)
        return;
    const std::optional<ArtworkData> picture = track->artworkData(0);
    setArtwork(picture ? imageOf(*picture) : std::nullopt);
    setLyrics(track->lyrics());
}

std::shared_ptr<Song> Song::fromTrack(const std::shared_ptr<Track>& track)
{
    if (!track)
        return nullptr;
    auto song = std::make_shared<Song>();
    song->setTrack(track);
    song->setTrackId(track->persistentID());
    song->setName(track->name());
    song->setAlbum(track->album());
    song->setArtist(track->artist());
    song->setAlbumArtist(track->albumArtist());
    song->readArtworkAndLyrics();
    if (const std::shared_ptr<Track> resolved = track->get())
        song->setLocation(resolved->location());
    song->lyricsCandidates_ = std::make_shared<CandidateList>();
    song->artworkCandidates_ = std::make_shared<CandidateList>();
    return song;
}

std::shared_ptr<Song> Song::fromCurrentTrack()
{
    const std::shared_ptr<Player> player = Player::shared();
    if (!player)
        return nullptr;
    const std::shared_ptr<Track> current = player->currentTrack();
    // Read from what the player last told when it holds that (one snapshot, no call per field).
    const std::shared_ptr<Track> known = player->knownTrack();
    if (!current || !known || !known->persistentID())
        return nullptr;
    const std::shared_ptr<Song> song = fromTrack(known);
    // The live reference itself, not the resolved track: track keeps following the player
    // while trackId keeps the identity of the moment, which is what guards every write.
    song->setTrack(current);
    return song;
}

void Song::refresh()
{
    const std::shared_ptr<Track> track = this->track();
    if (!track)
        return;
    // A player error stops the refresh where it happens; what is not read yet keeps its value.
    // The artworks count tells an error (none) from a track without artwork (0).
    const std::optional<int> count = track->artworkCount();
    if (!count)
        return;
    std::optional<QImage> artwork;
    if (*count > 0) {
        const std::optional<ArtworkData> picture = track->artworkData(0);
        if (!picture)
            return;
        artwork = imageOf(*picture);
    }
    setArtwork(artwork);
    setLyrics(track->lyrics());
}
