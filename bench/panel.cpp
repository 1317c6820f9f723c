// How soon the search panel shows what the providers find, and what the open panel costs.
//
// The real `yolvi` program follows the fake MPRIS player; once the first lines show, the bench
// samples its resident memory with the panel never opened, then opens the panel through the
// program's bus interface. Local fake sites answer after set delays: Alsong and Gom for the lyrics, Bugs
// and Coverholic (a page, then the cover) for the artwork; the other sites refuse at once. For
// each of several tracks the bench reads the program's trace (YOLVI_TRACE=1, CLOCK_MONOTONIC) and
// measures, from the start of the panel's search, the time until the first candidate is shown and
// until the last one is (both pop-ups complete), against the fastest and the slowest provider
// chain: Alsong alone and the whole artwork search, timed in the bench's own process against the
// same fakes (the delays plus what the providers do: requests, decoding, checks). Then, with the panel open after the
// searches and the track playing with a line every 3 s, it samples the program's resident memory (VmRSS, VmHWM) and its
// CPU time over 20 s; then it closes the panel through the bus and samples the resident memory again, which should be
// back near the figure with the panel never opened.
//
// YOLVI_PROGRAM=<another build>/src/yolvi measures that build's program the same way.
// YOLVI_BENCH_SMAPS=<folder> keeps the program's /proc/<pid>/smaps at the three samples
// (never-opened, open, closed .smaps), to see which mappings hold the resident pages.
//
// Run it inside a private session bus: bench/panel.sh <build dir>.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "core/Song.h"
#include "platform/Settings.h"
#include "providers/CandidateSearch.h"
#include "providers/lyrics/AlsongProvider.h"
#include "BenchSetup.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/FakeTrack.h"
#include "support/ProcessStats.h"
#include "support/YolviProgram.h"
#include "ui/BusInterface.h"

using namespace Qt::StringLiterals;
using ProcessStats::cpuSeconds;
using ProcessStats::statusField;

namespace {

constexpr int tracks = 8;
// The delays of the fakes, in milliseconds.
constexpr int alsongDelay = 120;
constexpr int gomDelay = 260;
constexpr int bugsPageDelay = 150;
constexpr int bugsCoverDelay = 60;
constexpr int coverholicPageDelay = 100;
constexpr int coverholicCoverDelay = 320;

const QString musicSite = u"http://music.bugs.test"_s;

FakeHttpAnswer answer(const QByteArray& body, int delayMs, const QByteArray& type = "text/html")
{
    FakeHttpAnswer a;
    a.body = body;
    a.contentType = type;
    a.delayMs = delayMs;
    return a;
}

// Index of the first panel line at or after `from` with the text, or -1.
qsizetype findPanel(const YolviProgram& yolvi, const QString& text, qsizetype from)
{
    const QList<TraceEvent>& lines = yolvi.panelEvents();
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (lines.at(i).text == text)
            return i;
    }
    return -1;
}

// The program's /proc/<pid>/smaps at a sample, as <folder>/<name>.smaps (YOLVI_BENCH_SMAPS).
void keepMappings(qint64 pid, const char* name)
{
    const QString folder = qEnvironmentVariable("YOLVI_BENCH_SMAPS");
    if (folder.isEmpty())
        return;
    QFile smaps(u"/proc/%1/smaps"_s.arg(pid));
    QFile kept(folder + u'/' + QString::fromLatin1(name) + u".smaps"_s);
    if (smaps.open(QIODevice::ReadOnly) && kept.open(QIODevice::WriteOnly))
        kept.write(smaps.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString audio = dir.filePath(u"song0.mp3"_s);
    GeneratedAudio generated;
    generated.seconds = 45;
    generated.title = u"Afterglow"_s;
    generated.artist = u"The Marlows"_s;
    generated.album = u"Hush!"_s;
    if (!BenchSetup::makeAudio(audio, generated, "bench_panel"))
        return 1;
    for (int k = 1; k < tracks; ++k)
        QFile::copy(audio, dir.filePath(u"song%1.mp3"_s.arg(k)));

    // Every track has the same audio: Alsong answers every request after its delay.
    QList<QByteArray> lines;
    for (int k = 0; k < 20; ++k)
        lines.append(QString::asprintf("[%02d:%02d.00]", k * 3 / 60, k * 3 % 60).toUtf8() + u"줄 %1"_s.arg(k).toUtf8());
    FakeAlsong alsong;
    alsong.setFault(answer(FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!", lines), alsongDelay,
                           "application/soap+xml"));
    FakeHttpServer gom;
    gom.on("GET", "/cgi-bin/lyrics.cgi",
           answer("<lyrics_reply result=\"0\"><body>\r\n\t\t<sync start=\"1000\">one</sync>\r\n\t\t<sync "
                  "start=\"2500\">two</sync>\r\n\t</body></lyrics_reply>",
                  gomDelay));
    FakeHttpServer bugs;
    bugs.on(
        "GET", "/album",
        answer((u"<dl class=\"albumInfo\"><a href=\""_s + musicSite
                + u"/album/12345678\" class=\"t\"><strong>Hush</strong></a><a class=\"artistname\">The Marlows</a>"_s)
                   .toUtf8(),
               bugsPageDelay));
    bugs.on("GET", "/album/images/original/123456/12345678.jpg",
            answer(AudioFiles::jpeg(300, 300, 0xcc3333), bugsCoverDelay, "image/jpeg"));
    FakeHttpServer coverholic;
    coverholic.on("GET", "/",
                  answer("<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                         "<td class=\"rst_txt\"><p>Hush!</p><p>The Marlows</p></td>",
                         coverholicPageDelay));
    coverholic.on("GET", "//c/1.jpg", answer(AudioFiles::jpeg(500, 500, 0x3366cc), coverholicCoverDelay, "image/jpeg"));
    const QString refused = u"http://127.0.0.1:%1"_s.arg(closedPort());

    FakeMprisPlayer player(u"yolvipanelbench"_s);
    const auto play = [&](int k) {
        FakeMprisTrack track;
        track.trackId = u"/org/yolvi/bench/%1"_s.arg(k);
        track.url = QUrl::fromLocalFile(dir.filePath(u"song%1.mp3"_s.arg(k))).toString();
        track.title = u"Afterglow"_s;
        track.artist = u"The Marlows"_s;
        track.album = u"Hush!"_s;
        player.setTrack(track);
        player.setPositionSeconds(0);
    };
    play(0);
    player.setPlaybackStatus(u"Playing"_s);

    const QMap<QString, QString> services{{u"services/alsong"_s, alsong.server.baseUrl()},
                                          {u"services/gom"_s, gom.baseUrl()},
                                          {u"services/bugsSearch"_s, bugs.baseUrl()},
                                          {u"services/bugsMusic"_s, musicSite},
                                          {u"services/bugsImage"_s, bugs.baseUrl()},
                                          {u"services/coverholic"_s, coverholic.baseUrl()},
                                          {u"services/naverSearch"_s, refused},
                                          {u"services/naverMusic"_s, refused},
                                          {u"services/gasazip"_s, refused},
                                          {u"services/lyricwiki"_s, refused},
                                          {u"services/utamap"_s, refused},
                                          {u"services/lrclib"_s, refused}};

    // The chains as the providers themselves take them in this process (requests, decoding,
    // checks): Alsong alone, and the whole artwork search, whose slowest chain is Coverholic's.
    for (auto it = services.begin(); it != services.end(); ++it)
        Settings::setValue(it.key(), it.value());
    const auto chainSong = [&] {
        return Song::fromTrack(
            FakeTrack::fixed(u"chain"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s, QUrl::fromLocalFile(audio)));
    };
    QList<double> alsongTimes, artworkTimes;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        AlsongProvider(chainSong()).parse();
        alsongTimes.append(double(clock.nsecsElapsed()) / 1e6);
        const std::shared_ptr<Song> song = chainSong();
        clock.restart();
        CandidateSearch::find(song, CandidateSearch::Kind::Artwork);
        artworkTimes.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(alsongTimes.begin(), alsongTimes.end());
    std::sort(artworkTimes.begin(), artworkTimes.end());
    const double fastestChain = alsongTimes.at(2);
    const double slowestChain = artworkTimes.at(2);

    QMap<QString, QString> settings = services;
    settings.insert(u"player"_s, u"yolvipanelbench"_s);
    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s), settings);
    if (yolvi.process().state() != QProcess::Running) {
        std::fprintf(stderr, "bench_panel: yolvi did not start\n");
        return 1;
    }
    const QList<TraceEvent>& trace = yolvi.panelEvents();
    const qint64 pid = yolvi.process().processId();
    // Opens or closes the panel as its button does, through the program's bus interface.
    const auto togglePanel = [&](const char* what) {
        QDBusMessage toggle = QDBusMessage::createMethodCall(
            BusInterface::serviceNameFor(dir.filePath(u"yolvi.conf"_s)), BusInterface::objectPath,
            BusInterface::interfaceName, u"ToggleSearchPanel"_s);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(toggle, 5000);
        YolviProgram::waitUntil([&] { return pending.isFinished(); }, 6000);
        if (pending.isFinished() && !pending.isError())
            return true;
        std::fprintf(stderr, "bench_panel: the panel could not be %s through the bus\n", what);
        return false;
    };

    // Following, the panel never opened: what the window alone holds.
    if (yolvi.waitFor(2, u"줄 1"_s) < 0) {
        std::fprintf(stderr, "bench_panel: the lines never showed\n");
        return 1;
    }
    YolviProgram::waitUntil([] { return false; }, 3000);
    const QByteArray neverOpened = statusField(pid, "VmRSS");
    keepMappings(pid, "never-opened");
    const QByteArray neverOpenedAnon = statusField(pid, "RssAnon");
    if (!togglePanel("opened"))
        return 1;

    QList<double> firsts, lasts;
    qsizetype from = 0;
    for (int k = 0; k < tracks; ++k) {
        if (k > 0)
            play(k);
        qsizetype start = -1, lyrics = -1, album = -1;
        const bool done = YolviProgram::waitUntil(
            [&] {
                if (start < 0 && (start = findPanel(yolvi, u"search"_s, from)) < 0)
                    return false;
                lyrics = findPanel(yolvi, u"lyrics 2"_s, start);
                album = findPanel(yolvi, u"album 2"_s, start);
                return lyrics >= 0 && album >= 0;
            },
            30000);
        if (!done) {
            std::fprintf(stderr, "bench_panel: track %d: the panel never showed every candidate\n", k);
            for (const TraceEvent& line : trace)
                std::fprintf(stderr, "  %.3f %s\n", line.seconds, qPrintable(line.text));
            return 1;
        }
        // The search that found them is the last one started before they showed (opening the
        // panel before the first track is loaded starts one that finds no song).
        for (qsizetype i = std::min(lyrics, album); i > start; --i) {
            if (trace.at(i).text == u"search"_s) {
                start = i;
                break;
            }
        }
        const double t0 = trace.at(start).seconds;
        double first = -1;
        for (qsizetype i = start + 1; i < trace.size() && first < 0; ++i) {
            const QString& text = trace.at(i).text;
            if ((text.startsWith(u"lyrics "_s) || text.startsWith(u"album "_s)) && !text.endsWith(u'-'))
                first = trace.at(i).seconds;
        }
        firsts.append((first - t0) * 1000);
        lasts.append((std::max(trace.at(lyrics).seconds, trace.at(album).seconds) - t0) * 1000);
        from = std::max(lyrics, album) + 1;
        // A moment between tracks, as a listener's songs are minutes apart.
        YolviProgram::waitUntil([] { return false; }, 500);
    }

    std::sort(firsts.begin(), firsts.end());
    std::sort(lasts.begin(), lasts.end());
    const double firstMedian = firsts.at(firsts.size() / 2);
    const double lastMedian = lasts.at(lasts.size() / 2);
    std::printf("resident memory while following, the panel never opened: VmRSS %s (anonymous %s) "
                "(target <= 40 MB)\n",
                neverOpened.constData(), neverOpenedAnon.constData());
    std::printf("search panel, %d tracks (fake delays: Alsong %d ms, Gom %d ms, Bugs %d+%d ms, Coverholic %d+%d ms)\n",
                tracks, alsongDelay, gomDelay, bugsPageDelay, bugsCoverDelay, coverholicPageDelay,
                coverholicCoverDelay);
    std::printf("  chains measured in this process (median of 5): Alsong alone %.1f ms (its delay %d ms), artwork "
                "search %.1f ms (Coverholic's delays %d ms)\n",
                fastestChain, alsongDelay, slowestChain, coverholicPageDelay + coverholicCoverDelay);
    std::printf("  first candidate shown: median %.1f ms, worst %.1f ms; fastest chain %.0f ms (target <= %.0f ms)\n",
                firstMedian, firsts.last(), fastestChain, fastestChain + 30);
    std::printf("  last candidate shown:  median %.1f ms, worst %.1f ms; slowest chain %.0f ms (target <= %.1f ms); "
                "ratio median %.4f, worst %.4f\n",
                lastMedian, lasts.last(), slowestChain, slowestChain * 1.02, lastMedian / slowestChain,
                lasts.last() / slowestChain);

    // The panel stands open after its searches while the track plays (a line every 3 s).
    YolviProgram::waitUntil([] { return false; }, 2000);
    const double cpuStart = cpuSeconds(pid);
    QElapsedTimer wallClock;
    wallClock.start();
    YolviProgram::waitUntil([] { return false; }, 20000);
    const double cpu = cpuSeconds(pid) - cpuStart;
    const double wall = double(wallClock.nsecsElapsed()) / 1e9;
    std::printf("  resident memory with the panel open: VmRSS %s (anonymous %s, files %s), peak VmHWM %s "
                "(target <= 55 MB)\n",
                statusField(pid, "VmRSS").constData(), statusField(pid, "RssAnon").constData(),
                statusField(pid, "RssFile").constData(), statusField(pid, "VmHWM").constData());
    keepMappings(pid, "open");
    std::printf(
        "  CPU with the panel open while playing: %.3f s over %.1f s = %.3f %% of one core (target <= 0.5 %%)\n", cpu,
        wall, cpu / wall * 100.0);

    // Closed again (as the panel button or the bus closes it), then a moment for it to let go.
    if (!togglePanel("closed"))
        return 1;
    YolviProgram::waitUntil([] { return false; }, 5000);
    const QByteArray closed = statusField(pid, "VmRSS");
    keepMappings(pid, "closed");
    std::printf("  resident memory after the panel is closed again: VmRSS %s (anonymous %s, files %s); "
                "%+.1f MB against the panel never opened (target: within 3 MB)\n",
                closed.constData(), statusField(pid, "RssAnon").constData(), statusField(pid, "RssFile").constData(),
                ProcessStats::megabytes(closed) - ProcessStats::megabytes(neverOpened));
    return 0;
}
