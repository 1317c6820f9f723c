// The candidate search over fake providers of fixed delays, beside its slowest provider chain:
// the wall time of a search should be that chain (what five slots in order allow) plus the cost
// of the queue, not a polling period. Also the cost of the text operations of the search core.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "core/Song.h"
#include "providers/CandidateSearch.h"
#include "search/SearchJob.h"
#include "search/SearchTerms.h"
#include "search/SongMatch.h"

using namespace Qt::StringLiterals;

namespace {

class DelayedProvider : public Provider {
public:
    DelayedProvider(const std::shared_ptr<Song>& song, int delayMs, int accuracy)
        : Provider(song)
        , delayMs_(delayMs)
        , accuracy_(accuracy)
    {
    }
    std::optional<Candidate> parse() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        if (accuracy_ == 0)
            return std::nullopt;
        Candidate result;
        result.name = name();
        result.accuracy = accuracy_;
        return result;
    }

private:
    int delayMs_;
    int accuracy_;
};

// The end of the last provider when each starts, in order, as soon as one of the slots is free.
double slowestChainMs(const std::vector<int>& delays, int slotCount)
{
    std::vector<double> slotFree(static_cast<size_t>(slotCount), 0.0);
    double end = 0;
    for (int delay : delays) {
        auto earliest = std::min_element(slotFree.begin(), slotFree.end());
        *earliest += delay;
        end = std::max(end, *earliest);
    }
    return end;
}

void searchOverDelays(benchmark::State& state, std::vector<int> delays)
{
    QList<ProviderFactory> providers;
    for (size_t i = 0; i < delays.size(); ++i) {
        const int delay = delays[i];
        const int accuracy = i % 3 == 1 ? 0 : 70 + static_cast<int>(i);
        providers.append([delay, accuracy](const std::shared_ptr<Song>& song) {
            return std::make_unique<DelayedProvider>(song, delay, accuracy);
        });
    }
    const double chainMs = slowestChainMs(delays, SearchJob::maxConcurrent);
    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        auto song = std::make_shared<Song>();
        song->setName(u"Afterglow"_s);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CandidateSearch::find(song, CandidateSearch::Kind::Lyrics, providers));
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["chain_ms"] = chainMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["ratio_mean"] = meanMs / chainMs;
    state.counters["ratio_worst"] = worstMs / chainMs;
}

// Six lyrics providers: the sixth waits for the shortest of the first five.
void BM_SearchSixProviders(benchmark::State& state)
{
    searchOverDelays(state, {400, 250, 300, 150, 350, 200});
}
BENCHMARK(BM_SearchSixProviders)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// Eleven providers in three rounds: the chain runs through several slots.
void BM_SearchElevenProviders(benchmark::State& state)
{
    searchOverDelays(state, {120, 300, 80, 200, 260, 90, 310, 150, 40, 220, 180});
}
BENCHMARK(BM_SearchElevenProviders)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// Two artwork providers.
void BM_SearchTwoProviders(benchmark::State& state)
{
    searchOverDelays(state, {300, 500});
}
BENCHMARK(BM_SearchTwoProviders)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NormaliseTitle(benchmark::State& state)
{
    const QString title = u"Love Song (Acoustic Ver.) feat. Someone [Live]"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchTerms::normalized(title, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_NormaliseTitle)->Arg(2)->Arg(12);

// Long hostile text: the cost must grow with the length, not its square.
void BM_NormaliseLong(benchmark::State& state)
{
    const QString text = u"a (b) feat [c] Single of the Week  ,,  "_s.repeated(state.range(0) / 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchTerms::normalized(text, 10));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NormaliseLong)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_Validate(benchmark::State& state)
{
    auto song = std::make_shared<Song>();
    song->setName(u"Slow River Song"_s);
    song->setArtist(u"Nora Vale"_s);
    song->setAlbumArtist(u"The Vales"_s);
    for (auto _ : state) {
        Candidate record;
        record.name = u"Slow River Song (Live)"_s;
        record.artist = u"Nora Vale feat. Someone"_s;
        benchmark::DoNotOptimize(SongMatch::accuracy(*song, record));
    }
}
BENCHMARK(BM_Validate);

void BM_ValidateLong(benchmark::State& state)
{
    const QString text = u"aaaa bbbb "_s.repeated(state.range(0) / 10);
    auto song = std::make_shared<Song>();
    song->setName(text);
    song->setArtist(text);
    for (auto _ : state) {
        Candidate record;
        record.name = text;
        record.artist = text;
        benchmark::DoNotOptimize(SongMatch::accuracy(*song, record));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateLong)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
