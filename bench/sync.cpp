// How closely the yolvi program follows the player, what that costs in CPU and memory.
//
// The real `yolvi` program follows the fake MPRIS player (whose position clock this bench sets)
// through lyrics from a fake Alsong: first a new line every 250 ms (many latency samples), then a
// line every 3 s, as songs have. From the program's label trace (YOLVI_TRACE=1, CLOCK_MONOTONIC)
// it measures, for every line, the time from the line's start to the moment the middle label
// shows it; it samples the program's CPU time (/proc/<pid>/stat utime + stime) while following a
// paused player and in each of the two parts, and at the end its peak resident memory (VmHWM).
//
// Run it inside a private session bus: bench/sync.sh <build dir>.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ProcessStats.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;
using ProcessStats::cpuSeconds;
using ProcessStats::statusField;

namespace {

// The fast part: many line changes for the latency figures.
constexpr int fastCount = 240;
constexpr double firstLine = 2.0;
constexpr double fastStep = 0.25;
// The song-like part that follows it.
constexpr int slowCount = 20;
constexpr double slowStep = 3.0;
constexpr int lineCount = fastCount + slowCount;

// When line k starts, in seconds of play.
double lineStart(int k)
{
    if (k < fastCount)
        return firstLine + fastStep * k;
    return firstLine + fastStep * (fastCount - 1) + slowStep * (k - fastCount + 1);
}

double monotonicSeconds()
{
    timespec now {};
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

struct Part {
    double cpu = 0;
    double wall = 0;
    int calls = 0;
    QList<double> latencies;
    int missing = 0;
};

void printPart(const char* title, const Part& part)
{
    std::printf("%s\n", title);
    const auto [lowest, highest] = std::minmax_element(part.latencies.begin(), part.latencies.end());
    std::printf("  line changes measured: %lld (missing %d)\n", qlonglong(part.latencies.size()), part.missing);
    std::printf("  latency from line start to label: median %.2f ms, p99 %.2f ms, min %.2f ms, max %.2f ms (target p99 <= 5 ms)\n",
                percentile(part.latencies, 50), percentile(part.latencies, 99),
                part.latencies.isEmpty() ? 0 : *lowest, part.latencies.isEmpty() ? 0 : *highest);
    std::printf("  CPU: %.3f s over %.1f s = %.2f s per minute, %.3f %% of one core (target <= 0.5 %%)\n", part.cpu,
                part.wall, part.cpu / part.wall * 60.0, part.cpu / part.wall * 100.0);
    std::printf("  calls answered by the player: %.1f a second\n", part.calls / part.wall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString audio = dir.filePath(u"bench.mp3"_s);
    GeneratedAudio generated;
    generated.seconds = 45;  // only fingerprinted: the fake player's clock runs on past its end
    if (!AudioFiles::make(audio, generated)) {
        std::fprintf(stderr, "bench_sync: ffmpeg could not make the audio file\n");
        return 1;
    }

    QList<QByteArray> lines;
    for (int k = 0; k < lineCount; ++k)
        lines.append(FakeAlsong::timecode(lineStart(k)) + lineText(k).toUtf8());
    FakeAlsong alsong;
    if (!alsong.know(QUrl::fromLocalFile(audio), FakeAlsong::lyricsBody("제목", "가수", "앨범", lines))) {
        std::fprintf(stderr, "bench_sync: the audio file has no fingerprint\n");
        return 1;
    }
    FakeHttpServer gom;

    FakeMprisPlayer player(u"yolvibench"_s);
    FakeMprisTrack track;
    track.url = QUrl::fromLocalFile(audio).toString();
    track.title = u"노래"_s;
    player.setTrack(track);
    player.setPlaybackStatus(u"Paused"_s);
    player.setPositionSeconds(0);

    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       { { u"player"_s, u"yolvibench"_s }, { u"services/alsong"_s, alsong.server.baseUrl() },
                         { u"services/gom"_s, gom.baseUrl() } });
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

    // Following a paused player: the loop only asks, nothing changes on the labels.
    const int pausedCallsStart = player.calls();
    const double pausedCpuStart = cpuSeconds(pid);
    const double pausedStart = monotonicSeconds();
    YolviProgram::waitUntil([] { return false; }, 20000);
    Part paused;
    paused.cpu = cpuSeconds(pid) - pausedCpuStart;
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
        const double cpuStart = cpuSeconds(pid);
        const int callsStart = player.calls();
        const QString last = lineText(first + count - 1);
        YolviProgram::waitUntil([&] { return middleShownAt(last).has_value(); },
                  int((zero + lineStart(first + count - 1) - monotonicSeconds() + 10) * 1000));
        part.cpu = cpuSeconds(pid) - cpuStart;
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
    const Part fast = follow(0, fastCount, after);
    const Part slow = follow(fastCount, slowCount, monotonicSeconds());
    const QByteArray peak = statusField(pid, "VmHWM");

    yolvi.process().terminate();
    yolvi.process().waitForFinished(5000);

    printPart("following, a line every 250 ms:", fast);
    printPart("following, a line every 3 s:", slow);
    std::printf("following a paused player:\n");
    std::printf("  CPU: %.3f s over %.1f s = %.2f s per minute, %.3f %% of one core\n", paused.cpu, paused.wall,
                paused.cpu / paused.wall * 60.0, paused.cpu / paused.wall * 100.0);
    std::printf("  calls answered by the player: %.1f a second\n", paused.calls / paused.wall);
    std::printf("peak resident memory (VmHWM): %s (target <= 60 MB)\n", peak.constData());
    return fast.missing + slow.missing == 0 ? 0 : 1;
}
