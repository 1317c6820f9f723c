/*
 * Checks a song record as a snapshot of a player's track, taken when the record is built and again
 * on refresh. Most tests edit one FakeTrackState, on which the fake track or the fake application
 * is built, and then look at whether the record moved with it. So the order inside a test matters:
 * an edit made before fromTrack or refresh shows in the record, one made after does not. The last
 * two tests cover lyrics read while another thread sets them, and the holder of the current
 * record.
 */
#include <QBuffer>
#include <gtest/gtest.h>
#include <thread>

#include "support/FakeTrack.h"
#include "core/Song.h"
#include "core/CurrentSong.h"
#include "support/AudioFiles.h"

using namespace Qt::StringLiterals;

namespace {

ArtworkData pictureImage(const QImage& image)
{
    ArtworkData picture;
    picture.image = image;
    return picture;
}

// Only the encoded bytes are set, so the record gets a picture only if they decode.
ArtworkData pictureBytes(const QByteArray& bytes)
{
    ArtworkData picture;
    picture.data = bytes;
    return picture;
}

// The track is built on the same state object that the tests edit, so an edit is what the track
// reports from then on. GoogleTest makes a new fixture for each test, so edits do not carry over.
class SongTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title, album, artists and id that the tests expect are not set here; they come from
        // the defaults of FakeTrackState.
        state->lyrics = u"가사"_s;
        state->location = QUrl::fromLocalFile(u"/music/a.mp3"_s);
        state->artworks = {pictureImage(filled(8, Qt::red))};
    }
    // The shared player is global to the process: left in place, it would reach the next test with
    // this test's state behind it.
    void TearDown() override { Player::setShared(nullptr); }

    // Must stay declared before track, whose initialiser reads it.
    std::shared_ptr<FakeTrackState> state = std::make_shared<FakeTrackState>();
    std::shared_ptr<FakeTrack> track = std::make_shared<FakeTrack>(state);
};

TEST_F(SongTest, ConstructionFromATrackTakesEveryField)
{
    const std::shared_ptr<Song> song = Song::fromTrack(track);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->track(), track);
    EXPECT_EQ(song->trackId(), u"track-1"_s);
    EXPECT_EQ(song->name(), u"Title"_s);
    EXPECT_EQ(song->album(), u"Album"_s);
    EXPECT_EQ(song->artist(), u"Artist"_s);
    EXPECT_EQ(song->albumArtist(), u"Album Artist"_s);
    EXPECT_EQ(song->lyrics(), u"가사"_s);
    EXPECT_EQ(song->location(), QUrl::fromLocalFile(u"/music/a.mp3"_s));
    ASSERT_TRUE(song->artwork());
    EXPECT_EQ(*song->artwork(), filled(8, Qt::red));
    ASSERT_TRUE(song->lyricsCandidates());
    ASSERT_TRUE(song->artworkCandidates());
    // One object shared by both fields would pass the two checks above.
    EXPECT_NE(song->lyricsCandidates(), song->artworkCandidates());

    QString text = u"새 제목"_s;
    song->setName(text);
    // QString is implicitly shared; writing a character detaches text, and the field must still
    // read as it was set.
    text[0] = u'X';
    EXPECT_EQ(song->name(), u"새 제목"_s) << "the field keeps its own copy";
}

TEST_F(SongTest, NoTrackGivesNoRecordAndThePlainRecordHasNothing)
{
    // nullptr and not an empty record, so a caller can tell no track from a track with nothing in
    // it.
    EXPECT_EQ(Song::fromTrack(nullptr), nullptr);
    const Song empty;
    EXPECT_EQ(empty.track(), nullptr);
    EXPECT_EQ(empty.trackId(), std::nullopt);
    EXPECT_EQ(empty.name(), std::nullopt);
    EXPECT_EQ(empty.artwork(), std::nullopt);
    EXPECT_EQ(empty.location(), std::nullopt);
    EXPECT_EQ(empty.lyricsCandidates(), nullptr);
    EXPECT_EQ(empty.artworkCandidates(), nullptr);
}

TEST_F(SongTest, ThePictureIsAnImageDecodedBytesOrNone)
{
    const QImage image = filled(5, Qt::green);
    // A size of nullopt means that the record must have no artwork at all.
    struct Case {
        const char* what;
        QList<ArtworkData> artworks;
        std::optional<QSize> size;
    };
    const QList<Case> cases{
        {"no artwork", {}, std::nullopt},
        {"already an image", {pictureImage(image)}, QSize(5, 5)},
        {"raw JPEG bytes", {pictureBytes(AudioFiles::jpeg(12, 7))}, QSize(12, 7)},
        {"bytes that do not decode", {pictureBytes("not a picture at all")}, std::nullopt},
        {"a value without bytes", {ArtworkData{}}, std::nullopt},
        {"only the first counts", {pictureBytes("junk"), pictureImage(image)}, std::nullopt},
    };
    for (const Case& c : cases) {
        state->artworks = c.artworks;
        const std::shared_ptr<Song> song = Song::fromTrack(track);
        ASSERT_TRUE(song) << c.what;
        EXPECT_EQ(song->artwork().has_value(), c.size.has_value()) << c.what;
        // A mismatch above does not end the test, so both optionals are checked before they are
        // dereferenced.
        if (c.size && song->artwork()) {
            EXPECT_EQ(song->artwork()->size(), *c.size) << c.what;
        }
    }
    state->artworks = {pictureImage(image)};
    EXPECT_EQ(Song::fromTrack(track)->artwork(), image) << "an image is used unchanged";
}

TEST_F(SongTest, ATrackWithoutFileGivesAnOtherwiseCompleteRecord)
{
    // The first round has no location; the other two have one and name a call that fails. The rest
    // of the record must come out the same.
    for (const char* failing : {"", "location", "get"}) {
        state->failing = {QString::fromLatin1(failing)};
        state->location = failing[0] ? std::optional(QUrl::fromLocalFile(u"/music/a.mp3"_s)) : std::nullopt;
        const std::shared_ptr<Song> song = Song::fromTrack(track);
        ASSERT_TRUE(song) << failing;
        EXPECT_EQ(song->location(), std::nullopt) << failing;
        EXPECT_EQ(song->name(), u"Title"_s) << failing;
        EXPECT_EQ(song->lyrics(), u"가사"_s) << failing;
        EXPECT_TRUE(song->artwork()) << failing;
        EXPECT_TRUE(song->lyricsCandidates()) << failing;
    }
}

TEST_F(SongTest, FromTheCurrentTrackKeepsTheLiveReference)
{
    // fromCurrentTrack takes no argument and asks the shared player, so one has to be installed
    // first.
    Player::setShared(std::make_shared<FakeApplication>(state));
    state->persistentID.reset();
    EXPECT_EQ(Song::fromCurrentTrack(), nullptr) << "no current track";

    state->persistentID = u"track-1"_s;
    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->trackId(), u"track-1"_s);

    // The player moves on: the record keeps its snapshot, its track follows the player.
    state->persistentID = u"track-2"_s;
    state->name = u"Next"_s;
    EXPECT_EQ(song->trackId(), u"track-1"_s);
    EXPECT_EQ(song->name(), u"Title"_s);
    EXPECT_EQ(song->track()->persistentID(), u"track-2"_s);
}

TEST_F(SongTest, RefreshReadsWhatTheTrackHasNow)
{
    const std::shared_ptr<Song> song = Song::fromTrack(track);
    state->lyrics = u"새 가사"_s;
    state->artworks = {pictureImage(filled(3, Qt::blue))};
    // The edits reach the record only here; the same object is updated in place.
    song->refresh();
    EXPECT_EQ(song->lyrics(), u"새 가사"_s);
    EXPECT_EQ(song->artwork()->size(), QSize(3, 3));

    // Nothing there, read without an error, is an answer too: refresh clears the fields and does
    // not keep the old values.
    state->artworks.clear();
    state->lyrics.reset();
    song->refresh();
    EXPECT_EQ(song->artwork(), std::nullopt) << "the artwork was removed";
    EXPECT_EQ(song->lyrics(), std::nullopt);
}

TEST_F(SongTest, RefreshStopsAtThePlayersFirstError)
{
    // artworkRead says whether the new 4 by 4 picture must have arrived. With lyricsRead false the
    // old lyrics must still be there; with true they are not checked.
    struct Case {
        const char* failing;
        bool artworkRead;
        bool lyricsRead;
    };
    // Artwork is read before lyrics: a failure there leaves both old values, while a failure at
    // the lyrics comes when the new artwork is already in.
    const QList<Case> cases{
        {"artworkCount", false, false},
        {"artworkData", false, false},
        {"lyrics", true, true}, // lyrics read as none by a failing player cannot be told apart
    };
    for (const Case& c : cases) {
        // Cleared first, as the failure of the previous row would otherwise spoil the record that
        // fromTrack builds with the old values.
        state->failing.clear();
        state->lyrics = u"옛 가사"_s;
        state->artworks = {pictureImage(filled(8, Qt::red))};
        const std::shared_ptr<Song> song = Song::fromTrack(track);
        state->lyrics = u"새 가사"_s;
        state->artworks = {pictureImage(filled(4, Qt::blue))};
        state->failing = {QString::fromLatin1(c.failing)};
        song->refresh();
        EXPECT_EQ(song->artwork()->size(), c.artworkRead ? QSize(4, 4) : QSize(8, 8)) << c.failing;
        if (!c.lyricsRead) {
            EXPECT_EQ(song->lyrics(), u"옛 가사"_s) << c.failing;
        }
    }
}

TEST_F(SongTest, RefreshAfterATrackChangeReadsTheTrackNowCurrent)
{
    Player::setShared(std::make_shared<FakeApplication>(state));
    const std::shared_ptr<Song> song = Song::fromCurrentTrack();
    ASSERT_TRUE(song);
    state->persistentID = u"track-2"_s;
    state->lyrics = u"다른 곡의 가사"_s;
    // Refresh reads through the live track but leaves the id alone, so the record now has the new
    // track's lyrics under the old id.
    song->refresh();
    EXPECT_EQ(song->lyrics(), u"다른 곡의 가사"_s);
    EXPECT_EQ(song->trackId(), u"track-1"_s);
}

TEST_F(SongTest, TextFieldsAreReadWholeWhileAnotherThreadSetsThem)
{
    const std::shared_ptr<Song> song = Song::fromTrack(track);
    // The texts differ in both length and letter, so a mix of the two equals neither.
    const QString a(4000, u'가');
    const QString b(9000, u'나');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            song->setLyrics(i % 2 ? a : b);
        done = true;
    });
    // Torn reads are counted, not asserted in the loop: returning before join would destroy a
    // joinable thread, which terminates the process.
    int torn = 0;
    while (!done) {
        const std::optional<QString> seen = song->lyrics();
        // The fixture's lyrics are allowed as well, since the first reads can come before the
        // first set.
        if (seen != a && seen != b && seen != u"가사"_s)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(CurrentSongTest, HoldsOneSharedRecord)
{
    CurrentSong& manager = CurrentSong::instance();
    EXPECT_EQ(&manager, &CurrentSong::instance());
    // Kept so that it can be put back at the end; the holder outlives this test, and the checks
    // here need it to start with an empty record.
    const std::shared_ptr<Song> first = manager.song();
    ASSERT_TRUE(first) << "the holder starts with an empty record";
    EXPECT_EQ(first->trackId(), std::nullopt);

    auto next = std::make_shared<Song>();
    next->setName(u"다음"_s);
    manager.setSong(next);
    EXPECT_EQ(manager.song(), next);
    manager.setSong(nullptr);
    EXPECT_EQ(manager.song(), nullptr);
    EXPECT_EQ(next->name(), u"다음"_s) << "a reader's copy outlives the replacement";
    manager.setSong(first);
}

} // namespace
