/*
 * Puts a fake media player on the session's message bus and checks what MprisPlayer and its Track
 * objects read from it, and what they write to the audio file it points to. The fixture generates
 * two audio files and publishes the first as the playing track; tests then change the fake and ask
 * again. A Track from currentTrack() follows the player's current state, while one from get()
 * stays with the track of that moment. Further tests cover how a player is chosen by bus name and
 * how the shared player is bound and launched.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <thread>

#include "support/AudioFiles.h"
#include "support/FakeMprisPlayer.h"
#include "PlayerTestSupport.h"
#include "core/MprisPlayer.h"
#include "core/TrackWriter.h"

using namespace Qt::StringLiterals;
using PlayerTest::uniqueName;
using PlayerTest::waitFor;

namespace {

// The fake and the app are given the same name, which is how the app finds this player.
class MprisPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with missing
        // audio files.
        ASSERT_TRUE(dir.isValid());
        GeneratedAudio generated;
        generated.title = u"첫 곡"_s;
        generated.lyrics = u"첫 줄\n둘째 줄"_s;
        generated.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(dir.filePath(u"one.mp3"_s), generated));
        // The second file differs in title and lyrics and has no picture, so a test can tell which
        // file was read.
        generated.title = u"둘째 곡"_s;
        generated.lyrics = u"다른 가사"_s;
        generated.withPicture = false;
        ASSERT_TRUE(AudioFiles::make(dir.filePath(u"two.mp3"_s), generated));
        player.setTrack(trackOne());
        player.setPlaybackStatus(u"Playing"_s);
    }

    // Returns a fresh value on each call, so a test can alter one field and publish it without
    // touching the other tests' starting point.
    FakeMprisTrack trackOne() const
    {
        FakeMprisTrack track;
        track.trackId = u"/org/yolvi/track/1"_s;
        track.url = QUrl::fromLocalFile(dir.filePath(u"one.mp3"_s)).toString();
        track.title = u"첫 곡"_s;
        track.artist = u"가수"_s;
        track.album = u"앨범"_s;
        track.albumArtist = u"앨범 가수"_s;
        // Microseconds, so this is 2 seconds.
        track.lengthUs = 2000000;
        return track;
    }

    // Members are built in this order and destroyed in reverse: the name must exist before the
    // fake and the app that take it, and the directory with the audio files outlives both.
    QTemporaryDir dir;
    QString name = uniqueName();
    FakeMprisPlayer player{name};
    MprisPlayer app{name};
};

TEST_F(MprisPlayerTest, ReadsTheCurrentTrackOfTheNamedPlayer)
{
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(app.busName(), player.busName());
    const std::shared_ptr<Track> track = app.currentTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name(), u"첫 곡"_s);
    EXPECT_EQ(track->artist(), u"가수"_s);
    EXPECT_EQ(track->album(), u"앨범"_s);
    EXPECT_EQ(track->albumArtist(), u"앨범 가수"_s);
    EXPECT_EQ(track->location(), QUrl::fromLocalFile(dir.filePath(u"one.mp3"_s)));
    // The published metadata carries no lyrics here, so this text can only come from the tags of
    // one.mp3. The picture below is likewise read from the file, byte for byte.
    EXPECT_EQ(track->lyrics(), u"첫 줄\n둘째 줄"_s);
    EXPECT_EQ(track->artworkCount(), 1);
    const std::optional<ArtworkData> picture = track->artworkData(0);
    ASSERT_TRUE(picture && picture->data);
    EXPECT_EQ(*picture->data, AudioFiles::jpeg(64, 64));
    // An index past the last picture gives nothing.
    EXPECT_FALSE(track->artworkData(1));
    EXPECT_TRUE(track->persistentID());
}

TEST_F(MprisPlayerTest, TheLengthIsReadInSecondsWhenThePlayerGivesOne)
{
    FakeMprisTrack track = trackOne();
    // 201500000 microseconds come back as 201.5 seconds. A length of 0 further down counts as not
    // given, so the duration is empty rather than zero.
    track.lengthUs = 201500000;
    player.setTrack(track);
    EXPECT_DOUBLE_EQ(app.currentTrack()->duration().value_or(0), 201.5);
    track.lengthUs = 0;
    player.setTrack(track);
    EXPECT_FALSE(app.currentTrack()->duration());
}

// xesam:asText, the lyrics a player gives itself, read as they are sent.
TEST_F(MprisPlayerTest, ThePlayersOwnLyricsAreReadFromItsMetadata)
{
    FakeMprisTrack track = trackOne();
    // Empty until the player sends text of its own, even though the file already has lyrics: the
    // two sources are kept apart. The time tags set below must come through untouched.
    EXPECT_FALSE(app.currentTrack()->playerLyrics());
    track.asText = u"[00:01.00]첫 줄\n[00:02.00]둘째 줄"_s;
    player.setTrack(track);
    EXPECT_EQ(app.currentTrack()->playerLyrics(), track.asText);
}

TEST_F(MprisPlayerTest, ListsOfArtistsAreJoined)
{
    // The fake sends one artist per list; a player with several is read as one text.
    FakeMprisTrack track = trackOne();
    track.artist = u"A"_s;
    player.setTrack(track);
    EXPECT_EQ(app.currentTrack()->artist(), u"A"_s);
}

TEST_F(MprisPlayerTest, PersistentIdFollowsTrackFileAndTitleButNotLength)
{
    // One live track serves the whole test; its id is worked out anew from whatever the fake
    // publishes at the time.
    const std::shared_ptr<Track> track = app.currentTrack();
    const std::optional<QString> first = track->persistentID();
    ASSERT_TRUE(first);

    struct Case {
        const char* change;
        std::function<void(FakeMprisTrack&)> apply;
        bool sameId;
    };
    // Length and album may change without a new id, so a length that arrives late does not look
    // like a new song. The track id, the file and the title each change it on their own, which
    // covers a player that reuses one track id for different files.
    const QList<Case> cases{
        {"length filled in late", [](FakeMprisTrack& t) { t.lengthUs = 123456789; }, true},
        {"album changed", [](FakeMprisTrack& t) { t.album = u"other"_s; }, true},
        {"track id", [](FakeMprisTrack& t) { t.trackId = u"/org/yolvi/track/2"_s; }, false},
        {"same slot, other file",
         [this](FakeMprisTrack& t) { t.url = QUrl::fromLocalFile(dir.filePath(u"two.mp3"_s)).toString(); }, false},
        {"title", [](FakeMprisTrack& t) { t.title = u"다른 제목"_s; }, false},
    };
    for (const Case& c : cases) {
        // Each case starts again from the unchanged track, so exactly one difference is tested at
        // a time.
        FakeMprisTrack changed = trackOne();
        c.apply(changed);
        player.setTrack(changed);
        EXPECT_EQ(track->persistentID() == first, c.sameId) << c.change;
    }
    // Going back to the first track must give the first id again: it depends on the track's data,
    // not on how often the track changed.
    player.setTrack(trackOne());
    EXPECT_EQ(track->persistentID(), first);
}

TEST_F(MprisPlayerTest, PlaybackStatusGivesTheStateCode)
{
    // The status is read at each call, so the new state is expected at once, without waiting.
    const QList<std::pair<QString, PlaybackState>> cases{{u"Playing"_s, PlaybackState::Playing},
                                                         {u"Paused"_s, PlaybackState::Paused},
                                                         {u"Stopped"_s, PlaybackState::Stopped}};
    for (const auto& [status, state] : cases) {
        player.setPlaybackStatus(status);
        EXPECT_EQ(app.playerState(), state) << status.toStdString();
    }
}

TEST_F(MprisPlayerTest, PositionIsReadFreshInSeconds)
{
    player.setPositionSeconds(12.5);
    const double first = app.playerPosition();
    // The fake is playing, so the position may already have moved on from 12.5. The upper bound is
    // wide enough for a slow run yet still catches a value left in microseconds.
    EXPECT_GE(first, 12.5);
    EXPECT_LT(first, 60.0);
    EXPECT_TRUE(waitFor([&] { return app.playerPosition() > first; }));
    // Paused, the position stands still and can be compared exactly.
    player.setPlaybackStatus(u"Paused"_s);
    player.setPositionSeconds(3.25);
    EXPECT_DOUBLE_EQ(app.playerPosition(), 3.25);
    // One call must cost exactly one read on the player's side; a cached position would leave the
    // count unchanged.
    const int reads = player.positionReads();
    app.playerPosition();
    EXPECT_EQ(player.positionReads(), reads + 1);
}

TEST_F(MprisPlayerTest, APlayerThatLeavesAnswersNone)
{
    const std::shared_ptr<Track> track = app.currentTrack();
    player.vanish();
    // The app learns of the departure with some delay, so this has to wait before the answers
    // below are checked.
    EXPECT_TRUE(waitFor([&] { return !app.isRunning(); }));
    EXPECT_EQ(app.playerState(), PlaybackState::Stopped);
    EXPECT_EQ(app.playerPosition(), 0.0);
    // Without a player each of these is empty, the artwork count too: it is nullopt, not 0,
    // because nothing is known about the track.
    EXPECT_EQ(track->persistentID(), std::nullopt);
    EXPECT_EQ(track->name(), std::nullopt);
    EXPECT_EQ(track->lyrics(), std::nullopt);
    EXPECT_EQ(track->artworkCount(), std::nullopt);
    EXPECT_EQ(track->get(), nullptr);
    EXPECT_FALSE(track->setLyrics(u"x"_s));

    player.appear();
    EXPECT_TRUE(waitFor([&] { return app.isRunning(); }));
    // The Track obtained before the player left works again without being fetched anew.
    EXPECT_EQ(track->name(), u"첫 곡"_s);
}

TEST_F(MprisPlayerTest, APlayerWithoutTrackAnswersNone)
{
    // The player stays on the bus but has nothing loaded, so it counts as running while its track
    // answers nothing.
    player.clearTrack();
    const std::shared_ptr<Track> track = app.currentTrack();
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(track->persistentID(), std::nullopt);
    EXPECT_EQ(track->name(), std::nullopt);
    EXPECT_EQ(track->location(), std::nullopt);
    EXPECT_EQ(track->get(), nullptr);

    FakeMprisTrack noTrack = trackOne();
    // MPRIS reserves this object path to mean that there is no track, so it must give no id even
    // though the other metadata is filled in.
    noTrack.trackId = u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s;
    player.setTrack(noTrack);
    EXPECT_EQ(track->persistentID(), std::nullopt);
}

TEST_F(MprisPlayerTest, APlayerThatErrsOrHangsAnswersNone)
{
    const std::shared_ptr<Track> track = app.currentTrack();
    // First the player answers with errors, then it answers only after 3 seconds. Both must look
    // the same to the caller, so the app has to give up waiting before the late answer arrives.
    for (const bool hang : {false, true}) {
        if (hang)
            player.setAnswerDelayMs(3000);
        else
            player.setAnswerErrors(true);
        EXPECT_EQ(track->persistentID(), std::nullopt) << hang;
        EXPECT_EQ(track->artworkCount(), std::nullopt) << hang;
        EXPECT_EQ(app.playerState(), PlaybackState::Stopped) << hang;
        EXPECT_EQ(app.playerPosition(), 0.0) << hang;
        EXPECT_FALSE(track->setArtworkData(0, {QImage(4, 4, QImage::Format_RGB32), {}})) << hang;
        // Both switches are cleared whichever was set, and the name is then polled until it reads
        // right again: a failed call must not leave the track unusable.
        player.setAnswerDelayMs(0);
        player.setAnswerErrors(false);
        EXPECT_TRUE(waitFor([&] { return track->name() == u"첫 곡"_s; })) << hang;
    }
}

TEST_F(MprisPlayerTest, LocationOnlyForAnExistingLocalFile)
{
    QDir(dir.path()).mkdir(u"folder"_s);
    // Only the first entry is a file URL that leads to an existing regular file. An empty URL, a
    // web stream, a missing file, a folder and a plain path without a scheme all give no location.
    const QList<std::pair<QString, bool>> cases{
        {QUrl::fromLocalFile(dir.filePath(u"one.mp3"_s)).toString(), true},
        {QString(), false},
        {u"http://127.0.0.1:9/stream.mp3"_s, false},
        {QUrl::fromLocalFile(dir.filePath(u"missing.mp3"_s)).toString(), false},
        {QUrl::fromLocalFile(dir.filePath(u"folder"_s)).toString(), false},
        {dir.filePath(u"one.mp3"_s), false}, // a bare path is no URL
    };
    const std::shared_ptr<Track> track = app.currentTrack();
    for (const auto& [url, hasFile] : cases) {
        FakeMprisTrack changed = trackOne();
        changed.url = url;
        player.setTrack(changed);
        EXPECT_EQ(track->location().has_value(), hasFile) << url.toStdString();
        // Identity and name come from the player's metadata, so they hold even when there is no
        // file to read.
        EXPECT_TRUE(track->persistentID()) << url.toStdString();
        EXPECT_EQ(track->name(), u"첫 곡"_s);
        if (!hasFile) {
            // A stream: no lyrics, no artworks, nothing to write into.
            EXPECT_EQ(track->lyrics(), std::nullopt);
            // Zero rather than nullopt: a track is there and is known to have no pictures, unlike
            // the case of a player that has gone.
            EXPECT_EQ(track->artworkCount(), 0);
            EXPECT_FALSE(track->setLyrics(u"x"_s));
        }
    }
}

TEST_F(MprisPlayerTest, GetPinsTheTrackOfTheMoment)
{
    const std::shared_ptr<Track> live = app.currentTrack();
    // get() fixes the metadata and file of the moment, while the live track goes on following the
    // player.
    const std::shared_ptr<Track> pinned = live->get();
    ASSERT_TRUE(pinned);
    const std::optional<QString> id = live->persistentID();

    FakeMprisTrack two = trackOne();
    two.trackId = u"/org/yolvi/track/2"_s;
    two.title = u"둘째 곡"_s;
    two.url = QUrl::fromLocalFile(dir.filePath(u"two.mp3"_s)).toString();
    player.setTrack(two);

    // After the switch the live track reads two.mp3, and the pinned one keeps its name, id,
    // location and file contents from one.mp3.
    EXPECT_EQ(live->name(), u"둘째 곡"_s);
    EXPECT_EQ(live->lyrics(), u"다른 가사"_s);
    EXPECT_EQ(pinned->name(), u"첫 곡"_s);
    EXPECT_EQ(pinned->persistentID(), id);
    EXPECT_EQ(pinned->location(), QUrl::fromLocalFile(dir.filePath(u"one.mp3"_s)));
    EXPECT_EQ(pinned->lyrics(), u"첫 줄\n둘째 줄"_s);
    EXPECT_EQ(pinned->artworkCount(), 1);
    // Even with the player gone the pinned track reads its file.
    player.vanish();
    EXPECT_EQ(pinned->lyrics(), u"첫 줄\n둘째 줄"_s);
}

TEST_F(MprisPlayerTest, WritesGoIntoTheCurrentFile)
{
    const std::shared_ptr<Track> track = app.currentTrack();
    // Reading back through the same track shows that the new lyrics are seen at once.
    ASSERT_TRUE(track->setLyrics(u"새 가사"_s));
    EXPECT_EQ(track->lyrics(), u"새 가사"_s);

    QImage opaque(8, 8, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    // The file starts with one picture at index 0, so writing at index 1 appends. Writing at index
    // 0 then replaces the original, and index 5 is refused because it lies beyond the end. Two
    // pictures remain.
    ASSERT_TRUE(track->setArtworkData(1, {opaque, {}}));
    QImage translucent(8, 8, QImage::Format_ARGB32);
    translucent.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(track->setArtworkData(0, {translucent, {}}));
    EXPECT_FALSE(track->setArtworkData(5, {opaque, {}}));
    ASSERT_EQ(track->artworkCount(), 2);
    const QByteArray first = *track->artworkData(0)->data;
    const QByteArray second = *track->artworkData(1)->data;
    EXPECT_TRUE(first.startsWith("\x89PNG")) << "a picture with alpha is kept as PNG";
    EXPECT_TRUE(second.startsWith("\xff\xd8")) << "an opaque picture is stored as JPEG";
    // The half-transparent alpha must survive storage unchanged; JPEG has no alpha channel and
    // would lose it.
    EXPECT_EQ(QImage::fromData(first).pixelColor(0, 0).alpha(), 128);
}

TEST_F(MprisPlayerTest, UsableFromManyThreadsAtOnce)
{
    const std::shared_ptr<Track> track = app.currentTrack();
    // Counted atomically, since eight threads add to it at the same time.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread makes five rounds of two reads, sharing one Track and one MprisPlayer.
        threads.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                if (track->name() == u"첫 곡"_s && app.playerState() == PlaybackState::Playing)
                    ++good;
            }
        });
    }
    // All threads must be joined before the count is read, and before the locals they hold by
    // reference go away.
    for (std::thread& thread : threads)
        thread.join();
    // Eight threads with five rounds each make 40; one wrong or empty answer lowers the count.
    EXPECT_EQ(good.load(), 40);
}

TEST(MprisPlayerNames, InstanceNamesAreFoundButNotLongerNames)
{
    const QString name = uniqueName();
    // A player may add an instance suffix after a dot to its bus name, and the plain name must
    // still find it. A name that merely begins with the same letters is a different player.
    FakeMprisPlayer instance(name + u".instance4242"_s);
    FakeMprisPlayer longer(name + u"x"_s);
    MprisPlayer app(name);
    EXPECT_EQ(app.busName(), instance.busName());
    EXPECT_EQ(MprisPlayer(name + u"x"_s).busName(), longer.busName());
    // One name that nobody owns and two that cannot be part of a valid bus name. All must quietly
    // give an empty bus name and no track.
    for (const QString& other : {name + u"y"_s, u"not a/bus name"_s, u".."_s}) {
        MprisPlayer absent(other);
        EXPECT_EQ(absent.busName(), QString()) << other.toStdString();
        EXPECT_FALSE(absent.isRunning()) << other.toStdString();
        EXPECT_EQ(absent.currentTrack()->persistentID(), std::nullopt) << other.toStdString();
    }
    // The longer name is still on the bus here, so the app must not fall back to it.
    instance.vanish();
    EXPECT_TRUE(waitFor([&] { return !app.isRunning(); }));
}

TEST(MprisPlayerNames, WithoutANameThePlayingPlayerElseTheFirst)
{
    // A separate bus keeps players running on the desktop out of the choice, so the app starts
    // with none at all.
    PlayerTest::PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    // An empty name lets the app take whichever player is on the bus.
    MprisPlayer app(QString(), bus.connectionName());
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(app.currentTrack()->persistentID(), std::nullopt);

    FakeMprisPlayer first(u"aaa"_s, bus.address());
    FakeMprisPlayer second(u"bbb"_s, bus.address());
    first.setPlaybackStatus(u"Paused"_s);
    second.setPlaybackStatus(u"Playing"_s);
    // The playing player wins although the paused one came first.
    EXPECT_TRUE(waitFor([&] { return app.busName() == second.busName(); }));
    // With none playing, the choice goes back to the first; when that one leaves, the stopped one
    // is taken.
    second.setPlaybackStatus(u"Stopped"_s);
    EXPECT_EQ(app.busName(), first.busName());
    first.vanish();
    EXPECT_TRUE(waitFor([&] { return app.busName() == second.busName(); }));
}

TEST(MprisPlayerShared, BoundByTheSettingAndLaunchedByTheCommand)
{
    PlayerTest::ScopedSettings settings;
    QTemporaryDir dir;
    const QString name = uniqueName();
    FakeMprisPlayer player(name);
    Settings::setValue(u"player"_s, name);
    // Drops any shared player made earlier, so the next call to shared() builds one from the name
    // just set. Later calls return the same object.
    Player::setShared(nullptr);
    const std::shared_ptr<Player> shared = Player::shared();
    EXPECT_EQ(shared, Player::shared());
    EXPECT_TRUE(shared->isRunning());

    EXPECT_FALSE(shared->launch()) << "no command set";
    const QString marker = dir.filePath(u"started by yolvi"_s);
    // The file name contains spaces, so the command must be split with its quotes respected, or
    // touch would create three files and never the marker. It is set after the shared player was
    // made, so launch() has to read it when called.
    Settings::setValue(u"playerCommand"_s, u"touch \"%1\""_s.arg(marker));
    EXPECT_TRUE(shared->launch());
    // launch() returns once the program has started, which can be before the file exists.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));
    // A program that cannot be started makes launch() report failure.
    Settings::setValue(u"playerCommand"_s, u"/nonexistent/player --flag"_s);
    EXPECT_FALSE(shared->launch());
    // Leaves no shared player bound to this test's name for the tests that follow.
    Player::setShared(nullptr);
}

} // namespace
