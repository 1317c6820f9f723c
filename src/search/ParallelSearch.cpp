#include "search/ParallelSearch.h"

#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "search/SearchJob.h"

bool ParallelSearch::search(const std::shared_ptr<Song>& song, const CandidateListPtr& list,
                              const QList<ProviderFactory>& providers)
{
    if (list && !list->isEmpty())
        return true;

    SearchJob::Listener listener;
    // Each candidate goes into the list as its provider ends, also after this search gave up.
    listener.found = [list](const Candidate& candidate, int order, const QList<Candidate>&) {
        if (list)
            list->append(candidate, order);
    };
    SearchJob job(song, providers, std::move(listener));
    job.start();
    // The caller's cancel flag is looked at while waiting: set, the providers that have not
    // started are dropped and the search gives up at once, leaving the running ones to end.
    while (!job.waitUntilFinished(std::chrono::milliseconds(50))) {
        if (WorkQueue::isCancelled()) {
            job.stopStarting();
            return false;
        }
    }
    if (WorkQueue::isCancelled() || !list || list->isEmpty())
        return false;
    list->sortByAccuracy();
    return true;
}

std::shared_ptr<Song> ParallelSearch::sharedSong(Song& song)
{
    if (std::shared_ptr<Song> owned = song.weak_from_this().lock())
        return owned;
    auto copy = std::make_shared<Song>();
    copy->setFields(song.fields());
    return copy;
}
