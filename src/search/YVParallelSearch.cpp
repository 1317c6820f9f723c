#include "search/YVParallelSearch.h"

#include "core/YVSong.h"
#include "platform/WorkQueue.h"

namespace {

// One provider's task: make the provider, ask it once, keep a non-empty answer.
void runProvider(const YVProviderFactory& factory, const std::shared_ptr<YVSong>& song,
                 const YVResultListPtr& list)
{
    // A provider's fault must not take down the worker or hold up the others.
    try {
        const std::unique_ptr<YVParser> provider = factory(song);
        if (!provider)
            return;
        const std::optional<YVResult> result = provider->parse();
        if (result && !result->empty() && list)
            list->append(*result);
    } catch (...) {
    }
}

} // namespace

bool YVParallelSearch::search(const std::shared_ptr<YVSong>& song, const YVResultListPtr& list,
                              const QList<YVProviderFactory>& providers)
{
    if (list && !list->isEmpty())
        return true;

    WorkQueue queue(maxConcurrent);
    for (const YVProviderFactory& factory : providers) {
        // Each task holds the song and the list, so both outlive a search that gave up early.
        queue.addOperation([factory, song, list] { runProvider(factory, song, list); });
    }
    if (!queue.waitUntilAllOperationsAreFinished() || WorkQueue::isCancelled()) {
        queue.cancelAllOperations();
        return false;
    }
    if (!list || list->isEmpty())
        return false;
    list->sortByAccuracy();
    return true;
}

std::shared_ptr<YVSong> YVParallelSearch::sharedSong(YVSong& song)
{
    if (std::shared_ptr<YVSong> owned = song.weak_from_this().lock())
        return owned;
    auto copy = std::make_shared<YVSong>();
    copy->setThisTrack(song.thisTrack());
    copy->setTrackID(song.trackID());
    copy->setName(song.name());
    copy->setAlbum(song.album());
    copy->setArtist(song.artist());
    copy->setAlbumArtist(song.albumArtist());
    copy->setLyrics(song.lyrics());
    copy->setLocation(song.location());
    copy->setArtwork(song.artwork());
    return copy;
}
