/*
 * Holds what is known about one track, shared between threads under one mutex. Getters return
 * copies, and each setter locks for itself, so a series of setter calls can be seen half done;
 * fields(), setFields() and takeOverFieldsOf() move the whole group under one lock. A song is
 * filled from a track once by initWithiTunesTrack(), and refresh() later reads only the artwork
 * and lyrics again. The track is asked while the mutex is free, so readers do not wait for the
 * player.
 */
#include "core/YVSong.h"

#include "core/Player.h"
#include "platform/ImageDecode.h"

YVSong::YVSong() = default;
YVSong::~YVSong() = default;

// Defines a locked getter and setter pair. The getter's name must also be the name of the member
// in Fields, because the macro uses it for both.
#define YV_FIELD(Type, getter, setter)              \
    Type YVSong::getter() const                     \
    {                                               \
        std::lock_guard lock(mutex_);               \
        return fields_.getter;                      \
    }                                               \
    void YVSong::setter(Type value)                 \
    {                                               \
        std::lock_guard lock(mutex_);               \
        fields_.getter = std::move(value);          \
    }

YV_FIELD(std::shared_ptr<Track>, thisTrack, setThisTrack)
YV_FIELD(std::optional<QString>, trackID, setTrackID)
YV_FIELD(std::optional<QString>, name, setName)
YV_FIELD(std::optional<QString>, album, setAlbum)
YV_FIELD(std::optional<QString>, artist, setArtist)
YV_FIELD(std::optional<QString>, albumArtist, setAlbumArtist)
YV_FIELD(std::optional<QString>, lyrics, setLyrics)
YV_FIELD(std::optional<QUrl>, location, setLocation)
YV_FIELD(std::optional<QImage>, artwork, setArtwork)
#undef YV_FIELD

YVResultListPtr YVSong::parsedLyricsDictsArray() const
{
    // The lock covers the pointer only; the caller shares the list behind it with this song.
    std::lock_guard lock(mutex_);
    return parsedLyricsDictsArray_;
}

YVResultListPtr YVSong::parsedAlbumDictsArray() const
{
    std::lock_guard lock(mutex_);
    return parsedAlbumDictsArray_;
}

YVSong::Fields YVSong::fields() const
{
    std::lock_guard lock(mutex_);
    return fields_;
}

void YVSong::setFields(Fields fields)
{
    std::lock_guard lock(mutex_);
    fields_ = std::move(fields);
}

void YVSong::takeOverFieldsOf(const YVSong& song)
{
    // Takes both mutexes in one step, so two songs taking over from each other at the same time
    // cannot deadlock. The result lists are shared with the other song afterwards, not copied.
    std::scoped_lock lock(mutex_, song.mutex_);
    fields_ = song.fields_;
    parsedLyricsDictsArray_ = song.parsedLyricsDictsArray_;
    parsedAlbumDictsArray_ = song.parsedAlbumDictsArray_;
}

// A picture of the track: an image as it is, raw bytes decoded, none otherwise.
static std::optional<QImage> imageOf(const ArtworkData& picture)
{
    // An image wins over raw bytes when both are there, which saves decoding.
    if (picture.image)
        return picture.image;
    if (picture.data && !picture.data->isEmpty())
        return ImageDecode::decode(*picture.data);
    return std::nullopt;
}

void YVSong::readArtworkAndLyrics()
{
    // A copy of the pointer, so the track stays alive through the calls below even if another
    // thread sets a different one.
    const std::shared_ptr<Track> track = thisTrack();
    if (!track)
        return;
    const std::optional<ArtworkData> picture = track->artworkData(0);
    // A failed read clears the artwork here, unlike in refresh(), which keeps the old picture.
    setArtwork(picture ? imageOf(*picture) : std::nullopt);
    setLyrics(track->lyrics());
}

std::shared_ptr<YVSong> YVSong::initWithiTunesTrack(const std::shared_ptr<Track>& track)
{
    if (!track)
        return nullptr;
    auto song = std::make_shared<YVSong>();
    song->setThisTrack(track);
    // Each of these reads asks the track separately, and one that fails leaves its field as none.
    song->setTrackID(track->persistentID());
    song->setName(track->name());
    song->setAlbum(track->album());
    song->setArtist(track->artist());
    song->setAlbumArtist(track->albumArtist());
    song->readArtworkAndLyrics();
    // The file is asked of the resolved track, not of the reference passed in; when it does not
    // resolve, the location stays unset.
    if (const std::shared_ptr<Track> resolved = track->get())
        song->setLocation(resolved->location());
    // Set without the lock, which is fine while no other thread can know the new song.
    song->parsedLyricsDictsArray_ = std::make_shared<YVResultList>();
    song->parsedAlbumDictsArray_ = std::make_shared<YVResultList>();
    return song;
}

std::shared_ptr<YVSong> YVSong::initWithCurrentTrack()
{
    const std::shared_ptr<Player> player = Player::shared();
    if (!player)
        return nullptr;
    const std::shared_ptr<Track> current = player->currentTrack();
    // A track without an ID is turned down, because there would be nothing to compare it with
    // before a write.
    if (!current || !current->persistentID())
        return nullptr;
    // The live reference itself, not the resolved track: thisTrack keeps following the player
    // while trackID keeps the identity of the moment, which is what guards every write.
    return initWithiTunesTrack(current);
}

void YVSong::refresh()
{
    const std::shared_ptr<Track> track = thisTrack();
    if (!track)
        return;
    // A player error stops the refresh where it happens; what is not read yet keeps its value.
    // The artworks count tells an error (none) from a track without artwork (0).
    const std::optional<int> count = track->artworkCount();
    if (!count)
        return;
    // Stays none for a count of 0, so a cover removed in the player disappears here too.
    std::optional<QImage> artwork;
    if (*count > 0) {
        const std::optional<ArtworkData> picture = track->artworkData(0);
        // The count promised a picture, so none means an error: return before either setter runs,
        // and the old artwork and lyrics both stay.
        if (!picture)
            return;
        artwork = imageOf(*picture);
    }
    setArtwork(artwork);
    setLyrics(track->lyrics());
}
