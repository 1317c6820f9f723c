// How soon a new track shows its timed lyrics, by where they come from.
//
// The real `yolvi` program follows the fake MPRIS player, which changes track again and again
// between three files: one with an LRC file beside it, one with LRC text in its lyrics tag, and
// one that only the first service (a fake Alsong on 127.0.0.1) knows. What the window shows is
// read from the program's label trace (YOLVI_TRACE=1: every change of a label with its
// CLOCK_MONOTONIC time, the clock this benchmark reads too). For each change it measures the time
// from the player's change (just before the fake player sends its Metadata signal) to the title
// card of the track's lyrics, the first thing the window shows of them.
//
// Then Alsong hangs (it answers nothing for a minute) while the open database (a fake LRCLIB)
// knows each new track: the time from the database's answer (when the fake sent it) to the title
// card of its lines, which must not wait for Alsong's time-out. Last, each of those tracks plays
// again: the time from the player's change to the title card of its lines kept in the cache, and
// the requests the replays made (none expected).
//
// The machine's load (the 1-minute load average and the cores) is printed before and after: the
// figures of a shared machine are only worth as much as it was idle.
//
// Run it inside a private session bus: bench/lookup.sh [build dir] [changes per source].

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "BenchSetup.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;

namespace {

// Track changes per source; the first argument overrides it.
constexpr int defaultRounds = 20;
// How long each track plays before the next: past its title card (1.5 s), into its lines.
constexpr int playMs = 1800;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p / 100.0 * double(values.size() - 1) + 0.5));
    return values.at(index);
}

void printFigures(const char* what, const QList<double>& values)
{
    std::printf("  %s: median %.2f ms, p90 %.2f ms, max %.2f ms\n", what, percentile(values, 50),
                percentile(values, 90), percentile(values, 100));
}

void printLoad(const char* when)
{
    QFile file(u"/proc/loadavg"_s);
    const QByteArray load = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
    std::printf("machine load %s: %s (load averages 1, 5, 15 min; %d cores)\n", when, load.constData(),
                QThread::idealThreadCount());
}

struct Source {
    const char* what;
    QString file;
    QString album; // the title card's bottom line, which only these lyrics give
    QList<double> afterChange;
    // To the first label the change moved (the loading text): the part of the time before the
    // lookup.
    QList<double> firstShown;
    int missing = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : defaultRounds;
    printLoad("at the start");
    QTemporaryDir dir;
    // A cache of its own, empty at the start.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(u"cache"_s)));
    const QByteArray lrc = "[00:00.50]첫 줄\n[00:03.00]둘째 줄\n[00:06.00]셋째 줄\n";

    GeneratedAudio sidecarSpec;
    sidecarSpec.seconds = 20;
    const QString sidecarAudio = dir.filePath(u"sidecar.mp3"_s);
    QFile sidecar(dir.filePath(u"sidecar.lrc"_s));
    GeneratedAudio tagSpec = sidecarSpec;
    // The album of each LRC header is not the track's own: its title card proves where the
    // lines came from.
    tagSpec.lyrics = QString::fromUtf8("[al:태그 앨범]\n" + lrc);
    const QString tagAudio = dir.filePath(u"tag.mp3"_s);
    GeneratedAudio serviceSpec = sidecarSpec;
    serviceSpec.seconds = 45; // long enough for the fingerprint
    const QString serviceAudio = dir.filePath(u"service.mp3"_s);
    const QString databaseAudio = dir.filePath(u"database.mp3"_s);
    if (!AudioFiles::make(sidecarAudio, sidecarSpec) || !AudioFiles::make(tagAudio, tagSpec)
        || !AudioFiles::make(serviceAudio, serviceSpec) || !AudioFiles::make(databaseAudio, serviceSpec)
        || !sidecar.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_lookup: ffmpeg could not make the audio files\n");
        return 1;
    }
    sidecar.write("[al:LRC 앨범]\n" + lrc);
    sidecar.close();

    FakeAlsong alsong;
    if (!alsong.know(QUrl::fromLocalFile(serviceAudio),
                     FakeAlsong::lyricsBody("제목", "가수", "서비스 앨범", {"[00:00.50]첫 줄", "[00:03.00]둘째 줄"}))) {
        std::fprintf(stderr, "bench_lookup: the audio file has no fingerprint\n");
        return 1;
    }
    FakeHttpServer otherServices;
    // The open database knows every track it is asked about (its record echoes the names asked),
    // and notes when it answered each title.
    std::mutex answeredMutex;
    QMap<QString, double> databaseAnswered;
    otherServices.onRequest("GET", "/api/get", [&](const FakeHttpRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.query));
        const QString title = query.queryItemValue(u"track_name"_s, QUrl::FullyDecoded);
        const QJsonObject record{{u"trackName"_s, title},
                                 {u"artistName"_s, query.queryItemValue(u"artist_name"_s, QUrl::FullyDecoded)},
                                 {u"albumName"_s, u"데이터베이스 앨범"_s},
                                 {u"syncedLyrics"_s, u"[00:00.50]첫 줄\n[00:03.00]둘째 줄\n"_s}};
        FakeHttpAnswer answer;
        answer.contentType = "application/json";
        answer.body = QJsonDocument(record).toJson(QJsonDocument::Compact);
        std::lock_guard lock(answeredMutex);
        databaseAnswered.insert(title, monotonicSeconds());
        return answer;
    });

    FakeMprisPlayer player(u"yolvilookupbench"_s);
    FakeMprisTrack track;
    track.title = u"노래"_s;
    track.album = u"시작"_s;
    BenchSetup::play(player, track, serviceAudio, u"Playing"_s);

    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"yolvilookupbench"_s},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, otherServices.baseUrl()},
                        {u"services/lrclib"_s, otherServices.baseUrl()}});
    if (yolvi.process().state() != QProcess::Running) {
        std::fprintf(stderr, "bench_lookup: yolvi did not start\n");
        return 1;
    }
    if (yolvi.waitFor(3, u"서비스 앨범"_s, 0, 30000) < 0) {
        std::fprintf(stderr, "bench_lookup: yolvi never showed the first track\n");
        return 1;
    }

    int change = 0;
    // Where the events of the last change start.
    qsizetype changeEvents = 0;
    // The player changes to the track; the index of the title card with this bottom line, or -1.
    const auto changeTo = [&](FakeMprisTrack next, const QString& album, double* changedAt, int timeoutMs) {
        // Past the title card of the track before, following its lines.
        YolviProgram::waitUntil([] { return false; }, playMs);
        next.trackId = u"/org/yolvi/bench/%1"_s.arg(++change);
        const qsizetype from = yolvi.events().size();
        changeEvents = from;
        *changedAt = monotonicSeconds();
        player.setTrack(next);
        player.setPositionSeconds(0);
        return yolvi.waitFor(3, album, from, timeoutMs);
    };

    Source sources[] = {
        {"LRC file beside the audio file", sidecarAudio, u"LRC 앨범"_s, {}, {}, 0},
        {"LRC text in the lyrics tag", tagAudio, u"태그 앨범"_s, {}, {}, 0},
        {"the first service (Alsong on 127.0.0.1)", serviceAudio, u"서비스 앨범"_s, {}, {}, 0},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Source& source : sources) {
            FakeMprisTrack next;
            next.url = QUrl::fromLocalFile(source.file).toString();
            next.title = u"노래 %1"_s.arg(change + 1);
            next.album = u"앨범"_s;
            double changedAt = 0;
            const qsizetype card = changeTo(next, source.album, &changedAt, 10000);
            if (card < 0) {
                ++source.missing;
                continue;
            }
            source.afterChange.append((yolvi.events().at(card).seconds - changedAt) * 1000.0);
            source.firstShown.append((yolvi.events().at(changeEvents).seconds - changedAt) * 1000.0);
        }
    }

    // Alsong hangs; the database answers each new track (a new title: nothing of it is cached).
    FakeHttpAnswer hang;
    hang.delayMs = 60000;
    alsong.setFault(hang);
    QList<FakeMprisTrack> databaseTracks;
    QList<double> afterAnswer;
    QList<double> hangingAfterChange;
    int databaseMissing = 0;
    for (int round = 0; round < rounds; ++round) {
        FakeMprisTrack next;
        next.url = QUrl::fromLocalFile(databaseAudio).toString();
        next.title = u"데이터베이스 노래 %1"_s.arg(round);
        next.artist = u"가수"_s;
        next.album = u"앨범"_s;
        databaseTracks.append(next);
        double changedAt = 0;
        const qsizetype card = changeTo(next, u"데이터베이스 앨범"_s, &changedAt, 15000);
        std::lock_guard lock(answeredMutex);
        if (card < 0 || !databaseAnswered.contains(next.title)) {
            ++databaseMissing;
            continue;
        }
        const double shownAt = yolvi.events().at(card).seconds;
        afterAnswer.append((shownAt - databaseAnswered.value(next.title)) * 1000.0);
        hangingAfterChange.append((shownAt - changedAt) * 1000.0);
    }

    // Each of those tracks again: its lines come from the cache.
    QList<double> replay;
    int replayMissing = 0;
    const qsizetype requestsBefore = alsong.server.requests().size() + otherServices.requests().size();
    for (const FakeMprisTrack& again : databaseTracks) {
        double changedAt = 0;
        const qsizetype card = changeTo(again, u"데이터베이스 앨범"_s, &changedAt, 15000);
        if (card < 0) {
            ++replayMissing;
            continue;
        }
        replay.append((yolvi.events().at(card).seconds - changedAt) * 1000.0);
    }
    const qsizetype replayRequests = alsong.server.requests().size() + otherServices.requests().size() - requestsBefore;
    yolvi.process().terminate();
    yolvi.process().waitForFinished(5000);

    int missing = databaseMissing + replayMissing + int(replayRequests);
    for (const Source& source : sources) {
        std::printf("%s (%lld changes, missing %d):\n", source.what, qlonglong(source.afterChange.size()),
                    source.missing);
        printFigures("player's change -> title card", source.afterChange);
        printFigures("player's change -> first label changed (loading)", source.firstShown);
        missing += source.missing;
    }
    std::printf("target: local sources <= 10 ms from the player's change (its Metadata signal) to the title card\n");
    std::printf("with Alsong hanging, the database's lines (%lld changes, missing %d):\n",
                qlonglong(afterAnswer.size()), databaseMissing);
    printFigures("database's answer -> title card", afterAnswer);
    printFigures("player's change -> title card", hangingAfterChange);
    std::printf("the same tracks again, from the cache (%lld changes, missing %d, %lld requests):\n",
                qlonglong(replay.size()), replayMissing, qlonglong(replayRequests));
    printFigures("player's change -> title card", replay);
    std::printf("target: the database's lines <= 50 ms after its answer with Alsong hanging; a cached replay with "
                "no request\n");
    printLoad("at the end");
    return missing == 0 ? 0 : 1;
}
