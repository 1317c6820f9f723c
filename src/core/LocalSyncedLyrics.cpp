#include "core/LocalSyncedLyrics.h"

#include "core/LrcParser.h"
#include "core/YVSong.h"

namespace {

std::optional<YVResult> withSongFields(std::optional<YVResult> record, const YVSong& song)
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

std::optional<YVResult> LocalSyncedLyrics::sidecar(const YVSong& song)
{
    const std::optional<QUrl> file = song.location();
    if (!file || !file->isLocalFile())
        return std::nullopt;
    const std::optional<QString> path = LrcParser::sidecarFor(file->toLocalFile());
    return path ? withSongFields(LrcParser::parseFile(*path), song) : std::nullopt;
}

std::optional<YVResult> LocalSyncedLyrics::tag(const YVSong& song)
{
    const std::optional<QString> lyrics = song.lyrics();
    return lyrics ? withSongFields(LrcParser::parse(*lyrics), song) : std::nullopt;
}
