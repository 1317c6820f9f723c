#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "core/LyricLine.h"
#include "platform/Http.h"
#include "platform/NonceSearch.h"

// Gives timed lyrics to the open lyrics database LRCLIB, only ever when the user asked for it
// and saw what is sent. The exchange, as the database documents it: POST /api/request-challenge
// answers a prefix and a target; the proof of work is the nonce whose SHA-256 of the prefix and
// the nonce's decimal digits is at most the target (searched on every core, NonceSearch); then
// POST /api/publish with "X-Publish-Token: PREFIX:NONCE" and the track and its lyrics as JSON.
// A token is good for one publish; a challenge lasts five minutes.
//
// The whole exchange runs on the calling thread, which waits while the workers search: a window
// calls publish() on a worker of its own, watches progress() and may cancel() from its thread.
class LrclibPublisher {
public:
    // What is sent for one track; the confirmation shows exactly this.
    struct Submission {
        QString trackName;
        QString artistName;
        // May be empty: the database takes an empty album.
        QString albumName;
        std::optional<double> durationSeconds;
        QList<LyricLine> lines;

        // The texts of the lines, one a line (a blank gap as an empty line).
        QString plainLyrics() const;
        // One "[mm:ss.xx]text" a line, no headers: the database keeps the track's fields itself.
        QString syncedLyrics() const;
    };

    // Why the submission may not be given to the database, for a person; none when it may. A
    // track needs a title, an artist and a length (the database matches on all three); the lines
    // need times, every one that holds text (a blank line may stay an untimed gap), and no word
    // times ("<mm:ss.xx>"): only the lines were timed here, so a word time would be a leftover
    // of some other timing that no longer fits.
    static std::optional<QString> refusal(const Submission& submission);

    static HttpRequest challengeRequest();
    static HttpRequest publishRequest(const Submission& submission, const QByteArray& token);

    struct Challenge {
        QByteArray prefix;
        NonceSearch::Digest target;
    };
    // The prefix (printable ASCII without ":", at most 1024 characters, since it goes into the
    // token header) and the 64 hex digits of the target of an answer; none for anything else.
    static std::optional<Challenge> parseChallenge(const QByteArray& body);
    // What the database said in an answer that is not a success, for a person: its "message"
    // and "name" when the body is its JSON error (control characters dropped, each at most 200
    // characters), else the HTTP status; or why no answer came.
    static QString failureReason(const HttpResponse& response);

    // A target needing more than 2^40 hashes on average (hours on any machine) is not searched.
    static constexpr double hardestTargetLog2 = 40;
    // A challenge lasts five minutes: a search still running then is given up.
    static constexpr std::chrono::minutes solveTimeLimit{5};

    enum class Stage { Idle, RequestingChallenge, Solving, Publishing, Done };
    struct Progress {
        Stage stage = Stage::Idle;
        quint64 hashesTried = 0;
    };
    struct Outcome {
        bool published = false;
        bool cancelled = false;
        // Why it was not published, for a person; empty once published.
        QString reason;
        quint64 hashesTried = 0;
        std::chrono::milliseconds solveTime{0};
    };

    // threadCount: workers of the search (0: every core).
    explicit LrclibPublisher(int threadCount = 0);
    Q_DISABLE_COPY_MOVE(LrclibPublisher)

    // Refuses (refusal()) or runs the exchange; `progress`, when given, is called on the calling
    // thread at each stage and about every `interval` while the search runs.
    Outcome publish(const Submission& submission, const std::function<void(const Progress&)>& progress = {},
                    std::chrono::milliseconds interval = std::chrono::milliseconds(200));
    // Stops the search and every step not yet started; safe from any thread. A request already
    // sent ends at its time-out, or at once when the calling thread's worker is cancelled.
    void cancel();
    Progress progress() const;

private:
    bool isCancelled() const;
    void setStage(Stage stage, const std::function<void(const Progress&)>& progress);

    const int threadCount_;
    std::atomic<bool> cancelled_{false};
    std::atomic<Stage> stage_{Stage::Idle};
    std::atomic<quint64> hashes_{0};
};
