// How fast the yolvi program shows its window, and how much memory it holds while following.
//
// Start-up: the real `yolvi` is started again and again (the first start warms the caches and is
// not counted); for each start, the time from just before the process is started (its settings
// file written, which on a busy disk takes longer than the start itself) to the first
// paint of the now-playing window, read from the program's trace ("yolvi-event ... windowShown",
// CLOCK_MONOTONIC), and when it reached each step of its start on the way. Memory: yolvi follows
// the fake MPRIS player through lyrics from a fake Alsong, a line a second, with the search panel
// closed; after 20 s of it, its resident memory (VmRSS) and its peak (VmHWM).
//
// Run it inside a private session bus: bench/startup.sh <build dir>.

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "BenchSetup.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ProcessStats.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;
using ProcessStats::statusField;

namespace {

constexpr int starts = 20;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    // No player on the bus: the program shows its prompt, nothing else runs. The program marks
    // the steps of its start (YOLVI_TRACE): each is timed from the same moment as the window.
    const QList<QByteArray> steps = {"started", "applicationMade", "busClaimed", "windowReady", "launched"};
    QList<double> shown;
    QMap<QByteArray, QList<double>> stepTimes;
    for (int i = 0; i <= starts; ++i) {
        YolviProgram yolvi(dir.filePath(u"start%1.conf"_s.arg(i)), {{u"player"_s, u"yolvinobody"_s}});
        if (!YolviProgram::waitUntil([&] { return yolvi.eventAt("windowShown").has_value(); }, 20000)) {
            std::fprintf(stderr, "bench_startup: the window was never shown\n");
            return 1;
        }
        if (i == 0)
            continue;
        const double before = yolvi.startedAt();
        shown.append((*yolvi.eventAt("windowShown") - before) * 1000.0);
        for (const QByteArray& step : steps) {
            if (const std::optional<double> at = yolvi.eventAt(step))
                stepTimes[step].append((*at - before) * 1000.0);
        }
    }
    const auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    std::sort(shown.begin(), shown.end());
    std::printf("start to window shown, %d warm starts: median %.1f ms, min %.1f ms, max %.1f ms (target <= 50 ms)\n",
                starts, shown.at(shown.size() / 2), shown.first(), shown.last());
    if (!stepTimes.isEmpty()) {
        std::printf("  medians from the start of the process:");
        for (const QByteArray& step : steps) {
            if (stepTimes.value(step).size() == starts)
                std::printf(" %s %.1f ms,", step.constData(), median(stepTimes.value(step)));
        }
        std::printf(" windowShown %.1f ms\n", median(shown));
    }

    const QString audio = dir.filePath(u"bench.mp3"_s);
    if (!BenchSetup::makeAudio(audio, 45, "bench_startup"))
        return 1;
    QList<QByteArray> lines;
    for (int k = 0; k < 120; ++k)
        lines.append(u"[%1:%2.00]가사 %3 번째 줄"_s.arg(k / 60, 2, 10, QChar(u'0'))
                         .arg(k % 60, 2, 10, QChar(u'0'))
                         .arg(k)
                         .toUtf8());
    FakeAlsong alsong;
    if (!alsong.know(QUrl::fromLocalFile(audio), FakeAlsong::lyricsBody("제목", "가수", "앨범", lines))) {
        std::fprintf(stderr, "bench_startup: the audio file has no fingerprint\n");
        return 1;
    }
    FakeHttpServer gom;
    FakeMprisPlayer player(u"yolvibenchmemory"_s);
    BenchSetup::play(player, u"노래"_s, audio, u"Playing"_s);
    YolviProgram yolvi(dir.filePath(u"memory.conf"_s),
                       {{u"player"_s, u"yolvibenchmemory"_s},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, gom.baseUrl()}});
    if (yolvi.waitFor(2, u"가사 5 번째 줄"_s, 0, 30000) < 0) {
        std::fprintf(stderr, "bench_startup: yolvi never followed the player\n");
        return 1;
    }
    YolviProgram::waitUntil([] { return false; }, 20000);
    const qint64 pid = yolvi.process().processId();
    const double rss = ProcessStats::megabytes(statusField(pid, "VmRSS"));
    const double peak = ProcessStats::megabytes(statusField(pid, "VmHWM"));
    std::printf("resident memory while following, panel never opened: %.1f MB (peak %.1f MB; target <= 40 MB)\n", rss,
                peak);
    return 0;
}
