// The proof-of-work search that publishing to LRCLIB needs: hashes per second on one core and on
// every core, and the time to solve challenges of the database's own difficulty.
//
// A challenge is what the database hands out: a prefix of 32 random letters and digits and, while
// few lyrics were published in the last ten minutes, the target 000000FF00...00 (its base
// target: on average 2^32 / 255, about 16.8 million, hashes). bench/publish.sh runs this beside
// `openssl speed -evp sha256` for 64-byte inputs and prints the ratios.
//
// Usage: bench_publish [seconds per rate] [challenges]   (defaults: 3 and 20)
// Prints "key value" lines: hashes_per_second_one_core, hashes_per_second_all_cores, threads,
// blocks_per_hash, solve_ms_median, solve_ms_mean, solve_ms_max, solve_hashes_mean.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/NonceSearch.h"

namespace {

QByteArray challengePrefix()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray prefix;
    for (int i = 0; i < 32; ++i)
        prefix.append(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return prefix;
}

// Hashes a second of a search that never ends (a target of zero), measured over `seconds`.
double rate(int threads, double seconds)
{
    NonceSearch search(challengePrefix(), NonceSearch::Digest{}, threads);
    QElapsedTimer clock;
    search.start();
    // The first runs include starting the threads; count from a moment after.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clock.start();
    const quint64 before = search.hashesTried();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const quint64 after = search.hashesTried();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    search.cancel();
    search.wait(std::chrono::seconds(10));
    return double(after - before) / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.5, QByteArray(argv[1]).toDouble()) : 3.0;
    const int challenges = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 20;
    const int threads = NonceSearch::defaultThreadCount();

    std::printf("threads %d\n", threads);
    // 32 letters and up to 22 digits fit one 64-byte block with the padding.
    std::printf("blocks_per_hash 1\n");
    std::printf("hashes_per_second_one_core %.0f\n", rate(1, seconds));
    std::printf("hashes_per_second_all_cores %.0f\n", rate(threads, seconds));
    std::fflush(stdout);

    const NonceSearch::Digest target =
        *NonceSearch::targetFromHex("000000FF00000000000000000000000000000000000000000000000000000000");
    std::vector<double> times;
    double hashes = 0;
    for (int i = 0; i < challenges; ++i) {
        NonceSearch search(challengePrefix(), target, threads);
        QElapsedTimer clock;
        clock.start();
        search.start();
        search.wait(std::chrono::minutes(5));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        hashes += double(search.hashesTried());
        if (!search.nonce()) {
            std::fprintf(stderr, "bench_publish: challenge %d not solved\n", i);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("solve_ms_median %.1f\n", times[times.size() / 2]);
    std::printf("solve_ms_mean %.1f\n", sum / double(times.size()));
    std::printf("solve_ms_max %.1f\n", times.back());
    std::printf("solve_hashes_mean %.0f\n", hashes / double(times.size()));
    return 0;
}
