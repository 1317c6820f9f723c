/*
 * Runs one candidate search, or answers at once from the candidates a song already has. Starting
 * it wraps the caller's listener in one that also fills the song's list and reports the end into a
 * shared outcome. That outcome, guarded by its own mutex, is what waiting, asking for the end and
 * reading the final ranking rely on. The callbacks hold copies of what they need and never the
 * search itself, so workers can outlive it.
 */
#include "providers/CandidateSearch.h"

#include <condition_variable>
#include <mutex>

#include "core/Song.h"
#include "providers/ProviderLists.h"
#include "search/SearchJob.h"

// What the workers report into and the waiters wait on; the job's listener holds it, never the
// search, so that a dropped search's providers end cleanly.
struct CandidateSearch::Outcome {
    // Guards finished and ranked, which workers write while other threads read them.
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    QList<Candidate> ranked;

    // May run more than once, as when cancel() follows a normal end; the later ranking replaces
    // the earlier one.
    void finish(const QList<Candidate>& candidates)
    {
        std::lock_guard lock(mutex);
        ranked = candidates;
        finished = true;
        ended.notify_all();
    }
};

QList<ProviderFactory> CandidateSearch::providers(Kind kind)
{
    return kind == Kind::Lyrics ? ProviderLists::lyricsProviders() : ProviderLists::artworkProviders();
}

CandidateSearch::CandidateSearch(std::shared_ptr<Song> song, Kind kind, Listener listener)
    : CandidateSearch(std::move(song), kind, providers(kind), std::move(listener))
{
}

CandidateSearch::CandidateSearch(std::shared_ptr<Song> song, Kind kind, QList<ProviderFactory> providers,
                                 Listener listener)
    : song_(std::move(song))
    , kind_(kind)
    , providers_(std::move(providers))
    , listener_(std::move(listener))
    , outcome_(std::make_shared<Outcome>())
{
}

// Defined here because destroying job_ needs the full SearchJob type, which the header only
// declares.
CandidateSearch::~CandidateSearch() = default;

void CandidateSearch::start()
{
    // The second test covers a search that ended with kept candidates, which never makes a job.
    if (job_ || isFinished())
        return;
    // Stays null without a song, and every use of the list below checks for that.
    const CandidateListPtr list = !song_ ? nullptr
        : kind_ == Kind::Artwork         ? song_->artworkCandidates()
                                         : song_->lyricsCandidates();
    if (list && !list->isEmpty()) {
        const QList<Candidate> kept = list->items();
        if (listener_.finished)
            listener_.finished(kept);
        outcome_->finish(kept);
        return;
    }
    SearchJob::Listener listener;
    // The list is filled before the listener hears of the candidate, so a listener that reads the
    // song's list finds it there.
    listener.found = [list, found = listener_.found](const Candidate& candidate, int order,
                                                     const QList<Candidate>& ranked) {
        if (list)
            list->append(candidate, order);
        if (found)
            found(candidate, ranked);
    };
    listener.failed = listener_.failed;
    // The outcome is finished last, so waitForFinished returns only after the list is sorted and
    // the listener's finished has returned. That listener must therefore not wait for this search
    // itself.
    listener.finished = [list, outcome = outcome_, finished = listener_.finished](const QList<Candidate>& ranked) {
        if (list)
            list->sortByAccuracy();
        if (finished)
            finished(ranked);
        outcome->finish(ranked);
    };
    // withDeadline fixes the end time here, so all providers share what is left of it, including
    // those that start late.
    job_ = std::make_unique<SearchJob>(song_, ProviderLists::withDeadline(providers_), std::move(listener));
    job_->start();
}

void CandidateSearch::cancel()
{
    // Before start() there is no job and this does nothing; a later start() still runs the search.
    if (job_) {
        job_->cancel();
        // The cancelled job reports no more, so the waiters are woken from here, with what was
        // found so far.
        outcome_->finish(job_->ranked());
    }
}

void CandidateSearch::waitForFinished()
{
    // A search never started has nobody to wake the waiter, so it returns at once.
    if (!job_ && !isFinished())
        return;
    std::unique_lock lock(outcome_->mutex);
    // The condition is checked under the lock first, so an end that came before the wait is not
    // missed.
    outcome_->ended.wait(lock, [this] { return outcome_->finished; });
}

bool CandidateSearch::isFinished() const
{
    std::lock_guard lock(outcome_->mutex);
    return outcome_->finished;
}

QList<Candidate> CandidateSearch::ranked() const
{
    // isFinished releases the mutex before returning; the lock below would otherwise deadlock, as
    // std::mutex is not recursive.
    if (job_ && !isFinished())
        return job_->ranked();
    std::lock_guard lock(outcome_->mutex);
    return outcome_->ranked;
}

QList<Candidate> CandidateSearch::find(const std::shared_ptr<Song>& song, Kind kind, Listener listener)
{
    return find(song, kind, providers(kind), std::move(listener));
}

QList<Candidate> CandidateSearch::find(const std::shared_ptr<Song>& song, Kind kind,
                                       const QList<ProviderFactory>& providers, Listener listener)
{
    // The listener still runs on the workers while the calling thread sleeps here.
    CandidateSearch search(song, kind, providers, std::move(listener));
    search.start();
    search.waitForFinished();
    return search.ranked();
}
