#include "follow/SyncedLyricsLookup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/LocalSyncedLyrics.h"
#include "core/Song.h"
#include "follow/SyncedLyricsCache.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "providers/lyrics/AlsongProvider.h"
#include "providers/lyrics/GomProvider.h"
#include "providers/lyrics/LrclibProvider.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A source that asks one provider, made afresh for the request as every provider is.
template <class ProviderType> SyncedLyricsLookup::Source providerSource(const QString& name)
{
    return {name, [](const std::shared_ptr<Song>& song) { return ProviderType(song).parse(); }};
}

// How often a caller waiting for the services looks at its own cancel flag.
constexpr auto cancelLook = 10ms;
// How long after the deadline a caller still waits for the workers: a transfer stops within
// about a second of it.
constexpr qint64 deadlineGraceMs = 1500;

} // namespace

// What the workers of one lookup report, shared with them: a worker still asking when the
// lookup is dropped finishes on its own.
struct SyncedLyricsLookup::Pending::State {
    struct Answer {
        bool done = false;
        // Ended by a request that got no answer, by the deadline or by the stop of the lookup:
        // its "none" is no "none" to keep.
        bool failed = false;
        // Lines not rejected, with their source; none otherwise.
        std::optional<Candidate> found;
    };

    std::shared_ptr<Song> song;
    QDeadlineTimer deadline;
    QSet<QByteArray> rejected;
    QStringList names;
    bool keepAnswer = true;
    // The answer of a lookup that needed no worker (a local source, the cache, no network).
    std::optional<std::optional<Candidate>> settled;

    std::mutex finishing;
    std::mutex mutex;
    std::condition_variable changed;
    QList<Answer> answers;
    std::function<void()> arrived;
    // The place of the lines given last (first, better, answer); -1 before any.
    qsizetype given = -1;
    // Under finishing.
    bool kept = false;

    bool acceptable(const std::optional<Candidate>& record) const
    {
        return record && !record->empty()
            && (rejected.isEmpty() || !rejected.contains(SyncedLyricsCache::linesDigest(*record)));
    }

    // The most preferred lines that have arrived; -1 for none.
    qsizetype bestLocked() const
    {
        for (qsizetype i = 0; i < answers.size(); ++i)
            if (answers.at(i).done && answers.at(i).found)
                return i;
        return -1;
    }
    bool allDoneLocked() const
    {
        return std::all_of(answers.begin(), answers.end(), [](const Answer& answer) { return answer.done; });
    }
    // The place of the lookup's answer, -1 for none; nothing while it is not known yet.
    static std::optional<qsizetype> settledIn(const QList<Answer>& answers)
    {
        for (qsizetype i = 0; i < answers.size(); ++i) {
            if (!answers.at(i).done)
                return std::nullopt;
            if (answers.at(i).found)
                return i;
        }
        return -1;
    }
    std::optional<qsizetype> answerLocked() const { return settledIn(answers); }

    // Waits until ready() holds (true), or gives up (false) when the calling worker is cancelled
    // or the deadline has long passed.
    template <class Ready> bool waitUntil(Ready ready)
    {
        const QDeadlineTimer giveUp(deadline.remainingTime() + deadlineGraceMs);
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (ready())
                    return true;
                changed.wait_for(lock, cancelLook);
                if (ready())
                    return true;
            }
            // The caller's cancel flag is its own thread's; looked at without the lock, since its
            // condition may ask the player.
            if (WorkQueue::isCancelled() || giveUp.hasExpired())
                return false;
        }
    }

    // On the worker of source i, when it has answered. The answer of the lookup is kept before
    // it is told, so that whoever waited for it finds it in the cache afterwards; the finishes
    // are one at a time, so that exactly one of them sees the answer settled.
    void finish(qsizetype i, bool failed, std::optional<Candidate> found)
    {
        if (!acceptable(found)) {
            found.reset();
        } else {
            found->source = names.at(i);
            LocalSyncedLyrics::addTranslation(*found, *song);
        }
        std::lock_guard finishingLock(finishing);
        QList<Answer> now;
        {
            std::lock_guard lock(mutex);
            now = answers;
        }
        now[i] = {true, failed, std::move(found)};
        if (!kept && keepAnswer) {
            if (const std::optional<qsizetype> place = settledIn(now)) {
                kept = true;
                if (*place >= 0)
                    SyncedLyricsCache::store(*song, *now.at(*place).found);
                else if (std::none_of(now.begin(), now.end(), [](const Answer& a) { return a.failed; }))
                    SyncedLyricsCache::storeNone(*song);
            }
        }
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex);
            answers[i] = now.at(i);
            changed.notify_all();
            hook = arrived;
        }
        if (hook)
            hook();
    }
};

SyncedLyricsLookup::Pending::Pending(std::shared_ptr<State> state, std::unique_ptr<WorkQueue> workers)
    : state_(std::move(state))
    , workers_(std::move(workers))
{
}

// Destroying the queue sets the cancel flag of every worker still asking.
SyncedLyricsLookup::Pending::~Pending() = default;

std::optional<Candidate> SyncedLyricsLookup::Pending::first()
{
    if (state_->settled)
        return *state_->settled;
    State& s = *state_;
    if (!s.waitUntil([&s] { return s.bestLocked() >= 0 || s.allDoneLocked(); }))
        return std::nullopt;
    std::lock_guard lock(s.mutex);
    s.given = s.bestLocked();
    return s.given >= 0 ? s.answers.at(s.given).found : std::nullopt;
}

std::optional<Candidate> SyncedLyricsLookup::Pending::better()
{
    if (state_->settled)
        return std::nullopt;
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    const qsizetype best = s.bestLocked();
    if (best < 0 || (s.given >= 0 && best >= s.given))
        return std::nullopt;
    s.given = best;
    return s.answers.at(best).found;
}

void SyncedLyricsLookup::Pending::stop()
{
    if (!workers_)
        return;
    workers_->cancelRunning();
    State& s = *state_;
    const QDeadlineTimer giveUp(s.deadline.remainingTime() + deadlineGraceMs);
    std::unique_lock lock(s.mutex);
    s.changed.wait_until(lock, giveUp.deadline<std::chrono::steady_clock>(), [&s] { return s.allDoneLocked(); });
}

void SyncedLyricsLookup::Pending::setArrivalHook(std::function<void()> hook)
{
    std::lock_guard lock(state_->mutex);
    state_->arrived = std::move(hook);
}

std::optional<Candidate> SyncedLyricsLookup::Pending::answer()
{
    if (state_->settled)
        return *state_->settled;
    State& s = *state_;
    if (!s.waitUntil([&s] { return s.answerLocked().has_value(); })) {
        std::lock_guard lock(s.mutex);
        for (qsizetype i = 0; i < s.answers.size(); ++i)
            if (!s.answers.at(i).done)
                SystemLog::log(
                    QCoreApplication::translate("SyncedLyricsLookup", "싱크 가사: %1 이 제때 답하지 않았습니다")
                        .arg(s.names.at(i)));
        return std::nullopt;
    }
    std::lock_guard lock(s.mutex);
    s.given = *s.answerLocked();
    return s.given >= 0 ? s.answers.at(s.given).found : std::nullopt;
}

QList<SyncedLyricsLookup::Source> SyncedLyricsLookup::defaultSources()
{
    // What the machine holds costs no request and wins; then the two services that know the
    // file itself; last the database that goes by the track's names.
    return {
        {u"LRC file"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::sidecar(*song); }, true},
        {u"lyrics tag"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::tag(*song); }, true},
        {u"SYLT frame"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::synchronised(*song); },
         true},
        {u"player"_s, [](const std::shared_ptr<Song>& song) { return LocalSyncedLyrics::player(*song); }, true},
        providerSource<AlsongProvider>(u"Alsong"_s),
        providerSource<GomProvider>(u"Gom"_s),
        {u"LRCLIB"_s, [](const std::shared_ptr<Song>& song) { return LrclibProvider(song).parseTimed(); }, false,
         [](const std::shared_ptr<Song>& song, const LrclibProvider::Refused& refused) {
             return LrclibProvider(song).parseTimed(refused);
         }},
    };
}

SyncedLyricsLookup::SyncedLyricsLookup(QList<Source> sources)
    : sources_(std::move(sources))
{
}

std::shared_ptr<SyncedLyricsLookup::Pending> SyncedLyricsLookup::start(const std::shared_ptr<Song>& song, Reach reach,
                                                                       Cache cache) const
{
    auto state = std::make_shared<Pending::State>();
    const auto settle = [&state](std::optional<Candidate> answer) {
        state->settled = std::move(answer);
        return std::make_shared<Pending>(state, nullptr);
    };
    if (!song)
        return settle(std::nullopt);
    state->song = song;
    // The sources together within one deadline, so that a slow service cannot hold the track's
    // lines back for long.
    state->deadline = QDeadlineTimer(Settings::deadlineMs());
    const HttpDeadline bound{state->deadline};
    state->rejected = SyncedLyricsCache::rejected(*song);

    QList<const Source*> remote;
    for (const Source& source : sources_) {
        if (!source.find)
            continue;
        if (!source.local) {
            remote.append(&source);
            continue;
        }
        if (WorkQueue::isCancelled())
            return settle(std::nullopt);
        std::optional<Candidate> result = source.find(song);
        if (state->acceptable(result)) {
            result->source = source.name;
            LocalSyncedLyrics::addTranslation(*result, *song);
            return settle(std::move(result));
        }
    }
    if (reach == Reach::LocalOnly || remote.isEmpty() || WorkQueue::isCancelled())
        return settle(std::nullopt);

    if (cache == Cache::Use) {
        if (std::optional<SyncedLyricsCache::Entry> entry = SyncedLyricsCache::find(*song)) {
            if (!entry->found)
                return settle(std::nullopt);
            if (state->acceptable(entry->found)) {
                LocalSyncedLyrics::addTranslation(*entry->found, *song);
                return settle(std::move(entry->found));
            }
        }
    }

    state->answers.resize(remote.size());
    for (const Source* source : remote)
        state->names.append(source->name);
    auto workers = std::make_unique<WorkQueue>(int(remote.size()));
    for (qsizetype i = 0; i < remote.size(); ++i) {
        workers->enqueue([state, i, find = remote.at(i)->find, findPassing = remote.at(i)->findPassing] {
            const HttpDeadline workerBound{state->deadline};
            const int failuresBefore = Http::failuresOnThisThread();
            std::optional<Candidate> found;
            try {
                if (findPassing && !state->rejected.isEmpty()) {
                    found = findPassing(state->song, [&state](const Candidate& lines) {
                        return state->rejected.contains(SyncedLyricsCache::linesDigest(lines));
                    });
                } else {
                    found = find(state->song);
                }
            } catch (...) {
                found.reset();
            }
            const bool failed = Http::failuresOnThisThread() != failuresBefore || state->deadline.hasExpired()
                || WorkQueue::isCancelled();
            state->finish(i, failed, std::move(found));
        });
    }
    return std::make_shared<Pending>(state, std::move(workers));
}

std::optional<Candidate> SyncedLyricsLookup::find(const std::shared_ptr<Song>& song, Reach reach, Cache cache) const
{
    const std::shared_ptr<Pending> pending = start(song, reach, cache);
    std::optional<Candidate> answer = pending->answer();
    pending->stop();
    return answer;
}

bool SyncedLyricsLookup::reject(const Song& song, const Candidate& lines)
{
    return SyncedLyricsCache::reject(song, lines);
}
