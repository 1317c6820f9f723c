// What the romanized reading of a lyric line costs: the first line of each kind, which loads
// what it needs (MeCab's dictionary, ICU's transliterators) with the resident memory it adds,
// then the median time of one line once loaded.
//
// Usage: bench_romanize [runs]   (default 2000 runs per line; medians are reported)

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "core/Romanizer.h"
#include "support/ProcessStats.h"

using namespace Qt::StringLiterals;

namespace {

double residentMiB()
{
    return ProcessStats::statusField(getpid(), "VmRSS").split(' ').first().toDouble() / 1024;
}

double microsecondsOf(const Romanizer& romanizer, const QString& line)
{
    const auto start = std::chrono::steady_clock::now();
    const auto reading = romanizer.romanize(line);
    const auto end = std::chrono::steady_clock::now();
    if (!reading)
        std::fprintf(stderr, "no reading for %s\n", qPrintable(line));
    return std::chrono::duration<double, std::micro>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const QList<QPair<const char*, QString>> lines = {
        {"Korean", u"달빛이 비치는 밤에 너를 사랑해"_s},
        {"Japanese", u"今日は晴れ、君を抱きしめて離さない"_s},
        {"Chinese", u"我爱你，就像老鼠爱大米"_s},
        {"Cyrillic", u"Привет, мир, я люблю тебя"_s},
    };

    const Romanizer romanizer;
    std::printf("resident memory at start: %.1f MiB\n", residentMiB());
    std::printf("first line of each kind (loads what it needs):\n");
    for (const auto& [what, line] : lines) {
        const double before = residentMiB();
        const double us = microsecondsOf(romanizer, line);
        std::printf("  %-9s %9.1f ms   resident memory %+6.1f MiB\n", what, us / 1000, residentMiB() - before);
    }
    std::printf("one line once loaded (median of %d):\n", runs);
    for (const auto& [what, line] : lines) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(microsecondsOf(romanizer, line));
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        std::printf("  %-9s %9.1f us\n", what, times[times.size() / 2]);
    }
    std::printf("resident memory at the end: %.1f MiB\n", residentMiB());
    return 0;
}
