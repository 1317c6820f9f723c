// How closely the yolvi program follows the player, what that costs in CPU and memory.
//
// The real `yolvi` program follows the fake MPRIS player (whose position clock this bench sets)
// through lyrics from a fake Alsong: first a new line every 250 ms (many latency samples), then a
// line a second, then a line every 3 s, as songs have, and last a line every 3 s whose four words
// are timed (enhanced LRC), so that the line being sung fills word by word. From the program's label trace
// (YOLVI_TRACE=1, CLOCK_MONOTONIC) it measures, for every line, the time from the line's start to
// the moment the middle label shows it; it samples the program's CPU time (/proc/<pid>/stat utime
// + stime) while following a paused player and in each of the parts, and at the end its peak
// resident memory (VmHWM). With each CPU figure it counts the program's wake-ups (how often its
// threads were put on a CPU) and the threads that started or ended meanwhile.
//
// Run it inside a private session bus: bench/sync.sh <build dir>.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <unistd.h>

#include "BenchSetup.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ProcessStats.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;
using ProcessStats::cpuSeconds;
using ProcessStats::statusField;

namespace {

// The parts, one after the other: how many lines, how far apart, and the CPU target of each.
struct PartPlan {
    const char* title;
    int count;
    double step;
    double cpuTarget;
    // Each line's words are timed, one every fifth of the step, the last ending at four fifths.
    bool words = false;
};
constexpr PartPlan plans[] = {
    {"following, a line every 250 ms:", 240, 0.25, 0.3},
    {"following, a line a second:", 30, 1.0, 0.1},
    {"following, a line every 3 s:", 20, 3.0, 0.05},
    {"following word by word, a line every 3 s, its four words filling:", 10, 3.0, 1.0, true},
};
constexpr int partCount = int(std::size(plans));
constexpr double firstLine = 2.0;
constexpr double pausedTarget = 0.02;

// The first line of part p.
constexpr int firstOf(int p)
{
    int first = 0;
    for (int i = 0; i < p; ++i)
        first += plans[i].count;
    return first;
}
constexpr int lineCount = firstOf(partCount);

// When line k starts, in seconds of play: each part's lines follow the last line of the part
// before at the part's own step.
double lineStart(int k)
{
    double start = firstLine;
    int line = 0;
    for (const PartPlan& plan : plans) {
        for (int i = 0; i < plan.count; ++i, ++line) {
            if (line > 0)
                start += plan.step;
            if (line == k)
                return start;
        }
    }
    return start;
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QString lineText(int k)
{
    return u"줄 %1 번째 가사"_s.arg(k);
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p / 100.0 * double(values.size() - 1) + 0.5));
    return values.at(index);
}

// The program's CPU time: to the nanosecond from its threads' clocks, unless a thread came or
// went meanwhile, and then in the clock ticks of utime + stime.
struct CpuReading {
    double threads = 0;
    double ticks = 0;
    qint64 runs = 0;
    QStringList ids;
};

CpuReading readCpu(qint64 pid)
{
    return {ProcessStats::threadCpuSeconds(pid), cpuSeconds(pid), ProcessStats::threadRuns(pid),
            ProcessStats::threads(pid)};
}

struct Part {
    double cpu = 0;
    bool exact = false;
    double wall = 0;
    int calls = 0;
    // How many times the program's threads woke (were put on a CPU), and how many threads started
    // and ended meanwhile.
    qint64 wakeups = 0;
    int threadsStarted = 0;
    int threadsEnded = 0;
    QList<double> latencies;
    int missing = 0;
};

// The CPU seconds since start (the threads' exact figure unless a thread came or went, then in
// clock ticks), the wake-ups and the threads that came and went.
void measureSince(const CpuReading& start, qint64 pid, Part& part)
{
    const CpuReading now = readCpu(pid);
    part.exact = now.ids == start.ids;
    part.cpu = part.exact ? now.threads - start.threads : now.ticks - start.ticks;
    part.wakeups = now.runs - start.runs;
    part.threadsStarted =
        int(std::count_if(now.ids.begin(), now.ids.end(), [&](const QString& id) { return !start.ids.contains(id); }));
    part.threadsEnded = int(
        std::count_if(start.ids.begin(), start.ids.end(), [&](const QString& id) { return !now.ids.contains(id); }));
}

void printWakeups(const Part& part)
{
    std::printf("  wake-ups of its threads: %.1f a second; threads started %d, ended %d%s\n",
                double(part.wakeups) / part.wall, part.threadsStarted, part.threadsEnded,
                part.threadsEnded > 0 ? " [the wake-ups of an ended thread are not counted]" : "");
}

void printPart(const PartPlan& plan, const Part& part)
{
    std::printf("%s\n", plan.title);
    const auto [lowest, highest] = std::minmax_element(part.latencies.begin(), part.latencies.end());
    std::printf("  line changes measured: %lld (missing %d)\n", qlonglong(part.latencies.size()), part.missing);
    std::printf("  latency from line start to label: median %.2f ms, p99 %.2f ms, min %.2f ms, max %.2f ms "
                "(target p99 <= 2 ms)\n",
                percentile(part.latencies, 50), percentile(part.latencies, 99), part.latencies.isEmpty() ? 0 : *lowest,
                part.latencies.isEmpty() ? 0 : *highest);
    std::printf("  CPU: %.4f s over %.1f s = %.3f s per minute, %.3f %% of one core (target <= %.2f %%)%s\n", part.cpu,
                part.wall, part.cpu / part.wall * 60.0, part.cpu / part.wall * 100.0, plan.cpuTarget,
                part.exact ? "" : " [in clock ticks: a thread came or went]");
    std::printf("  calls answered by the player: %.1f a second\n", part.calls / part.wall);
    printWakeups(part);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString audio = dir.filePath(u"bench.mp3"_s);
    // Only fingerprinted: the fake player's clock runs on past its end.
    if (!BenchSetup::makeAudio(audio, 45, "bench_sync"))
        return 1;

    QList<QByteArray> lines;
    for (int p = 0; p < partCount; ++p) {
        for (int k = firstOf(p); k < firstOf(p) + plans[p].count; ++k) {
            QByteArray text = lineText(k).toUtf8();
            if (plans[p].words) {
                // "<mm:ss.xx>줄 <mm:ss.xx>k <mm:ss.xx>번째 <mm:ss.xx>가사<mm:ss.xx>": the words joined are the line.
                const auto wordTime = [&](int w) {
                    QByteArray tag = FakeAlsong::timecode(lineStart(k) + plans[p].step * w / 5.0);
                    return tag.replace('[', '<').replace(']', '>');
                };
                const QList<QByteArray> words = text.split(' ');
                text.clear();
                for (int w = 0; w < words.size(); ++w)
                    text += wordTime(w) + words.at(w) + (w + 1 < words.size() ? " " : "");
                text += wordTime(int(words.size()));
            }
            lines.append(FakeAlsong::timecode(lineStart(k)) + text);
        }
    }
    FakeAlsong alsong;
    if (!alsong.know(QUrl::fromLocalFile(audio), FakeAlsong::lyricsBody("제목", "가수", "앨범", lines))) {
        std::fprintf(stderr, "bench_sync: the audio file has no fingerprint\n");
        return 1;
    }
    FakeHttpServer gom;

    FakeMprisPlayer player(u"yolvibench"_s);
    BenchSetup::play(player, u"노래"_s, audio, u"Paused"_s);

    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"yolvibench"_s},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, gom.baseUrl()}});
    if (yolvi.process().state() != QProcess::Running) {
        std::fprintf(stderr, "bench_sync: yolvi did not start\n");
        return 1;
    }
    // When a text first reached the middle label, from the program's trace.
    const auto middleShownAt = [&yolvi](const QString& text) -> std::optional<double> {
        const qsizetype i = yolvi.find(2, text);
        return i < 0 ? std::nullopt : std::optional<double>(yolvi.events().at(i).seconds);
    };
    const qint64 pid = yolvi.process().processId();

    // Following, paused before the first line: the title card has gone when the middle label
    // holds the second lead-in.
    if (!YolviProgram::waitUntil([&] { return middleShownAt(u" "_s).has_value(); }, 30000)) {
        std::fprintf(stderr, "bench_sync: yolvi never followed the player\n");
        return 1;
    }

    // Following a paused player: nothing is due, nothing changes on the labels.
    const int pausedCallsStart = player.calls();
    const CpuReading pausedCpuStart = readCpu(pid);
    const double pausedStart = monotonicSeconds();
    YolviProgram::waitUntil([] { return false; }, 30000);
    Part paused;
    measureSince(pausedCpuStart, pid, paused);
    paused.wall = monotonicSeconds() - pausedStart;
    paused.calls = player.calls() - pausedCallsStart;

    player.setPlaybackStatus(u"Playing"_s);
    const double before = monotonicSeconds();
    player.setPositionSeconds(0);
    const double after = monotonicSeconds();
    const double zero = (before + after) / 2;

    // Each part runs until the middle label shows its last line.
    const auto follow = [&](int first, int count, double startedAt) {
        Part part;
        const CpuReading cpuStart = readCpu(pid);
        const int callsStart = player.calls();
        const QString last = lineText(first + count - 1);
        YolviProgram::waitUntil([&] { return middleShownAt(last).has_value(); },
                                int((zero + lineStart(first + count - 1) - monotonicSeconds() + 10) * 1000));
        measureSince(cpuStart, pid, part);
        part.calls = player.calls() - callsStart;
        part.wall = monotonicSeconds() - startedAt;
        for (int k = first; k < first + count; ++k) {
            const std::optional<double> shown = middleShownAt(lineText(k));
            if (!shown)
                ++part.missing;
            else
                part.latencies.append((*shown - (zero + lineStart(k))) * 1000.0);
        }
        return part;
    };
    QList<Part> parts;
    for (int p = 0; p < partCount; ++p)
        parts.append(follow(firstOf(p), plans[p].count, p == 0 ? after : monotonicSeconds()));
    const QByteArray peak = statusField(pid, "VmHWM");

    yolvi.process().terminate();
    yolvi.process().waitForFinished(5000);

    int missing = 0;
    for (int p = 0; p < partCount; ++p) {
        printPart(plans[p], parts.at(p));
        missing += parts.at(p).missing;
    }
    std::printf("following a paused player:\n");
    std::printf("  CPU: %.4f s over %.1f s = %.3f s per minute, %.3f %% of one core (target <= %.2f %%)%s\n",
                paused.cpu, paused.wall, paused.cpu / paused.wall * 60.0, paused.cpu / paused.wall * 100.0,
                pausedTarget, paused.exact ? "" : " [in clock ticks: a thread came or went]");
    std::printf("  calls answered by the player: %.1f a second\n", paused.calls / paused.wall);
    printWakeups(paused);
    std::printf("peak resident memory (VmHWM): %s (target <= 60 MB)\n", peak.constData());
    return missing == 0 ? 0 : 1;
}
