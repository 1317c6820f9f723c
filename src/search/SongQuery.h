#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/Song.h"
#include "core/Track.h"

// What a search asks about a song: its tags, its file and its track, read from the record once
// when the search starts. A value: the providers and the validation read it on any thread
// without the record's lock.
struct SongQuery {
    SongQuery() = default;
    // The fields of the record as they are now; converts implicitly, since a song is what every
    // search is made from.
    SongQuery(const Song& song)
        : track(song.track())
        , name(song.name())
        , album(song.album())
        , artist(song.artist())
        , albumArtist(song.albumArtist())
        , location(song.location())
    {
    }

    std::shared_ptr<Track> track;
    std::optional<QString> name;
    std::optional<QString> album;
    std::optional<QString> artist;
    std::optional<QString> albumArtist;
    std::optional<QUrl> location;
};
