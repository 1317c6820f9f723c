/*
 * Drives CandidateSaver with a fake track whose state the tests own and can change at will. A save
 * goes from the saver through a song to the track and ends in a callback with true or false; the
 * tests wait for that callback and then compare the writes the track noted with what the song
 * reads. The song keeps what it last read, so a stale value shows that no refresh took place. The
 * last test checks that saves share one queue and keep their order.
 */
#include <QBuffer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "core/CandidateSaver.h"
#include "core/Song.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

// Encodes in memory, so a test has real file bytes to pass along with or instead of the picture.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds one song over a fake track and one saver, which stays the same through all cases of a
// table while the song and its state are renewed.
class CandidateSaverTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new track and its song: the cases of a table do not share one.
    void fresh()
    {
        // A new state also starts with an empty list of writes, so each case compares only its
        // own.
        state = std::make_shared<FakeTrackState>();
        state->lyrics = u"옛 가사"_s;
        state->artworks = {ArtworkData{filled(4, Qt::red), std::nullopt}};
        song = Song::fromTrack(std::make_shared<FakeTrack>(state));
        ASSERT_TRUE(song);
    }

    // Runs the saves given and waits for their ends, in the order they arrived.
    QList<bool> ends(const QList<std::function<void(CandidateSaver::Ended)>>& saves)
    {
        // The callbacks share ownership of the list, so one that arrives after the wait has given
        // up still finds it alive.
        auto ended = std::make_shared<QList<bool>>();
        for (const auto& save : saves)
            save([ended](bool ok) { ended->append(ok); });
        // Waiting this way keeps the event loop running, which a plain sleep would not do.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended->size() == saves.size(); }));
        return *ended;
    }

    std::shared_ptr<FakeTrackState> state = std::make_shared<FakeTrackState>();
    std::shared_ptr<Song> song;
    CandidateSaver saver;
};

// Each case makes one kind of save and then checks the other kind too: saving lyrics must leave
// the red cover, saving a cover the old lyrics.
TEST_F(CandidateSaverTest, ASaveReachesTheTrackAndTheSongReadsItBack)
{
    const QImage blue = filled(2, Qt::blue);
    const QByteArray fetched = pngOf(blue);
    struct Case {
        const char* name;
        std::function<void(CandidateSaver&, const std::shared_ptr<Song>&, CandidateSaver::Ended)> save;
        // What changes on the track, and what the song reads afterwards.
        QStringList writes;
        std::optional<QString> lyrics;
        QColor artwork;
        // No value means that the track was given the picture alone.
        std::optional<QByteArray> storedBytes;
    };
    // The saves are generic lambdas with the parameters saver, song and callback, so that one loop
    // can run them all.
    const QList<Case> cases{
        {"lyrics",
         [](auto& s, auto& g, auto e) { s.saveLyrics(g, u"새 가사"_s, e); },
         {u"lyrics:새 가사"_s},
         u"새 가사"_s,
         Qt::red,
         std::nullopt},
        {"empty lyrics",
         [](auto& s, auto& g, auto e) { s.saveLyrics(g, u""_s, e); },
         {u"lyrics:"_s},
         u""_s,
         Qt::red,
         std::nullopt},
        // A candidate's cover is stored as the bytes it was fetched as, in the first place.
        {"cover with its bytes",
         [&](auto& s, auto& g, auto e) {
             s.saveArtwork(g, ArtworkData{blue, fetched}, e);
         },
         {u"artwork:0"_s},
         u"옛 가사"_s,
         Qt::blue,
         fetched},
        {"cover without bytes",
         [&](auto& s, auto& g, auto e) {
             s.saveArtwork(g, ArtworkData{blue, {}}, e);
         },
         {u"artwork:0"_s},
         u"옛 가사"_s,
         Qt::blue,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(ends({[&](auto e) { c.save(saver, song, e); }}), QList<bool>{true});
        EXPECT_EQ(state->writes, c.writes);
        EXPECT_EQ(song->lyrics(), c.lyrics) << "the song reads its track again after the save";
        // Stops the test if there is no picture, because the next line dereferences it.
        ASSERT_TRUE(song->artwork());
        EXPECT_EQ(song->artwork()->pixelColor(0, 0), c.artwork);
        ASSERT_EQ(state->artworks.size(), 1) << "the first picture is replaced";
        EXPECT_EQ(state->artworks.first().data, c.storedBytes);
    }
}

// Three groups of failures: nothing usable to save, a player that has moved on to another track,
// and a player that refuses the write.
TEST_F(CandidateSaverTest, AFailedSaveReportsFalseAndTheSongKeepsWhatItRead)
{
    struct Case {
        const char* name;
        std::function<void(FakeTrackState&)> prepare;
        std::function<void(CandidateSaver&, const std::shared_ptr<Song>&, CandidateSaver::Ended)> save;
    };
    // These two saves are valid in themselves, so in the cases that use them the failure comes
    // from the prepared state alone.
    const auto lyrics = [](auto& s, auto& g, auto e) { s.saveLyrics(g, u"새 가사"_s, e); };
    const auto cover = [](auto& s, auto& g, auto e) { s.saveArtwork(g, ArtworkData{filled(2, Qt::blue), {}}, e); };
    const QList<Case> cases{
        {"no text", {}, [](auto& s, auto& g, auto e) { s.saveLyrics(g, std::nullopt, e); }},
        {"no song for the lyrics", {}, [](auto& s, auto&, auto e) { s.saveLyrics(nullptr, u"x"_s, e); }},
        {"no song for the cover",
         {},
         [](auto& s, auto&, auto e) {
             s.saveArtwork(nullptr, {filled(2, Qt::blue), {}}, e);
         }},
        // The panel shows a cover only as a picture: bytes alone are not one.
        {"bytes without a picture",
         {},
         [](auto& s, auto& g, auto e) {
             s.saveArtwork(g, ArtworkData{std::nullopt, pngOf(filled(2, Qt::blue))}, e);
         }},
        {"the player moved to another track (lyrics)", [](auto& t) { t.persistentID = u"track-2"_s; }, lyrics},
        {"the player moved to another track (cover)", [](auto& t) { t.persistentID = u"track-2"_s; }, cover},
        {"the player refuses the lyrics", [](auto& t) { t.failing = {u"setLyrics"_s}; }, lyrics},
        {"the player refuses the cover", [](auto& t) { t.failing = {u"setArtworkData"_s}; }, cover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Most of the first cases need no preparation, and calling an empty std::function would
        // throw. It runs after fresh(), so the song was still made from the unprepared track.
        if (c.prepare)
            c.prepare(*state);
        // What the track holds changes behind the song's back: a refresh would read it.
        state->lyrics = u"바뀐 가사"_s;
        // The callback must arrive for a failed save as well, even with no song; without it the
        // wait would run out.
        EXPECT_EQ(ends({[&](auto e) { c.save(saver, song, e); }}), QList<bool>{false});
        EXPECT_TRUE(state->writes.isEmpty());
        EXPECT_EQ(song->lyrics(), u"옛 가사"_s) << "no refresh after a failed save";
    }
}

// Queues three saves and one foreign write without waiting in between, then checks their order and
// that no two touched the track together.
TEST_F(CandidateSaverTest, SavesRunOneAfterAnotherInTheOrderAsked)
{
    // Each operation on the track notes how many run at once; a second writer would be seen.
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    // The track asks this function for its state, so the counter sees each access. The short sleep
    // lengthens the access, giving a second one the time to overlap.
    auto live = std::make_shared<FakeTrack>([this, &inside, &most] {
        const int now = ++inside;
        most = std::max(most.load(), now);
        QThread::msleep(2);
        --inside;
        return state;
    });
    song = Song::fromTrack(live);
    ASSERT_TRUE(song);
    // A write of another owner waits in the same queue.
    auto ended = std::make_shared<QStringList>();
    saver.saveLyrics(song, u"하나"_s, [ended](bool ok) { ended->append(ok ? u"1"_s : u"-"_s); });
    // This write has no callback that adds to ended, so the wait below counts three ends, while
    // the list of writes has four entries.
    saver.writes().enqueue([this] { state->writes.append(u"other"_s); });
    saver.saveArtwork(song, {filled(2, Qt::blue), {}}, [ended](bool ok) { ended->append(ok ? u"2"_s : u"-"_s); });
    saver.saveLyrics(song, u"셋"_s, [ended](bool ok) { ended->append(ok ? u"3"_s : u"-"_s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended->size() == 3; }));
    EXPECT_EQ(*ended, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(state->writes, (QStringList{u"lyrics:하나"_s, u"other"_s, u"artwork:0"_s, u"lyrics:셋"_s}));
    EXPECT_EQ(most.load(), 1);
    // The last save wins, and the song has read it back by the time its callback ran.
    EXPECT_EQ(song->lyrics(), u"셋"_s);
}

} // namespace
