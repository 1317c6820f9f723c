#include "core/LocalSyncedLyrics.h"

#include "core/LrcParser.h"
#include "core/YVSong.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<YVResult> fromLocalSource(const YVSong& song)
{
    if (const std::optional<QUrl> file = song.location(); file && file->isLocalFile()) {
        if (const std::optional<QString> sidecar = LrcParser::sidecarFor(file->toLocalFile())) {
            if (std::optional<YVResult> record = LrcParser::parseFile(*sidecar)) {
                record->source = u"LRC file"_s;
                return record;
            }
        }
    }
    if (const std::optional<QString> tag = song.lyrics()) {
        if (std::optional<YVResult> record = LrcParser::parse(*tag)) {
            record->source = u"lyrics tag"_s;
            return record;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<YVResult> LocalSyncedLyrics::find(const YVSong& song)
{
    std::optional<YVResult> record = fromLocalSource(song);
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
