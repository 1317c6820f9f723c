/*
 * Plays two generated files in a real mpv and writes lyrics and covers into them through the app's
 * own classes. SetUp makes the files, points the shared Player at a private bus and starts mpv on
 * that bus. The test then writes to the playing song, moves mpv on and checks that the record of
 * the earlier song can no longer write, while a new record can.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "core/AudioFileTags.h"
#include "core/MprisPlayer.h"
#include "core/Song.h"
#include "core/TrackWriter.h"
#include "support/AudioFiles.h"
#include "support/MpvProcess.h"

using namespace Qt::StringLiterals;
using PlayerTest::waitFor;

namespace {

class MpvEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, so it
        // must cope with a player that was never set.
        if (const QString missing = mpv.missing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(bus.isConnected());

        // Long enough that mpv stays on the first file until the test moves it on.
        GeneratedAudio generated;
        // 300 seconds is far more than the 60 that playing() waits.
        generated.seconds = 300;
        generated.title = u"첫 번째 노래"_s;
        generated.artist = u"가수 하나"_s;
        generated.album = u"첫 앨범"_s;
        generated.albumArtist = u"앨범 가수"_s;
        generated.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(first, generated));
        // The rest of the struct is kept, so the second file has the same album, album artist,
        // picture and length, and differs in title and artist.
        generated.title = u"두 번째 노래"_s;
        generated.artist = u"가수 둘"_s;
        ASSERT_TRUE(AudioFiles::make(second, generated));

        Settings::setValue(u"player"_s, u"mpv"_s);
        Player::setShared(std::make_shared<MprisPlayer>(Settings::value(u"player"_s).toString(), bus.connectionName()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // mpv finds its session bus through this variable, so it appears on the private bus where
        // the app looks. The rest of the environment is passed on unchanged.
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        mpv.keepOutput();
        ASSERT_TRUE(mpv.start({first, second}, {u"--idle=no"_s}, environment));
    }

    // Runs before the fixture's members are destroyed, so the shared player is let go while the
    // bus it was given still exists.
    void TearDown() override { Player::setShared(nullptr); }

    bool playing(const QString& title)
    {
        return waitFor([&] { return Player::shared()->currentTrack()->name() == title; }, 60000);
    }

    // Sends Next straight to mpv, past the app. The reply is not looked at, so the caller has to
    // wait with playing() for the new track.
    void next()
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.mpv"_s, u"/org/mpris/MediaPlayer2"_s,
                                           u"org.mpris.MediaPlayer2.Player"_s, u"Next"_s);
        QDBusConnection(bus.connectionName()).call(call, QDBus::Block, 10000);
    }

    // Members are destroyed in reverse order: mpv goes first, then the directory with its files,
    // then the bus, and the settings last. The paths need dir to be declared before them.
    PlayerTest::ScopedSettings settings;
    PlayerTest::PrivateBus bus;
    QTemporaryDir dir;
    QString first = dir.filePath(u"first song.mp3"_s);
    QString second = dir.filePath(u"두 번째 노래.mp3"_s);
    MpvProcess mpv;
};

TEST_F(MpvEndToEnd, ASongFromMpvIsWrittenUntilMpvMovesOn)
{
    ASSERT_TRUE(playing(u"첫 번째 노래"_s)) << mpv.process().readAll().constData();
    const std::shared_ptr<Player> player = Player::shared();
    EXPECT_TRUE(player->isRunning());
    EXPECT_TRUE(waitFor([&] { return player->playerState() == PlaybackState::Playing; }));
    const double position = player->playerPosition();
    EXPECT_TRUE(waitFor([&] { return player->playerPosition() > position; }));

    // Kept until after the move to the second file, where it stands for an outdated record.
    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->name(), u"첫 번째 노래"_s);
    EXPECT_EQ(song->artist(), u"가수 하나"_s);
    EXPECT_EQ(song->album(), u"첫 앨범"_s);
    EXPECT_EQ(song->location(), QUrl::fromLocalFile(first));
    ASSERT_TRUE(song->artwork());
    EXPECT_EQ(song->artwork()->size(), QSize(64, 64));
    EXPECT_EQ(song->lyrics(), std::nullopt);

    // mpv has the file open while it plays; the write replaces it beside mpv.
    const QString lyrics = u"첫 줄의 가사\n둘째 줄의 가사"_s;
    TrackWriter control;
    ASSERT_TRUE(control.writeLyrics(lyrics, song));
    EXPECT_EQ(AudioFileTags::readLyrics(first), lyrics);
    EXPECT_TRUE(AudioFiles::probedTags(first).contains(u"lyrics-kor=첫 줄의 가사"_s))
        << AudioFiles::probedTags(first).toStdString();
    EXPECT_TRUE(AudioFiles::decodesCleanly(first));
    QImage cover(40, 40, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    ASSERT_TRUE(control.writeAlbum(cover, song, false));
    // The picture made with the file and the new cover: writing with false keeps the one already
    // there.
    EXPECT_EQ(AudioFileTags::readPictures(first)->size(), 2);
    song->refresh();
    EXPECT_EQ(song->lyrics(), lyrics);

    next();
    ASSERT_TRUE(playing(u"두 번째 노래"_s));
    // Both files are compared byte by byte after the refused writes, since a late write could
    // damage either the old file or the new one.
    const QByteArray firstNow = AudioFiles::contents(first);
    const QByteArray secondNow = AudioFiles::contents(second);
    EXPECT_FALSE(control.writeLyrics(u"늦은 가사"_s, song)) << "the old record may not write into the new track";
    EXPECT_FALSE(control.writeAlbum(cover, song, true));
    EXPECT_EQ(AudioFiles::contents(first), firstNow);
    EXPECT_EQ(AudioFiles::contents(second), secondNow);

    const std::shared_ptr<Song> now = Song::fromCurrentTrack();
    ASSERT_TRUE(now);
    EXPECT_NE(now->trackId(), song->trackId());
    EXPECT_EQ(now->location(), QUrl::fromLocalFile(second));
    // The same writer succeeds with a fresh record, so the refusals above were due to the old
    // record.
    EXPECT_TRUE(control.writeLyrics(u"두 번째 가사"_s, now));
    EXPECT_EQ(AudioFileTags::readLyrics(second), u"두 번째 가사"_s);
}

} // namespace
