#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include "search/ProviderFactory.h"
#include "core/Candidate.h"

class Song;

// One search of one kind (lyrics or artwork: the provider list says which) for one song. It
// runs its providers on a queue of its own, at most maxConcurrent at once, in the list's order,
// and reports as it goes:
//   - found: a provider gave a candidate; with it, the provider's place in the list (from 0) and
//     every candidate so far, ranked best first, equal accuracies in the order of the provider
//     list (never in the order they finished);
//   - failed: a provider gave nothing, with its name and a short reason in English (never a
//     secret); the reason is also written to the system log;
//   - finished: every provider has ended (after its last found or failed), with the ranked list.
// Each report is made from the worker of the provider that caused it, one report at a time, in
// the order they happen; a listener that touches widgets posts to the main thread and never
// waits for it (cancel from the main thread waits for a report under way). A listener may call
// cancel from inside a report.
//
// cancel() drops the providers that have not started and sets the cancel flags of the workers of
// those that run, so that they stop at their next look at it; no report comes after it returns.
// stopStarting() only drops the providers that have not started: the running ones end as they
// would and are still reported, then finished. Destroying the job does neither: started work
// holds what it needs and runs on, so a listener must stay valid until finished or cancel().
class SearchJob {
public:
    static constexpr int maxConcurrent = 5;

    struct Listener {
        std::function<void(const Candidate& candidate, int order, const QList<Candidate>& ranked)> found;
        std::function<void(const QString& provider, const QString& reason)> failed;
        std::function<void(const QList<Candidate>& ranked)> finished;
    };

    // The providers are made from the song when their turn comes. A provider without a source
    // name is called "provider N" (N counted from 1 in the list) in the reports.
    SearchJob(std::shared_ptr<Song> song, QList<ProviderFactory> providers, Listener listener);
    ~SearchJob();
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Starts the providers (once).
    void start();
    void cancel();
    void stopStarting();
    // Waits up to the given time for finished to have been reported; true when it has.
    bool waitUntilFinished(std::chrono::milliseconds timeout);
    bool isFinished() const;
    // The candidates so far, ranked.
    QList<Candidate> ranked() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
