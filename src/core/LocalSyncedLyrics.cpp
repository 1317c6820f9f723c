#include "core/LocalSyncedLyrics.h"

#include "core/LrcParser.h"
#include "core/Song.h"

using namespace Qt::StringLiterals;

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
    if (!lyrics)
        return std::nullopt;
    const std::optional<QUrl> file = song.location();
    const QString where = file && file->isLocalFile() ? file->toLocalFile() : song.name().value_or(QString());
    const QString origin = u"the lyrics tag of %1"_s.arg(where);
    return withSongFields(LrcParser::parse(*lyrics, origin), song);
}
