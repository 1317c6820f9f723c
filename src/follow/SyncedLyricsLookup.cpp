#include "follow/SyncedLyricsLookup.h"

#include <QDeadlineTimer>

#include "core/LocalSyncedLyrics.h"
#include "core/Song.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/lyrics/AlsongProvider.h"
#include "providers/lyrics/GomProvider.h"
#include "providers/lyrics/LrclibProvider.h"

using namespace Qt::StringLiterals;

namespace {

// A source that asks one provider, made afresh for the request as every provider is.
template <class ProviderType>
SyncedLyricsLookup::Source providerSource(const QString& name)
{
    return {name, [](const std::shared_ptr<Song>& song) { return ProviderType(song).parse(); }};
}

} // namespace

QList<SyncedLyricsLookup::Source> SyncedLyricsLookup::defaultSources()
{
    // What the machine holds costs no request and wins; then the two services that know the
    // file itself; last the database that goes by the track's names.
    return {
        {u"LRC file"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::sidecar(*song); }, true},
        {u"lyrics tag"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::tag(*song); }, true},
        providerSource<AlsongProvider>(u"Alsong"_s),
        providerSource<GomProvider>(u"Gom"_s),
        {u"LRCLIB"_s, [](const std::shared_ptr<Song>& song) { return LrclibProvider(song).parseTimed(); }},
    };
}

SyncedLyricsLookup::SyncedLyricsLookup(QList<Source> sources)
    : sources_(std::move(sources))
{
}

std::optional<Candidate> SyncedLyricsLookup::find(const std::shared_ptr<Song>& song, Reach reach) const
{
    // The sources together within one deadline, so that a slow service cannot hold the track's
    // lines back for long.
    const HttpDeadline deadline{QDeadlineTimer(Settings::deadlineMs())};
    for (const Source& source : sources_) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        if (!source.find || (reach == Reach::LocalOnly && !source.local))
            continue;
        std::optional<Candidate> result = source.find(song);
        if (result && !result->empty()) {
            result->source = source.name;
            // A translation file beside the audio file goes with whatever lines were found.
            if (song)
                LocalSyncedLyrics::addTranslation(*result, *song);
            return result;
        }
    }
    return std::nullopt;
}
