#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "core/Candidate.h"
#include "search/ProviderFactory.h"

class SearchJob;
class Song;

// The search for the candidates of one kind (lyrics or artwork) for one song, as the search
// panel and `yolvi-cli search` run it: every provider of the kind's list (ProviderLists) on a
// SearchJob, under one deadline that starts with start() (Settings::deadlineMs), after which the
// requests still running are stopped and the search ends with what came back.
//
// The candidates go into the song's list of the kind as their providers end, best first once
// the search has ended. A list that already holds candidates stands: the search ends at once
// with them and asks nobody. A record without lists runs every provider and keeps nothing.
//
// The listener is called from the workers (or, for kept candidates, from start), one report at a
// time: found with every candidate so far ranked best first, failed with a provider's name and
// reason, finished once with the ranked candidates. A listener that touches widgets posts to the
// main thread. Dropping the search lets the started providers end as they would (their
// candidates still reach the song's list and the listener); cancel() stops them, and no report
// comes after it returns. Nothing waits by polling: waitForFinished sleeps until the end.
class CandidateSearch {
public:
    enum class Kind { Lyrics, Artwork };

    struct Listener {
        std::function<void(const Candidate& candidate, const QList<Candidate>& ranked)> found;
        std::function<void(const QString& provider, const QString& reason)> failed;
        std::function<void(const QList<Candidate>& ranked)> finished;
    };

    CandidateSearch(std::shared_ptr<Song> song, Kind kind, Listener listener = {});
    // The same search over other providers (the tests' and benchmarks' fakes).
    CandidateSearch(std::shared_ptr<Song> song, Kind kind, QList<ProviderFactory> providers, Listener listener = {});
    ~CandidateSearch();
    CandidateSearch(const CandidateSearch&) = delete;
    CandidateSearch& operator=(const CandidateSearch&) = delete;

    // Starts the search (once); the deadline runs from here.
    void start();
    void cancel();
    // Sleeps until the search has ended or was cancelled (the deadline bounds it).
    void waitForFinished();
    bool isFinished() const;
    // The candidates so far, ranked best first.
    QList<Candidate> ranked() const;

    // Runs a search to its end on the calling thread's behalf and gives the ranked candidates.
    static QList<Candidate> find(const std::shared_ptr<Song>& song, Kind kind, Listener listener = {});
    static QList<Candidate> find(const std::shared_ptr<Song>& song, Kind kind, const QList<ProviderFactory>& providers,
                                 Listener listener = {});

    static QList<ProviderFactory> providers(Kind kind);

private:
    struct Outcome;
    std::shared_ptr<Song> song_;
    Kind kind_;
    QList<ProviderFactory> providers_;
    Listener listener_;
    std::shared_ptr<Outcome> outcome_;
    std::unique_ptr<SearchJob> job_;
};
