/*
 * Checks that lyrics and artwork are written to the track a song record came from, and only while
 * the player still has that track. The first fixture uses a fake track whose state logs the
 * writes; the second goes through an MprisPlayer to generated audio files, whose tags are read
 * back. Both take the song first and may then move the player on, after which the writer must
 * answer false and leave things as they are. A write does not update the record; refresh does.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FakeTrack.h"
#include "PlayerTestSupport.h"
#include "core/AudioFileTags.h"
#include "core/MprisPlayer.h"
#include "core/Song.h"
#include "core/TrackWriter.h"
#include "support/AudioFiles.h"
#include "support/FakeMprisPlayer.h"

using namespace Qt::StringLiterals;

namespace {

class TrackWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ArtworkData picture;
        picture.image = filled(4, Qt::red);
        // Two artworks, so that replacing the first and adding after the last give different
        // indexes, 0 and 2.
        state->artworks = {picture, picture};
        state->lyrics = u"옛 가사"_s;
        // Built before a test sets a failure or changes the track, so the record is complete and
        // has the first track's id.
        song = Song::fromTrack(std::make_shared<FakeTrack>(state));
        ASSERT_TRUE(song);
    }
    void TearDown() override { Player::setShared(nullptr); }

    std::shared_ptr<FakeTrackState> state = std::make_shared<FakeTrackState>();
    std::shared_ptr<Song> song;
    TrackWriter control;
};

TEST_F(TrackWriterTest, WritesGoToTheSongsTrackWhileItIsCurrent)
{
    EXPECT_TRUE(control.writeLyrics(u"새 가사"_s, song));
    EXPECT_TRUE(control.writeLyrics(u""_s, song)) << "empty lyrics are written too";
    EXPECT_TRUE(control.writeAlbum(filled(2, Qt::blue), song, true));
    EXPECT_TRUE(control.writeAlbum(filled(2, Qt::blue), song, false));
    EXPECT_EQ(state->writes, (QStringList{u"lyrics:새 가사"_s, u"lyrics:"_s, u"artwork:0"_s, u"artwork:2"_s}))
        << "override replaces the first artwork; otherwise the new one comes after the two there";
    // Two at the start and one appended; the replacement adds none.
    EXPECT_EQ(state->artworks.size(), 3);
}

TEST_F(TrackWriterTest, NothingIsWrittenWithoutArgumentsOrAfterTheTrackChanged)
{
    // nullopt means that there are no lyrics to write, unlike the empty text in the test above,
    // which is written.
    EXPECT_FALSE(control.writeLyrics(std::nullopt, song));
    EXPECT_FALSE(control.writeLyrics(u"x"_s, nullptr));
    EXPECT_FALSE(control.writeAlbum(std::nullopt, song, true));
    // The optional has a value here, but a null image has no picture in it and is refused like
    // nullopt.
    EXPECT_FALSE(control.writeAlbum(QImage(), song, true));
    EXPECT_FALSE(control.writeAlbum(filled(2, Qt::blue), nullptr, false));

    state->persistentID = u"track-2"_s;
    EXPECT_FALSE(control.writeLyrics(u"x"_s, song));
    EXPECT_FALSE(control.writeAlbum(filled(2, Qt::blue), song, true));
    EXPECT_FALSE(control.writeAlbum(filled(2, Qt::blue), song, false));

    // A record without identity never matches a player without track.
    state->persistentID.reset();
    // Two empty optionals compare equal, so comparing the ids alone would let this write through.
    song->setTrackId(std::nullopt);
    EXPECT_FALSE(control.writeLyrics(u"x"_s, song));
    // The log covers the whole test, so this shows that none of the refused calls reached the
    // track.
    EXPECT_TRUE(state->writes.isEmpty());
}

TEST_F(TrackWriterTest, APlayerErrorReportsFalseAndLeavesTheRecord)
{
    // The flags are the results expected of the three writes, in the order the loop makes them.
    struct Case {
        const char* failing;
        bool lyrics, replace, append;
    };
    // Without a readable id the track cannot be matched, so all three writes fail. The artwork
    // count matters only for appending, which needs it as its index; a replacement goes to index
    // 0.
    const QList<Case> cases{
        {"persistentID", false, false, false},
        {"setLyrics", false, true, true},
        {"setArtworkData", true, false, false},
        {"artworkCount", true, true, false},
    };
    for (const Case& c : cases) {
        state->failing = {QString::fromLatin1(c.failing)};
        EXPECT_EQ(control.writeLyrics(u"x"_s, song), c.lyrics) << c.failing;
        EXPECT_EQ(control.writeAlbum(filled(2, Qt::blue), song, true), c.replace) << c.failing;
        EXPECT_EQ(control.writeAlbum(filled(2, Qt::blue), song, false), c.append) << c.failing;
        // This holds also in the rows where a write succeeded.
        EXPECT_EQ(song->lyrics(), u"옛 가사"_s) << c.failing;
        EXPECT_EQ(song->artwork()->size(), QSize(4, 4)) << c.failing;
    }
}

// The same writes against a player on the bus and real files.
class TrackWriterMprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GeneratedAudio generated;
        generated.title = u"하나"_s;
        generated.lyrics = u"하나의 가사"_s;
        generated.withPicture = true;
        ASSERT_TRUE(AudioFiles::make(pathOne, generated));
        // A second picture of another size: an append must then land at index 2, and the two can
        // be told apart.
        ASSERT_TRUE(AudioFileTags::writePicture(pathOne, 1, AudioFiles::jpeg(10, 10, 0x00ff00), u"image/jpeg"_s));
        // The same description is reused, so the second file has a picture too and differs in
        // format, title and lyrics.
        generated.format = u"flac"_s;
        generated.title = u"둘"_s;
        generated.lyrics = u"둘의 가사"_s;
        ASSERT_TRUE(AudioFiles::make(pathTwo, generated));
        play(pathOne, u"하나"_s);
        player.setPlaybackStatus(u"Playing"_s);
        Player::setShared(std::make_shared<MprisPlayer>(name));
    }
    void TearDown() override { Player::setShared(nullptr); }

    // With the same track id for both files, the id cannot show that the track changed; only the
    // url and the title differ.
    void play(const QString& path, const QString& title)
    {
        FakeMprisTrack track;
        track.trackId = u"/org/yolvi/slot/0"_s; // one playlist slot for both, as mpv does
        track.url = QUrl::fromLocalFile(path).toString();
        track.title = title;
        player.setTrack(track);
    }

    // The order of these members matters: the paths are built from dir and the fake player from
    // name.
    QTemporaryDir dir;
    QString pathOne = dir.filePath(u"one.mp3"_s);
    QString pathTwo = dir.filePath(u"two.flac"_s);
    QString name = PlayerTest::uniqueName();
    FakeMprisPlayer player{name};
    TrackWriter control;
};

TEST_F(TrackWriterMprisTest, LyricsAndArtworkLandInTheFileOfTheSong)
{
    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->location(), QUrl::fromLocalFile(pathOne));
    EXPECT_EQ(song->lyrics(), u"하나의 가사"_s);
    ASSERT_TRUE(song->artwork());
    // The generated picture comes first, so it is the song's artwork and not the 10 by 10 one.
    EXPECT_EQ(song->artwork()->size(), QSize(64, 64));

    ASSERT_TRUE(control.writeLyrics(u"새로 쓴 가사\n둘째 줄"_s, song));
    EXPECT_EQ(AudioFileTags::readLyrics(pathOne), u"새로 쓴 가사\n둘째 줄"_s);
    ASSERT_TRUE(control.writeAlbum(filled(20, Qt::blue), song, false));
    std::optional<QList<QByteArray>> pictures = AudioFileTags::readPictures(pathOne);
    // Stops the test here if the count is wrong, as at(2) below needs three entries.
    ASSERT_EQ(pictures->size(), 3) << "two artworks and one appended make three";
    EXPECT_EQ(QImage::fromData(pictures->at(2)).size(), QSize(20, 20));
    ASSERT_TRUE(control.writeAlbum(filled(30, Qt::yellow), song, true));
    pictures = AudioFileTags::readPictures(pathOne);
    // Still three: the first picture was replaced in its place.
    ASSERT_EQ(pictures->size(), 3);
    EXPECT_EQ(QImage::fromData(pictures->at(0)).size(), QSize(30, 30));

    song->refresh();
    EXPECT_EQ(song->lyrics(), u"새로 쓴 가사\n둘째 줄"_s);
    EXPECT_EQ(song->artwork()->size(), QSize(30, 30));

    ASSERT_TRUE(control.writeLyrics(u""_s, song));
    song->refresh();
    // value_or accepts both outcomes, no lyrics at all and an empty text.
    EXPECT_EQ(song->lyrics().value_or(QString()), QString()) << "empty lyrics clear the stored ones";
}

TEST_F(TrackWriterMprisTest, AfterTheTrackChangedTheOldRecordWritesNothing)
{
    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    ASSERT_TRUE(song);
    play(pathTwo, u"둘"_s);
    // Read before the attempts, and from both files, so that a write landing in the new track's
    // file would show as well.
    const QByteArray one = AudioFiles::contents(pathOne);
    const QByteArray two = AudioFiles::contents(pathTwo);
    EXPECT_FALSE(control.writeLyrics(u"잘못 쓴 가사"_s, song));
    EXPECT_FALSE(control.writeAlbum(filled(20, Qt::blue), song, false));
    EXPECT_FALSE(control.writeAlbum(filled(20, Qt::blue), song, true));
    EXPECT_EQ(AudioFiles::contents(pathOne), one);
    EXPECT_EQ(AudioFiles::contents(pathTwo), two);

    // The live reference follows the player.
    song->refresh();
    EXPECT_EQ(song->lyrics(), u"둘의 가사"_s);

    // The refresh above left the second file's lyrics in the record. With the player gone, the
    // next one must not clear them, and a write has no current track to match.
    player.vanish();
    song->refresh();
    EXPECT_EQ(song->lyrics(), u"둘의 가사"_s) << "a player gone keeps what was read";
    EXPECT_FALSE(control.writeLyrics(u"x"_s, song));
}

} // namespace
