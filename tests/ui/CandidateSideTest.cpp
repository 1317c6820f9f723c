// One side of the search panel without its widgets or a player: which look it shows, how
// arrivals grow and re-rank the entries, when the preview follows the best candidate, and its
// search's reports, over fake providers.

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/CurrentSong.h"
#include "core/Song.h"
#include "search/FakeProviders.h"
#include "support/FakeTrack.h"
#include "ui/CandidateSide.h"

using namespace Qt::StringLiterals;

namespace {

Candidate candidate(const QString& name, int accuracy)
{
    Candidate c;
    c.name = name;
    c.source = name;
    c.accuracy = accuracy;
    return c;
}

QStringList names(const QList<Candidate>& items)
{
    QStringList list;
    for (const Candidate& c : items)
        list.append(c.name.value_or(QString()));
    return list;
}

class CandidateSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentSong::instance().setSong(song);
        QObject::connect(&side, &CandidateSide::previewChanged,
                         [this](const Candidate& c, bool) { previews.append(c.name.value_or(QString())); });
    }
    void TearDown() override { CurrentSong::instance().setSong(nullptr); }

    std::shared_ptr<Song> song =
        Song::fromTrack(FakeTrack::fixed(u"t1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
    CandidateSide side{CandidateSide::Kind::Lyrics};
    QSignalSpy presented{&side, &CandidateSide::presented};
    QSignalSpy entries{&side, &CandidateSide::entriesChanged};
    // The names of the candidates the preview moved to.
    QStringList previews;
};

TEST_F(CandidateSideTest, ArrivalsGrowTheEntriesAndThePreviewFollowsTheBestUntilAPick)
{
    side.present(song, false, {});
    ASSERT_EQ(presented.count(), 1);
    EXPECT_FALSE(side.candidates());

    // The first arrival shows the candidates look.
    side.arrive(song, {candidate(u"b"_s, 80)}, false);
    EXPECT_EQ(presented.count(), 2);
    EXPECT_TRUE(side.candidates());
    EXPECT_EQ(side.currentIndex(), 0);

    // A better one arrives: the entries re-rank and the preview moves to it.
    side.arrive(song, {candidate(u"a"_s, 90), candidate(u"b"_s, 80)}, false);
    EXPECT_EQ(presented.count(), 2);
    EXPECT_EQ(entries.count(), 1);
    EXPECT_EQ(previews, QStringList{u"a"_s});
    EXPECT_EQ(side.currentIndex(), 0);

    // A pick stays put: the picked entry keeps its place in the preview as others arrive.
    EXPECT_TRUE(side.pick(1));
    EXPECT_TRUE(side.picked());
    EXPECT_EQ(previews.count(), 2);
    side.arrive(song, {candidate(u"c"_s, 95), candidate(u"a"_s, 90), candidate(u"b"_s, 80)}, true);
    EXPECT_EQ(previews.count(), 2);
    EXPECT_EQ(side.currentIndex(), 2);
    EXPECT_EQ(names(side.items()), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
}

TEST_F(CandidateSideTest, WhatArrivesForAnotherSongOrNamesNoEntryChangesNothing)
{
    side.present(song, false, {});
    const auto other = Song::fromTrack(FakeTrack::fixed(u"t2"_s, u"Other"_s, u"None"_s, u"Nobody"_s));
    side.arrive(other, {candidate(u"x"_s, 90)}, true);
    EXPECT_FALSE(side.candidates());
    EXPECT_EQ(presented.count(), 1);

    side.arrive(song, {candidate(u"a"_s, 90)}, false);
    EXPECT_FALSE(side.pick(1));
    EXPECT_FALSE(side.pick(-1));
    CurrentSong::instance().setSong(other);
    EXPECT_FALSE(side.pick(0));
    EXPECT_FALSE(side.picked());
}

TEST_F(CandidateSideTest, NothingFoundEndsInTheStoredLookOnce)
{
    side.present(song, true, {});
    side.arrive(song, {}, false);
    EXPECT_TRUE(side.candidates());
    side.arrive(song, {}, true);
    EXPECT_FALSE(side.candidates());
    EXPECT_EQ(presented.count(), 2);
    // Already in the stored look: another empty end shows nothing anew.
    side.arrive(song, {}, true);
    EXPECT_EQ(presented.count(), 2);
}

TEST_F(CandidateSideTest, ItsSearchReportsUntilItEndsAndNothingOnceGivenUp)
{
    QSignalSpy searching(&side, &CandidateSide::searchingChanged);
    const auto probe = std::make_shared<Probe>();
    side.search(
        song,
        fakes({{u"quick"_s, 0, Behaviour::GivesCandidate, 80}, {u"later"_s, 200, Behaviour::GivesCandidate, 90}},
              probe));
    EXPECT_TRUE(side.searching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !side.searching(); }, 20000));
    EXPECT_EQ(names(side.items()), (QStringList{u"later"_s, u"quick"_s}));
    EXPECT_EQ(names(song->lyricsCandidates()->items()), (QStringList{u"later"_s, u"quick"_s}));
    EXPECT_EQ(searching.count(), 2);
    EXPECT_EQ(side.searchesRunning(), 0);

    // A search given up on runs to its end, but its candidates no longer show.
    const auto fresh = Song::fromTrack(FakeTrack::fixed(u"t3"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
    CurrentSong::instance().setSong(fresh);
    side.present(fresh, false, {});
    const auto held = std::make_shared<Probe>();
    side.search(fresh, fakes({{u"held"_s, 0, Behaviour::GivesCandidate, 80, 0, true}}, held));
    held->waitForRunning(1);
    side.abandon();
    EXPECT_FALSE(side.searching());
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return side.searchesRunning() == 0; }, 20000));
    QTest::qWait(50);
    EXPECT_FALSE(side.candidates());
    EXPECT_EQ(fresh->lyricsCandidates()->count(), 1);
}

// The pop-up's entries: the title of the side's kind, the source and the accuracy, whatever the
// candidate lacks said so.
TEST(CandidateSideEntryTest, AnEntryNamesTheCandidateItsSourceAndItsAccuracy)
{
    const auto make = [](std::optional<QString> name, std::optional<QString> artist, std::optional<QString> album,
                         std::optional<QString> source, std::optional<int> accuracy) {
        Candidate c;
        c.name = std::move(name);
        c.artist = std::move(artist);
        c.album = std::move(album);
        c.source = std::move(source);
        c.accuracy = accuracy;
        return c;
    };
    struct Case {
        const char* name;
        CandidateSide::Kind kind;
        Candidate candidate;
        QString entry;
    };
    const QList<Case> cases{
        {"lyrics: song and artist", CandidateSide::Kind::Lyrics,
         make(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, u"Alsong"_s, 91),
         u"Afterglow - The Marlows  (Alsong, 91)"_s},
        {"artwork: the album", CandidateSide::Kind::Artwork,
         make(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, u"Bugs"_s, 73), u"Hush!  (Bugs, 73)"_s},
        {"nothing known", CandidateSide::Kind::Lyrics, make({}, {}, {}, {}, {}),
         u"알 수 없음 - 알 수 없음  (알 수 없음, 0)"_s},
        {"empty values count as unknown", CandidateSide::Kind::Artwork, make(u""_s, u""_s, u""_s, u""_s, 0),
         u"알 수 없음  (알 수 없음, 0)"_s},
        {"an artwork entry ignores the song", CandidateSide::Kind::Artwork,
         make(u"Afterglow"_s, u"The Marlows"_s, std::nullopt, u"ManiaDB"_s, 40), u"알 수 없음  (ManiaDB, 40)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CandidateSide side(c.kind);
        EXPECT_EQ(side.entryText(c.candidate), c.entry);
    }
    EXPECT_EQ(CandidateSide(CandidateSide::Kind::Lyrics).name(), u"lyrics"_s);
    EXPECT_EQ(CandidateSide(CandidateSide::Kind::Artwork).name(), u"album"_s);
}

} // namespace
