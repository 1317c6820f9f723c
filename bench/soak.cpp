// A soak run of the real `yolvi` program following the fake MPRIS player.
//
// The player goes through what a long listening session brings, compressed: a new track every
// cycle (one of four songs the fake Alsong knows, and one it does not), and in each cycle one
// of seeking, pausing and resuming, stalling (calls answered only after 3 s), quitting and
// coming back, stopping and playing again. Real listening brings a track change every 3 to 4
// minutes; here one comes every few seconds, so the default 200 cycles hold as many track
// changes as 12 hours of listening (and far more seeks, pauses, stalls and restarts). Only the
// events are compressed: the program runs in real time and follows lines 1 s apart.
//
// After every change it checks the labels: the middle one must show the expected line (the lowest
// one the prompt or the not-found text) within a few seconds, never stay on what came before. It
// samples the program's resident memory (VmRSS), threads and open file descriptors along the
// way and prints them; the run fails when a label got stuck or the figures keep growing.
//
// Run it inside a private session bus: bench/soak.sh <build dir> [cycles].

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ProcessStats.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;
using ProcessStats::statusField;

namespace {

constexpr int songCount = 4;
constexpr int lineCount = 200;
constexpr double lineStep = 1.0;
// How long a change may take to reach the labels: a lookup, the title card (1.5 s), a pass.
constexpr int settleMs = 8000;

const QString playerName = u"yolvisoak"_s;
const QString absentText = u"음악 플레이어를 실행하여 주십시오"_s;
const QString stoppedText = u"음악 플레이어에서 음악을 재생하여 주십시오"_s;
const QString notFoundText = u"싱크 가사를 찾을 수 없습니다."_s;

QString lineText(int song, int k)
{
    return u"노래 %1 줄 %2"_s.arg(song).arg(k);
}

struct Sample {
    int cycle = 0;
    qint64 rssKb = 0;
    int threads = 0;
    int fds = 0;
};

Sample sample(qint64 pid, int cycle)
{
    Sample s;
    s.cycle = cycle;
    s.rssKb = statusField(pid, "VmRSS").split(' ').first().toLongLong();
    s.threads = statusField(pid, "Threads").toInt();
    s.fds = int(QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    return s;
}

// The player, made anew when it comes back after quitting, with its track and state.
struct Player {
    std::unique_ptr<FakeMprisPlayer> fake = std::make_unique<FakeMprisPlayer>(playerName);
    void play(const QString& url, double position)
    {
        FakeMprisTrack track;
        track.url = url;
        track.title = u"노래"_s;
        fake->setTrack(track);
        fake->setPositionSeconds(position);
        fake->setPlaybackStatus(u"Playing"_s);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    QTemporaryDir dir;

    // Four songs with fingerprints of their own (one byte of the audio data differs) and lyrics
    // the fake Alsong knows, and a fifth it does not know.
    FakeAlsong alsong;
    QStringList urls;
    for (int song = 0; song <= songCount; ++song) {
        const QString path = dir.filePath(u"song%1.mp3"_s.arg(song));
        GeneratedAudio generated;
        generated.seconds = 45;
        if (!AudioFiles::make(path, generated)) {
            std::fprintf(stderr, "bench_soak: ffmpeg could not make the audio files\n");
            return 1;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(60000) || !file.putChar(char(0x11 * (song + 1)))) {
            std::fprintf(stderr, "bench_soak: cannot change %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        urls.append(QUrl::fromLocalFile(path).toString());
        if (song == songCount)
            break;
        QList<QByteArray> lines;
        for (int k = 0; k < lineCount; ++k)
            lines.append(FakeAlsong::timecode(lineStep * k) + lineText(song, k).toUtf8());
        if (!alsong.know(QUrl::fromLocalFile(path), FakeAlsong::lyricsBody("제목", "가수", "앨범", lines))) {
            std::fprintf(stderr, "bench_soak: a song has no fingerprint\n");
            return 1;
        }
    }
    FakeHttpServer gom;

    auto player = std::make_unique<Player>();
    player->play(urls.at(0), 0);
    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, playerName},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, gom.baseUrl()}});
    if (yolvi.process().state() != QProcess::Running) {
        std::fprintf(stderr, "bench_soak: yolvi did not start\n");
        return 1;
    }
    const qint64 pid = yolvi.process().processId();

    // True when a label shows one of the texts within the time, from event `from` on: the
    // middle label for lines, the lowest for the prompts and the not-found text.
    const auto shows = [&yolvi](const QStringList& texts, qsizetype from, int timeoutMs) {
        const bool prompt = texts.contains(absentText) || texts.contains(stoppedText) || texts.contains(notFoundText);
        return YolviProgram::waitUntil(
            [&] {
                for (qsizetype i = from; i < yolvi.events().size(); ++i) {
                    const TraceEvent& event = yolvi.events().at(i);
                    if (event.label == (prompt ? 3 : 2) && texts.contains(event.text))
                        return true;
                }
                return false;
            },
            timeoutMs);
    };
    // The line at the position (and its neighbours, for the time the check takes).
    const auto around = [](int song, double position) {
        QStringList texts;
        const int k = int(position / lineStep);
        for (int j = std::max(0, k - 1); j <= std::min(lineCount - 1, k + 8); ++j)
            texts.append(lineText(song, j));
        return texts;
    };

    QRandomGenerator random(20261218);
    QList<Sample> samples;
    int stuck = 0;
    const auto check = [&](const QString& what, int cycle, const QStringList& texts, qsizetype from) {
        if (shows(texts, from, settleMs))
            return;
        ++stuck;
        std::printf("  cycle %d: stuck after %s (labels \"%s\" \"%s\", wanted \"%s\"...)\n", cycle, qPrintable(what),
                    qPrintable(yolvi.label(2)), qPrintable(yolvi.label(3)), qPrintable(texts.value(0)));
    };

    if (!shows(around(0, 0), 0, 30000)) {
        std::fprintf(stderr, "bench_soak: yolvi never followed the player\n");
        return 1;
    }
    samples.append(sample(pid, 0));
    int previousSong = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // The song it does not know never twice in a row: the same track again changes nothing.
        int song = int(random.bounded(songCount + 1));
        while (song == songCount && previousSong == songCount)
            song = int(random.bounded(songCount + 1));
        previousSong = song;
        const double start = random.bounded(120);
        qsizetype from = yolvi.events().size();
        player->play(urls.at(song), start);
        const bool known = song < songCount;
        check(u"a new track"_s, cycle, known ? around(song, start) : QStringList{notFoundText}, from);
        if (!known) {
            // The program holds the not-found text for its prompt pause before it looks again.
            YolviProgram::waitUntil([] { return false; }, 1000);
            continue;
        }
        const double now = start + settleMs / 1000.0;
        from = yolvi.events().size();
        switch (random.bounded(5)) {
        case 0: {
            const double to = random.bounded(150);
            player->fake->setPositionSeconds(to);
            check(u"a seek"_s, cycle, around(song, to), from);
            break;
        }
        case 1: {
            player->fake->setPlaybackStatus(u"Paused"_s);
            YolviProgram::waitUntil([] { return false; }, 1500);
            from = yolvi.events().size();
            player->fake->setPositionSeconds(now);
            player->fake->setPlaybackStatus(u"Playing"_s);
            check(u"a pause and resume"_s, cycle, around(song, now), from);
            break;
        }
        case 2: {
            player->fake->setAnswerDelayMs(3000);
            YolviProgram::waitUntil([] { return false; }, 4000);
            player->fake->setAnswerDelayMs(0);
            from = yolvi.events().size();
            player->fake->setPositionSeconds(now);
            check(u"a stall"_s, cycle, around(song, now), from);
            break;
        }
        case 3: {
            player.reset();
            check(u"the player quitting"_s, cycle, {absentText}, from);
            player = std::make_unique<Player>();
            from = yolvi.events().size();
            player->play(urls.at(song), 10);
            check(u"the player coming back"_s, cycle, around(song, 10), from);
            break;
        }
        default: {
            player->fake->setPlaybackStatus(u"Stopped"_s);
            check(u"a stop"_s, cycle, {stoppedText}, from);
            from = yolvi.events().size();
            player->fake->setPositionSeconds(20);
            player->fake->setPlaybackStatus(u"Playing"_s);
            check(u"playing again"_s, cycle, around(song, 20), from);
            break;
        }
        }
        if (cycle % 10 == 0) {
            samples.append(sample(pid, cycle));
            const Sample& s = samples.last();
            std::printf("cycle %4d: RSS %lld kB, %d threads, %d fds, %d stuck\n", cycle, s.rssKb, s.threads, s.fds,
                        stuck);
            std::fflush(stdout);
        }
    }
    const bool alive = yolvi.process().state() == QProcess::Running;
    yolvi.process().terminate();
    yolvi.process().waitForFinished(5000);

    // Flat: the last quarter of the run holds no more than the first quarter after warming up,
    // within a margin for the allocator's whims.
    const auto quarter = [&](bool last) {
        const qsizetype n = std::max<qsizetype>(1, samples.size() / 4);
        const auto begin = last ? samples.end() - n : samples.begin() + std::min<qsizetype>(1, samples.size() - 1);
        return std::max_element(begin, begin + std::min<qsizetype>(n, samples.end() - begin),
                                [](const Sample& a, const Sample& b) { return a.rssKb < b.rssKb; });
    };
    const Sample first = samples.first(), early = *quarter(false), late = *quarter(true), last = samples.last();
    const auto [minThreads, maxThreads] = std::minmax_element(
        samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.threads < b.threads; });
    const auto [minFds, maxFds] = std::minmax_element(samples.begin(), samples.end(),
                                                      [](const Sample& a, const Sample& b) { return a.fds < b.fds; });
    std::printf("soak: %d cycles (%d track changes), %lld samples\n", cycles, cycles, qlonglong(samples.size()));
    std::printf("  RSS: start %lld kB, early peak %lld kB, late peak %lld kB, end %lld kB\n", first.rssKb, early.rssKb,
                late.rssKb, last.rssKb);
    std::printf("  threads: %d..%d (start %d, end %d)\n", minThreads->threads, maxThreads->threads, first.threads,
                last.threads);
    std::printf("  open fds: %d..%d (start %d, end %d)\n", minFds->fds, maxFds->fds, first.fds, last.fds);
    std::printf("  labels stuck: %d; program %s\n", stuck, alive ? "still running" : "ENDED");
    const bool flat =
        late.rssKb <= early.rssKb + early.rssKb / 10 && last.threads <= first.threads + 2 && last.fds <= first.fds + 2;
    std::printf("  %s\n", flat ? "flat" : "GROWING");
    return stuck == 0 && alive && flat ? 0 : 1;
}
