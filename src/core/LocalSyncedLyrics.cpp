#include "core/LocalSyncedLyrics.h"

#include "core/LrcParser.h"
#include "core/Song.h"

namespace {

std::optional<Candidate> withSongFields(std::optional<Candidate> record, const Song& song)
{
    if (!record)
        return std::nullopt;
    if (!record->name)
        record->name = song.name();
    if (!record->artist)
        record->artist = song.artist();
    if (!record->album)
        record->album = song.album();
    return record;
}

}  // namespace

std::optional<Candidate> LocalSyncedLyrics::sidecar(const Song& song)
{
    const std::optional<QUrl> file = song.location();
    if (!file || !file->isLocalFile())
        return std::nullopt;
    const std::optional<QString> path = LrcParser::sidecarFor(file->toLocalFile());
    return path ? withSongFields(LrcParser::parseFile(*path), song) : std::nullopt;
}

std::optional<Candidate> LocalSyncedLyrics::tag(const Song& song)
{
    const std::optional<QString> lyrics = song.lyrics();
    return lyrics ? withSongFields(LrcParser::parse(*lyrics), song) : std::nullopt;
}
