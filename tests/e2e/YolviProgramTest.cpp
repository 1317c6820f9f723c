#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Fingerprint.h"
#include "core/Song.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/MpvProcess.h"
#include "support/PrivateBus.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;

namespace {

const QString absent = u"음악 플레이어를 실행하여 주십시오"_s;
const QString stopped = u"음악 플레이어에서 음악을 재생하여 주십시오"_s;
const QString loading = u"불러오는 중..."_s;
const QString notFound = u"싱크 가사를 찾을 수 없습니다."_s;

// A song of 45 seconds in a folder of the test's own, with the LRC text beside it when one is
// given: the track "노래" (by `artist`) of a fake player named `playerName`, paused at 1.5 s.
struct PausedSong {
    explicit PausedSong(const QString& playerName, const QByteArray& lrc = {}, const QString& artist = {})
        : player(playerName)
    {
        GeneratedAudio generated;
        generated.seconds = 45;
        made = AudioFiles::make(file, generated);
        if (!lrc.isEmpty()) {
            QFile sidecar(dir.filePath(u"song.lrc"_s));
            made = made && sidecar.open(QIODevice::WriteOnly) && sidecar.write(lrc) == lrc.size();
        }
        track.url = QUrl::fromLocalFile(file).toString();
        track.title = u"노래"_s;
        track.artist = artist;
        player.setTrack(track);
        player.setPlaybackStatus(u"Paused"_s);
        player.setPositionSeconds(1.5);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(u"song.mp3"_s);
    FakeMprisTrack track;
    FakeMprisPlayer player;
    bool made = false;
};

} // namespace

// mpv plays a file whose lyrics Alsong knows, then one that neither service knows, then quits.
TEST(YolviProgram, FollowsMpvThroughAPlaylistAndBackToThePrompt)
{
    MpvProcess mpv;
    if (const QString missing = mpv.missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    QTemporaryDir dir;
    const QString known = dir.filePath(u"known.mp3"_s);
    const QString unknown = dir.filePath(u"unknown.mp3"_s);
    // Long enough to be fingerprinted (half the file must hold the 163840 bytes); mpv plays only
    // the first seconds of each.
    GeneratedAudio generated;
    generated.seconds = 45;
    generated.title = u"알려진 노래"_s;
    generated.artist = u"가수"_s;
    generated.album = u"앨범"_s;
    ASSERT_TRUE(AudioFiles::make(known, generated));
    generated.seconds = 46;
    generated.title = u"모르는 노래"_s;
    generated.artist = u"다른 가수"_s;
    ASSERT_TRUE(AudioFiles::make(unknown, generated));
    ASSERT_NE(Fingerprint::md5OfFile(QUrl::fromLocalFile(known), 163840),
              Fingerprint::md5OfFile(QUrl::fromLocalFile(unknown), 163840));

    FakeAlsong alsong;
    ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(known),
                            FakeAlsong::lyricsBody("서비스 제목", "서비스 가수", "서비스 앨범",
                                                   {"[00:06.00]첫 줄", "[00:07.50]둘째 줄", "[00:09.00]셋째 줄"})));
    FakeHttpServer gom; // answers 404: nothing known
    // A bus of the test's own, so that the program sees this mpv and no other test's.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    bus.beSessionBusOfStartedPrograms();

    const QString screenshot = dir.filePath(u"following.png"_s);
    YolviProgram yolvi(
        dir.filePath(u"yolvi.conf"_s),
        {{u"player"_s, u"mpv"_s}, {u"services/alsong"_s, alsong.server.baseUrl()}, {u"services/gom"_s, gom.baseUrl()}},
        screenshot);
    ASSERT_GE(yolvi.waitFor(3, absent), 0) << yolvi.dump().toStdString();

    ASSERT_TRUE(mpv.start({known, unknown}, {u"--end=12"_s}));

    const qsizetype loadingAt = yolvi.waitFor(3, loading);
    ASSERT_GE(loadingAt, 0) << yolvi.dump().toStdString();
    const qsizetype cardAt = yolvi.waitFor(2, u"서비스 제목"_s, loadingAt);
    ASSERT_GE(cardAt, 0) << yolvi.dump().toStdString();
    EXPECT_GE(yolvi.waitFor(1, u"서비스 가수"_s, loadingAt), 0) << yolvi.dump().toStdString();
    EXPECT_GE(yolvi.waitFor(3, u"서비스 앨범"_s, loadingAt), 0) << yolvi.dump().toStdString();

    // The line being sung reaches the middle label in order, at its time.
    const qsizetype first = yolvi.waitFor(2, u"첫 줄"_s, cardAt);
    const qsizetype second = yolvi.waitFor(2, u"둘째 줄"_s, first);
    const qsizetype third = yolvi.waitFor(2, u"셋째 줄"_s, second);
    ASSERT_TRUE(first >= 0 && second > first && third > second) << yolvi.dump().toStdString();
    EXPECT_NEAR(yolvi.events()[second].seconds - yolvi.events()[first].seconds, 1.5, 0.5);
    EXPECT_NEAR(yolvi.events()[third].seconds - yolvi.events()[second].seconds, 1.5, 0.5);
    // The labels around the middle one may be set in the same update but reach the trace in a
    // later read of its output.
    YolviProgram::waitUntil([&] { return yolvi.label(1) == u"둘째 줄"_s && yolvi.label(3) == u" "_s; }, 2000);
    EXPECT_EQ(yolvi.label(1), u"둘째 줄"_s);
    EXPECT_EQ(yolvi.label(3), u" "_s);

    // The second file: nobody has its lyrics.
    const qsizetype nextLoading = yolvi.waitFor(3, loading, third);
    ASSERT_GE(nextLoading, 0) << yolvi.dump().toStdString();
    const qsizetype notFoundAt = yolvi.waitFor(3, notFound, nextLoading);
    ASSERT_GE(notFoundAt, 0) << yolvi.dump().toStdString();
    // mpv may give the new file's tags a moment after its address; the identity then changes once
    // more and the record is made again with them.
    EXPECT_GE(yolvi.waitFor(1, u"다른 가수"_s, nextLoading), 0) << yolvi.dump().toStdString();
    EXPECT_GE(yolvi.waitFor(2, u"모르는 노래"_s, nextLoading), 0) << yolvi.dump().toStdString();

    // mpv quits at the end of its playlist: the prompt comes back.
    EXPECT_TRUE(mpv.process().waitForFinished(30000));
    EXPECT_GE(yolvi.waitFor(3, absent, notFoundAt), 0) << yolvi.dump().toStdString();

    // The window as it looked when the lines first showed.
    const QImage shot(screenshot);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.height(), 143);
    shot.save(QDir::temp().filePath(u"yolvi-e2e-following.png"_s), "PNG");

    // A quit by signal ends the program at once and cleanly.
    yolvi.process().terminate();
    EXPECT_TRUE(yolvi.process().waitForFinished(5000));
    EXPECT_EQ(yolvi.process().exitStatus(), QProcess::NormalExit);
}

// mpv plays a file that no service knows but that has an LRC file beside it: its lines show in
// time, and no service is asked at all.
TEST(LrcSidecarProgram, MpvPlaysAFileWithOnlyAnLrcFileBesideIt)
{
    MpvProcess mpv;
    if (const QString missing = mpv.missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    QTemporaryDir dir;
    const QString audio = dir.filePath(u"local song.mp3"_s);
    GeneratedAudio spec;
    spec.seconds = 14;
    spec.title = u"로컬 노래"_s;
    spec.artist = u"가수"_s;
    ASSERT_TRUE(AudioFiles::make(audio, spec));
    QFile lrc(dir.filePath(u"local song.Lrc"_s));
    ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
    lrc.write("\xEF\xBB\xBF[ti:LRC 제목]\r\n[al:LRC 앨범]\r\n\r\n[00:09.00]셋째 줄\r\n[00:06.00][00:10.50]첫 줄\r\n"
              "[00:07.50]둘째 줄\r\n");
    lrc.close();

    // Every service answers at one fake that knows nothing, so any request shows.
    FakeHttpServer services;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    bus.beSessionBusOfStartedPrograms();
    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"mpv"_s},
                        {u"services/alsong"_s, services.baseUrl()},
                        {u"services/gom"_s, services.baseUrl()},
                        {u"services/lrclib"_s, services.baseUrl()}});
    ASSERT_GE(yolvi.waitFor(3, absent), 0) << yolvi.dump().toStdString();

    ASSERT_TRUE(mpv.start({audio}, {u"--end=12"_s}));

    const qsizetype cardAt = yolvi.waitFor(3, u"LRC 앨범"_s);
    ASSERT_GE(cardAt, 0) << yolvi.dump().toStdString();
    EXPECT_GE(yolvi.find(2, u"LRC 제목"_s, cardAt - 2), 0) << yolvi.dump().toStdString();
    const qsizetype first = yolvi.waitFor(2, u"첫 줄"_s, cardAt);
    const qsizetype second = yolvi.waitFor(2, u"둘째 줄"_s, first);
    const qsizetype third = yolvi.waitFor(2, u"셋째 줄"_s, second);
    const qsizetype again = yolvi.waitFor(2, u"첫 줄"_s, third);
    ASSERT_TRUE(first >= 0 && second > first && third > second && again > third) << yolvi.dump().toStdString();
    EXPECT_NEAR(yolvi.events()[second].seconds - yolvi.events()[first].seconds, 1.5, 0.5);
    EXPECT_NEAR(yolvi.events()[third].seconds - yolvi.events()[second].seconds, 1.5, 0.5);
    EXPECT_NEAR(yolvi.events()[again].seconds - yolvi.events()[third].seconds, 1.5, 0.5);
    EXPECT_TRUE(services.requests().isEmpty()) << "a service was asked although the LRC file had lines";
    EXPECT_TRUE(mpv.process().waitForFinished(30000));
}

// The player's bus answers too late, vanishes and comes back while the program follows it.
TEST(YolviProgram, SurvivesAPlayerThatStallsQuitsAndComesBack)
{
    PausedSong song(u"yolvistall"_s);
    ASSERT_TRUE(song.made);
    FakeMprisPlayer& player = song.player;
    FakeAlsong alsong;
    ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(song.file),
                            FakeAlsong::lyricsBody("제목", "가수", "앨범", {"[00:01.00]하나", "[00:02.00]둘"})));
    FakeHttpServer gom;

    YolviProgram yolvi(song.dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"yolvistall"_s},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, gom.baseUrl()}});
    const qsizetype following = yolvi.waitFor(2, u"하나"_s);
    ASSERT_GE(following, 0) << yolvi.dump().toStdString();

    // Calls time out: to the program the player is gone or stopped, and it says so.
    player.setAnswerDelayMs(3000);
    qsizetype stalled = -1;
    YolviProgram::waitUntil(
        [&] {
            stalled = std::max(yolvi.find(3, absent, following), yolvi.find(3, stopped, following));
            return stalled >= 0;
        },
        30000);
    ASSERT_GE(stalled, 0) << yolvi.dump().toStdString();
    player.setAnswerDelayMs(0);
    const qsizetype back = yolvi.waitFor(2, u"하나"_s, stalled, 30000);
    ASSERT_GE(back, 0) << yolvi.dump().toStdString();

    // The player quits and starts again with the same track.
    player.vanish();
    const qsizetype gone = yolvi.waitFor(3, absent, back);
    ASSERT_GE(gone, 0) << yolvi.dump().toStdString();
    player.appear();
    player.setTrack(song.track);
    player.setPlaybackStatus(u"Playing"_s);
    player.setPositionSeconds(1.5);
    EXPECT_GE(yolvi.waitFor(2, u"둘"_s, gone), 0) << yolvi.dump().toStdString();
    EXPECT_EQ(yolvi.process().state(), QProcess::Running);
}

// A player that sends metadata of the wrong types (a number for the title, a plain string for
// the artists, text for the length) is not showing a track: the window prompts instead of leaving
// the last track's lines up, and follows again once the metadata is right.
TEST(YolviProgram, MetadataOfTheWrongTypesShowsAPrompt)
{
    PausedSong song(u"yolviwrongtypes"_s, u"[00:01.00]하나\n[00:02.00]둘\n[00:40.00]끝\n"_s.toUtf8(), u"가수"_s);
    ASSERT_TRUE(song.made);
    FakeMprisPlayer& player = song.player;
    const FakeMprisTrack& track = song.track;
    YolviProgram yolvi(song.dir.filePath(u"yolvi.conf"_s), {{u"player"_s, u"yolviwrongtypes"_s}});
    qsizetype from = yolvi.waitFor(2, u"하나"_s);
    ASSERT_GE(from, 0) << yolvi.dump().toStdString();

    const QVariant trackId = QVariant::fromValue(QDBusObjectPath(track.trackId));
    const QList<std::pair<const char*, QVariantMap>> cases = {
        {"a number for the title",
         {{u"mpris:trackid"_s, trackId}, {u"xesam:url"_s, track.url}, {u"xesam:title"_s, 42}}},
        {"a plain string for the artists",
         {{u"mpris:trackid"_s, trackId},
          {u"xesam:url"_s, track.url},
          {u"xesam:title"_s, track.title},
          {u"xesam:artist"_s, u"가수"_s}}},
        {"text for the length",
         {{u"mpris:trackid"_s, trackId},
          {u"xesam:url"_s, track.url},
          {u"xesam:title"_s, track.title},
          {u"mpris:length"_s, u"long"_s}}},
    };
    for (const auto& [what, metadata] : cases) {
        player.setRawMetadata(metadata);
        const qsizetype prompt = yolvi.waitFor(3, stopped, from, 10000);
        ASSERT_GE(prompt, 0) << what << "\n" << yolvi.dump().toStdString();
        EXPECT_EQ(yolvi.label(2), QString()) << what;
        player.setTrack(track);
        from = yolvi.waitFor(2, u"하나"_s, prompt);
        ASSERT_GE(from, 0) << what << "\n" << yolvi.dump().toStdString();
    }
}

// A line of half a million combining accents (1 MB) is cut to a few thousand characters before
// it reaches a label, and the window goes on to the next line.
TEST(YolviProgram, AHugeLineIsCutBeforeItReachesALabel)
{
    PausedSong song(u"yolvihugeline"_s,
                    u"[00:01.00]a"_s.toUtf8() + QString(500000, QChar(0x0301)).toUtf8()
                        + u"\n[00:03.00]다음 줄\n[00:40.00]끝\n"_s.toUtf8());
    ASSERT_TRUE(song.made);
    FakeMprisPlayer& player = song.player;
    YolviProgram yolvi(song.dir.filePath(u"yolvi.conf"_s), {{u"player"_s, u"yolvihugeline"_s}});
    ASSERT_TRUE(YolviProgram::waitUntil([&] { return yolvi.label(2).startsWith(u"a\u0301"_s); }, 30000))
        << yolvi.dump().left(2000).toStdString();
    EXPECT_LE(yolvi.label(2).size(), 2001);
    EXPECT_TRUE(yolvi.label(2).endsWith(u'…'));
    player.setPositionSeconds(3.5);
    EXPECT_GE(yolvi.waitFor(2, u"다음 줄"_s), 0);
}

// Quitting while the loop waits for a service that does not answer does not wait for it.
TEST(YolviProgram, QuitsAtOnceWhileAServiceHangs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"song.mp3"_s);
    GeneratedAudio generated;
    generated.seconds = 45;
    ASSERT_TRUE(AudioFiles::make(file, generated));
    FakeHttpServer alsong;
    FakeHttpAnswer hang;
    hang.delayMs = 60000;
    alsong.on("POST", "/alsongwebservice/service1.asmx", hang);

    FakeMprisPlayer player(u"yolvihang"_s);
    FakeMprisTrack track;
    track.url = QUrl::fromLocalFile(file).toString();
    player.setTrack(track);
    player.setPlaybackStatus(u"Playing"_s);

    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"yolvihang"_s}, {u"services/alsong"_s, alsong.baseUrl()}});
    const qsizetype loadingAt = yolvi.waitFor(3, loading);
    ASSERT_GE(loadingAt, 0) << yolvi.dump().toStdString();
    // The label set at launch is the same text: wait for the loop's own, after the first search.
    YolviProgram::waitUntil([&] { return !alsong.requests().isEmpty(); }, 20000);
    ASSERT_FALSE(alsong.requests().isEmpty());

    yolvi.process().terminate();
    EXPECT_TRUE(yolvi.process().waitForFinished(5000));
    EXPECT_EQ(yolvi.process().exitStatus(), QProcess::NormalExit);
}

// A quit while a worker is still at its task ends the program cleanly. Here it is the network
// test at launch, whose network library is slow to open (as on a loaded machine): the process
// must not run its ending, which tears down the libraries, while the worker uses them.
TEST(YolviProgram, QuitsCleanlyWhileAWorkerIsStillAtItsTask)
{
    QTemporaryDir dir;
    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s), {{u"player"_s, u"yolvinoplayer"_s}}, {}, {},
                       [](QProcessEnvironment& environment) {
                           environment.insert(u"LD_PRELOAD"_s, QStringLiteral(YOLVI_SLOW_LIBRARY_START));
                           environment.insert(u"YOLVI_SLOW_LIBRARY"_s, u"libcurl"_s);
                           environment.insert(u"YOLVI_SLOW_LIBRARY_MS"_s, u"3000"_s);
                           environment.insert(u"ASAN_OPTIONS"_s,
                                              environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
                       });
    ASSERT_GE(yolvi.waitFor(3, absent), 0) << yolvi.dump().toStdString();

    yolvi.process().terminate();
    ASSERT_TRUE(yolvi.process().waitForFinished(10000));
    yolvi.readOutput();
    EXPECT_EQ(yolvi.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(yolvi.process().exitCode(), 0) << yolvi.messages().join(u'\n').toStdString();
}

// No player runs at launch: yolvi starts the one of the setting "playerCommand" (the real mpv
// playing a file whose lyrics Alsong knows) and follows it. Both are on a bus of their own, where
// the other tests' mpv cannot be taken for this one.
TEST(YolviProgram, StartsThePlayerOfPlayerCommandAndFollowsIt)
{
    MpvProcess mpv;
    if (const QString missing = mpv.missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    QTemporaryDir dir;
    const QString song = dir.filePath(u"song.mp3"_s);
    GeneratedAudio generated;
    generated.seconds = 45;
    generated.title = u"실행된 노래"_s;
    ASSERT_TRUE(AudioFiles::make(song, generated));
    FakeAlsong alsong;
    ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(song),
                            FakeAlsong::lyricsBody("제목", "가수", "앨범", {"[00:08.00]처음", "[00:09.50]다음"})));
    FakeHttpServer gom;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    bus.beSessionBusOfStartedPrograms();

    const QString command = mpv.command({song}, {u"--end=14"_s});
    YolviProgram yolvi(dir.filePath(u"yolvi.conf"_s),
                       {{u"player"_s, u"mpv"_s},
                        {u"playerCommand"_s, command},
                        {u"services/alsong"_s, alsong.server.baseUrl()},
                        {u"services/gom"_s, gom.baseUrl()}});
    const qsizetype first = yolvi.waitFor(2, u"처음"_s);
    ASSERT_GE(first, 0) << yolvi.dump().toStdString();
    EXPECT_GE(yolvi.waitFor(2, u"다음"_s, first), 0) << yolvi.dump().toStdString();
    // mpv ends with its file, and the prompt comes back.
    EXPECT_GE(yolvi.waitFor(3, absent, first, 30000), 0) << yolvi.dump().toStdString();
}
