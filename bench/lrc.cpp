// The cost of reading LRC over hostile inputs, at several sizes, so that a reader sees the time
// grow in step with the size (Google Benchmark fits the growth: "BigO" and "RMS" lines).
//
//   unclosed_words/N   one timed line of N "<" that open no word time
//   open_brackets/N    "[00:01.00]" then N "<" before a single ">" (every "<" could reach it)
//   word_times/N       one line of N/12 words, each after a word time "<00:01.20>"
//   timed_lines/N      N timed lines (up to the 10000-line cap)
//   blank_lines/N      N empty lines (a million lines of nothing fit in 1 MiB)
//   time_tags/N        one line with N time tags
//
// Usage: bench_lrc [Google Benchmark options]

#include <QString>
#include <benchmark/benchmark.h>

#include "core/LrcParser.h"

using namespace Qt::StringLiterals;

namespace {

void run(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LrcParser::parse(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

void unclosedWords(benchmark::State& state)
{
    run(state, u"[00:01.00]"_s + QString(state.range(0), u'<'));
}

void openBrackets(benchmark::State& state)
{
    run(state, u"[00:01.00]"_s + QString(state.range(0), u'<') + u'>');
}

void wordTimes(benchmark::State& state)
{
    QString text = u"[00:01.00]"_s;
    for (qint64 i = 0; i < state.range(0) / 12; ++i)
        text += u"<00:01.20>w "_s;
    run(state, text);
}

void timedLines(benchmark::State& state)
{
    QString text;
    for (qint64 i = 0; i < state.range(0); ++i)
        text +=
            u"[%1:%2.00]a line of the song\n"_s.arg(i / 60 % 100, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'));
    run(state, text);
}

void blankLines(benchmark::State& state)
{
    run(state, QString(state.range(0), u'\n'));
}

void timeTags(benchmark::State& state)
{
    run(state, QString(u"[00:01.00]"_s).repeated(state.range(0)) + u"a"_s);
}

} // namespace

// Sizes doubling up to what the caps let through (1 MiB, 10000 lines).
void bySize(benchmark::internal::Benchmark* benchmark, qint64 smallest, qint64 largest)
{
    for (qint64 size = smallest; size <= largest; size *= 2)
        benchmark->Arg(size);
    benchmark->Complexity()->Unit(benchmark::kMillisecond);
}

BENCHMARK(unclosedWords)->Name("unclosed_words")->Apply([](auto* b) { bySize(b, 62'500, 1'000'000); });
BENCHMARK(openBrackets)->Name("open_brackets")->Apply([](auto* b) { bySize(b, 62'500, 1'000'000); });
BENCHMARK(wordTimes)->Name("word_times")->Apply([](auto* b) { bySize(b, 62'500, 1'000'000); });
BENCHMARK(timedLines)->Name("timed_lines")->Apply([](auto* b) { bySize(b, 1'250, 10'000); });
BENCHMARK(blankLines)->Name("blank_lines")->Apply([](auto* b) { bySize(b, 125'000, 1'000'000); });
BENCHMARK(timeTags)->Name("time_tags")->Apply([](auto* b) { bySize(b, 1'250, 10'000); });

BENCHMARK_MAIN();
