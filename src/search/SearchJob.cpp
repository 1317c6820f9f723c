/*
 * Asks several providers for the same song on a work queue and reports to a listener as each one
 * ends. start queues one task per provider; run asks the provider, report ranks a candidate and
 * passes it on, and endOne counts down until the last task reports the finish. Everything lives in
 * a State shared by the job and its tasks. Two locks guard it: reportMutex puts the listener calls
 * in sequence, mutex covers counters and results, and where both are held reportMutex is taken
 * first.
 */
#include "search/SearchJob.h"

#include <QCoreApplication>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "core/Song.h"
#include "platform/SystemLog.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

struct SearchJob::State {
    struct Found {
        int order;
        Candidate record;
    };

    // Set in the constructor and left unchanged afterwards, so the tasks read song, providers and
    // listener without a lock.
    std::shared_ptr<Song> song;
    QList<ProviderFactory> providers;
    Listener listener;
    WorkQueue queue{maxConcurrent};

    // Taken for every report and by cancel, so that no report starts after cancel returns; a
    // report may call cancel on its own thread.
    std::recursive_mutex reportMutex;
    // Guarded by reportMutex, not by mutex.
    bool cancelled = false;

    // Guards the fields below. Never take reportMutex while holding it: report locks them the
    // other way round, and the two could deadlock.
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool started = false;
    bool noMoreStarts = false;
    // Tasks that have not ended yet, including those that will be turned away by noMoreStarts.
    int remaining = 0;
    bool finished = false;
    QList<Found> found;

    QList<Candidate> rankedLocked() const
    {
        QList<Candidate> records;
        records.reserve(found.size());
        for (const Found& entry : found)
            records.append(entry.record);
        return records;
    }

    void run(int order);
    void report(int order, const QString& name, std::optional<Candidate> result, const QString& reason);
    void endOne();
};

namespace {

// What a provider gave, or why it gave nothing.
struct Outcome {
    QString name;
    std::optional<Candidate> result;
    QString reason;
};

Outcome ask(const ProviderFactory& factory, const std::shared_ptr<Song>& song, int order)
{
    Outcome outcome;
    outcome.name = QCoreApplication::translate("SearchJob", "제공자 %1").arg(order + 1);
    // A provider's fault must not take down the worker or hold up the others.
    try {
        const std::unique_ptr<Provider> provider = factory ? factory(song) : nullptr;
        if (!provider) {
            outcome.reason = QCoreApplication::translate("SearchJob", "제공자 없음");
            return outcome;
        }
        // Taken before answer runs, so a provider that throws is still reported under its own
        // name.
        if (!provider->sourceName().isEmpty())
            outcome.name = provider->sourceName();
        ProviderAnswer answer = provider->answer();
        if (answer.candidate && !answer.candidate->empty()) {
            outcome.result = std::move(answer.candidate);
        } else {
            outcome.reason = answer.reason;
            // A provider that gave no reason gets a general one, which tells an empty candidate
            // from none at all.
            if (outcome.reason.isEmpty())
                outcome.reason = answer.candidate ? QCoreApplication::translate("SearchJob", "빈 답")
                                                  : QCoreApplication::translate("SearchJob", "찾은 것 없음");
        }
    } catch (const std::exception& fault) {
        outcome.reason = QCoreApplication::translate("SearchJob", "오류: %1").arg(QString::fromUtf8(fault.what()));
    } catch (...) {
        outcome.reason = QCoreApplication::translate("SearchJob", "알 수 없는 종류의 오류");
    }
    return outcome;
}

} // namespace

void SearchJob::State::run(int order)
{
    {
        std::lock_guard lock(mutex);
        if (noMoreStarts) {
            // A task that may not start still counts down; otherwise remaining would never reach 0
            // and waiters would only time out.
            endOne();
            return;
        }
    }
    // Runs without any lock, so a slow provider does not hold up the others or a caller of ranked.
    Outcome outcome = ask(providers.value(order), song, order);
    if (!outcome.result)
        SystemLog::log(QCoreApplication::translate("SearchJob", "검색: %1 에서 찾지 못했습니다: %2")
                           .arg(outcome.name, outcome.reason));
    // Must come before endOne: the last provider's candidate has to be in found when the final
    // list is taken.
    report(order, outcome.name, std::move(outcome.result), outcome.reason);
    std::lock_guard lock(mutex);
    endOne();
}

void SearchJob::State::report(int order, const QString& name, std::optional<Candidate> result, const QString& reason)
{
    std::lock_guard reporting(reportMutex);
    // Checked before the candidate is stored, so the ranked list stops growing after a cancel too.
    if (cancelled)
        return;
    if (!result) {
        if (listener.failed)
            listener.failed(name, reason);
        return;
    }
    QList<Candidate> ranked;
    {
        std::lock_guard lock(mutex);
        // Best first; equal accuracies in the order of the provider list.
        const auto before = [](const Found& a, const Found& b) {
            const int accuracyA = a.record.accuracy.value_or(0);
            const int accuracyB = b.record.accuracy.value_or(0);
            return accuracyA != accuracyB ? accuracyA > accuracyB : a.order < b.order;
        };
        Found entry{order, *result};
        // With accuracies 90 (order 2) and 80 (order 0) in the list, a new 90 of order 1 goes in
        // front of both. A missing accuracy counts as 0.
        found.insert(std::upper_bound(found.begin(), found.end(), entry, before), entry);
        ranked = rankedLocked();
    }
    // Called with mutex released, so the listener may call ranked or isFinished. reportMutex is
    // still held, so the lists arrive in the order they grew.
    if (listener.found)
        listener.found(*result, order, ranked);
}

// Under mutex. The last provider to end reports the end.
void SearchJob::State::endOne()
{
    if (--remaining > 0)
        return;
    const QList<Candidate> ranked = rankedLocked();
    // The caller's lock is opened here and closed again below, so the caller must not rely on
    // guarded values it read before the call.
    mutex.unlock();
    {
        std::lock_guard reporting(reportMutex);
        if (!cancelled && listener.finished)
            listener.finished(ranked);
    }
    mutex.lock();
    // Set only after the listener has returned: whoever waits for the end knows that the last
    // report is over, while isFinished called from that report still gives false.
    finished = true;
    ended.notify_all();
}

SearchJob::SearchJob(std::shared_ptr<Song> song, QList<ProviderFactory> providers, Listener listener)
    : state_(std::make_shared<State>())
{
    state_->song = std::move(song);
    state_->providers = std::move(providers);
    state_->listener = std::move(listener);
}

// Neither cancels nor waits: tasks still queued or running go on and keep calling the listener, so
// whatever it captures must live long enough.
SearchJob::~SearchJob() = default;

void SearchJob::start()
{
    // Own hold on the state, in case the listener drops the job while start is still running.
    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->started)
            return;
        state->started = true;
        state->remaining = int(state->providers.size());
    }
    if (state->providers.isEmpty()) {
        std::lock_guard lock(state->mutex);
        // Raises the count to 1 so that endOne brings it back to 0 and reports the finish, here on
        // the calling thread and with an empty list.
        ++state->remaining;
        state->endOne();
        return;
    }
    for (int order = 0; order < state->providers.size(); ++order) {
        // Each task holds the job's state, so a job dropped early still ends cleanly.
        state->queue.enqueue([state, order] { state->run(order); });
    }
}

void SearchJob::cancel()
{
    {
        // Waits for a report running on another thread. The tasks still count down afterwards, so
        // the job does become finished, but without calling the listener.
        std::lock_guard reporting(state_->reportMutex);
        state_->cancelled = true;
    }
    stopStarting();
    state_->queue.cancelRunning();
}

void SearchJob::stopStarting()
{
    std::lock_guard lock(state_->mutex);
    // Providers already running go on and are still reported, unlike after cancel.
    state_->noMoreStarts = true;
}

bool SearchJob::waitUntilFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(state_->mutex);
    // Gives true at once when the job has already ended; a job that was never started waits out
    // the timeout and gives false.
    return state_->ended.wait_for(lock, timeout, [this] { return state_->finished; });
}

bool SearchJob::isFinished() const
{
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

QList<Candidate> SearchJob::ranked() const
{
    std::lock_guard lock(state_->mutex);
    return state_->rankedLocked();
}
