#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A proof-of-work search: the smallest nonce whose SHA-256 of the prefix followed by the nonce's
// decimal digits ("abc" and 42 hash "abc42"), read as a 256-bit big-endian number, is at most
// the target. The search runs on worker threads of its own (every core by default) and never
// on the caller's: start() returns at once; hashesTried() shows the progress, cancel() ends it
// early, wait() waits for the end. Destroying a search cancels it and waits for its threads.
//
// Each worker hashes one run of consecutive nonces at a time, taking the next run from a shared
// counter, so a core that other work slows down takes fewer runs instead of holding back the
// rest. A worker that finds a nonce keeps searching only the runs below it, so the nonce found
// is the smallest there is, whatever the number of threads (the same answer every time).
class NonceSearch {
public:
    using Digest = std::array<unsigned char, 32>;

    // Nonces are searched up to this one; beyond it, the search ends without a nonce.
    static constexpr quint64 lastNonce = 9'999'999'999'999'999'999ULL;

    // 64 hex digits (either case); none for anything else.
    static std::optional<Digest> targetFromHex(QByteArrayView hex);
    // The SHA-256 of prefix and the nonce's digits, computed the plain way (for checks).
    static Digest digestOf(QByteArrayView prefix, quint64 nonce);
    // True when the digest, read as a big-endian number, is at most the target.
    static bool meetsTarget(const Digest& digest, const Digest& target);
    // How many hashes finding a nonce takes on average: 2^256 / (target + 1), as a power of two
    // (the number of leading zero bits of the target, roughly).
    static double expectedHashesLog2(const Digest& target);
    // The number of threads a search uses by default: the cores this process may run on.
    static int defaultThreadCount();

    NonceSearch(QByteArray prefix, const Digest& target, int threadCount = 0);
    ~NonceSearch();
    Q_DISABLE_COPY_MOVE(NonceSearch)

    // Starts the workers; a second call does nothing.
    void start();
    // Asks the workers to stop; safe from any thread, also before start() or after the end.
    void cancel();
    // Waits at most `timeout` for the end; true once the search has ended (found, cancelled or
    // exhausted). Never true for a search that was not started.
    bool wait(std::chrono::milliseconds timeout);
    bool isFinished() const;
    // The nonce found, once the search has ended: the smallest that meets the target (after a
    // cancel, one that does); none while it runs, when it was cancelled before finding one, or
    // when no nonce up to lastNonce meets the target.
    std::optional<quint64> nonce() const;
    bool wasCancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Hashes computed so far, by every worker together; safe from any thread.
    quint64 hashesTried() const { return tried_.load(std::memory_order_relaxed); }
    int threadCount() const { return threadCount_; }

private:
    void work();
    void offer(quint64 nonce);

    const QByteArray prefix_;
    const Digest target_;
    const int threadCount_;
    std::vector<std::thread> threads_;
    // The next run of nonces to hand out.
    std::atomic<quint64> nextRun_{0};
    // The smallest nonce found so far; lastNonce + 1 while none.
    std::atomic<quint64> best_;
    std::atomic<quint64> tried_{0};
    std::atomic<bool> cancelled_{false};

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    bool started_ = false;
};
