// The candidate search that the search panel and `yolvi-cli search` share, over fake providers:
// ranking, the limit of providers at once, the song's kept candidates, and the deadline.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

#include "core/Song.h"
#include "platform/Settings.h"
#include "providers/CandidateSearch.h"
#include "providers/lyrics/LrclibProvider.h"
#include "search/FakeProviders.h"
#include "search/SearchJob.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = CandidateSearch::Kind;

// Seven providers for five slots: candidates, failures, an empty record, a fault.
QList<Behaviour> sevenProviders()
{
    return {
        {u"slow85"_s, 300, Behaviour::GivesCandidate, 85, 5},
        {u"nothing"_s, 100, Behaviour::Nothing, 0, 5},
        {u"synced"_s, 200, Behaviour::GivesCandidate, 1000, 5},
        {u"empty"_s, 50, Behaviour::EmptyRecord, 0, 5},
        {u"fault"_s, 10, Behaviour::Throws, 0, 5},
        {u"late70"_s, 150, Behaviour::GivesCandidate, 70, 0},
        {u"last90"_s, 0, Behaviour::GivesCandidate, 90, 0},
    };
}

// A record of a track, with the candidate lists that searches keep their finds in.
std::shared_ptr<Song> songWithLists()
{
    return Song::fromTrack(FakeTrack::fixed(u"track-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
}

TEST(CandidateSearch, KeepsTheCandidatesBestFirstWithFiveProvidersAtMost)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<Song> song = songWithLists();

    const QList<Candidate> ranked = CandidateSearch::find(song, Kind::Lyrics, fakes(sevenProviders(), probe));

    const CandidateList& list = *song->lyricsCandidates();
    EXPECT_EQ(namesOf(list), (QStringList{u"synced"_s, u"last90"_s, u"slow85"_s, u"late70"_s}));
    EXPECT_EQ(ranked.size(), 4);
    EXPECT_EQ(ranked.value(0).name, u"synced"_s);
    EXPECT_TRUE(song->artworkCandidates()->isEmpty());
    for (const Candidate& record : list.items())
        EXPECT_EQ(record.artist, u"The Marlows"_s);
    EXPECT_EQ(probe->maxRunning(), SearchJob::maxConcurrent);
    // Every provider ran, and the last two only after one of the first five had ended.
    const QStringList started = probe->started();
    ASSERT_EQ(started.size(), 7);
    QStringList firstFive = started.mid(0, 5);
    firstFive.sort();
    EXPECT_EQ(firstFive, (QStringList{u"empty"_s, u"fault"_s, u"nothing"_s, u"slow85"_s, u"synced"_s}));
    EXPECT_EQ(probe->running(), 0);
}

TEST(CandidateSearch, EqualAccuraciesRankInTheOrderOfTheProviderList)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<Song> song = songWithLists();
    // The later a provider stands in the list, the sooner it finishes.
    EXPECT_FALSE(CandidateSearch::find(song, Kind::Artwork,
                                       fakes({{u"first"_s, 300, Behaviour::GivesCandidate, 80},
                                              {u"second"_s, 150, Behaviour::GivesCandidate, 80},
                                              {u"best"_s, 100, Behaviour::GivesCandidate, 90},
                                              {u"third"_s, 0, Behaviour::GivesCandidate, 80}},
                                             probe))
                     .isEmpty());
    EXPECT_EQ(namesOf(*song->artworkCandidates()), (QStringList{u"best"_s, u"first"_s, u"second"_s, u"third"_s}));
}

TEST(CandidateSearch, ASecondSearchReturnsTheKeptCandidatesWithoutAskingAgain)
{
    const std::shared_ptr<Song> song = songWithLists();
    const auto first = std::make_shared<Probe>();
    ASSERT_FALSE(CandidateSearch::find(song, Kind::Lyrics, fakes({{u"a"_s, 0, Behaviour::GivesCandidate, 75}}, first))
                     .isEmpty());

    const auto second = std::make_shared<Probe>();
    QList<Candidate> finished;
    CandidateSearch::Listener listener;
    listener.finished = [&](const QList<Candidate>& ranked) { finished = ranked; };
    const QList<Candidate> again = CandidateSearch::find(
        song, Kind::Lyrics, fakes({{u"b"_s, 0, Behaviour::GivesCandidate, 1000}}, second), listener);
    EXPECT_TRUE(second->started().isEmpty());
    EXPECT_EQ(namesOf(*song->lyricsCandidates()), QStringList{u"a"_s});
    EXPECT_EQ(again.size(), 1);
    EXPECT_EQ(finished.value(0).name, u"a"_s);
}

TEST(CandidateSearch, NothingFoundGivesNoneAndTheNextSearchAsksEveryoneAgain)
{
    const std::shared_ptr<Song> song = songWithLists();
    const QList<Behaviour> failing = {
        {u"nothing"_s, 20, Behaviour::Nothing, 0},
        {u"empty"_s, 0, Behaviour::EmptyRecord, 0},
        {u"fault"_s, 0, Behaviour::Throws, 0},
    };
    const auto first = std::make_shared<Probe>();
    EXPECT_TRUE(CandidateSearch::find(song, Kind::Lyrics, fakes(failing, first)).isEmpty());
    EXPECT_TRUE(song->lyricsCandidates()->isEmpty());
    const auto second = std::make_shared<Probe>();
    EXPECT_TRUE(CandidateSearch::find(song, Kind::Lyrics, fakes(failing, second)).isEmpty());
    EXPECT_EQ(second->started().size(), 3);
    EXPECT_TRUE(CandidateSearch::find(song, Kind::Lyrics, QList<ProviderFactory>{}).isEmpty());
}

TEST(CandidateSearch, ARecordWithoutListsRunsEveryProviderAndKeepsNothing)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<Song> plain = makeSong();
    const QList<Candidate> ranked = CandidateSearch::find(plain, Kind::Lyrics, fakes(sevenProviders(), probe));
    EXPECT_EQ(probe->started().size(), 7);
    EXPECT_EQ(ranked.size(), 4);
    EXPECT_FALSE(plain->lyricsCandidates());
}

// Runs the main thread's events until the condition holds or a long while has passed.
bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

// A search given up on (dropped) lets its running providers end on the song they hold, and their
// candidates still reach the song's list and its listener; a cancelled one reports nothing more.
TEST(CandidateSearch, ADroppedSearchRunsOnAndACancelledOneReportsNothingMore)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<Song> song = songWithLists();
    QList<Behaviour> held;
    for (int i = 0; i < 3; ++i)
        held.append({u"p%1"_s.arg(i), 0, Behaviour::GivesCandidate, 80, 0, true});
    const auto dropEnds = std::make_shared<std::atomic<int>>(0);
    const auto cancelEnds = std::make_shared<std::atomic<int>>(0);
    {
        CandidateSearch::Listener listener;
        listener.finished = [dropEnds](const QList<Candidate>&) { ++*dropEnds; };
        CandidateSearch dropped(song, Kind::Lyrics, fakes(held, probe), listener);
        dropped.start();
        probe->waitForRunning(3);
    }
    {
        CandidateSearch::Listener listener;
        listener.finished = [cancelEnds](const QList<Candidate>&) { ++*cancelEnds; };
        CandidateSearch cancelled(songWithLists(), Kind::Lyrics,
                                  fakes({{u"c"_s, 0, Behaviour::GivesCandidate, 90, 0, true}}, probe), listener);
        cancelled.start();
        probe->waitForRunning(4);
        cancelled.cancel();
        cancelled.waitForFinished();
        EXPECT_TRUE(cancelled.isFinished());
    }
    probe->release();
    EXPECT_TRUE(waitUntil([&] { return probe->running() == 0 && *dropEnds == 1; }));
    EXPECT_EQ(song->lyricsCandidates()->count(), 3);
    EXPECT_EQ(*cancelEnds, 0);
}

// Two searches of one record at once: the appends of many providers to one list stay whole.
TEST(CandidateSearch, ConcurrentProvidersAppendToOneListSafely)
{
    const std::shared_ptr<Song> song = songWithLists();
    QList<Behaviour> quick;
    for (int i = 0; i < 40; ++i)
        quick.append({u"q%1"_s.arg(i), 0, Behaviour::GivesCandidate, i});
    const auto probe = std::make_shared<Probe>();
    std::thread other([&] { CandidateSearch::find(song, Kind::Lyrics, fakes(quick, probe)); });
    CandidateSearch::find(song, Kind::Lyrics, fakes(quick, probe));
    other.join();
    // The second search either ran all its providers or found the first one's candidates.
    const qsizetype count = song->lyricsCandidates()->count();
    EXPECT_TRUE(count == 40 || count == 80) << count;
    EXPECT_EQ(probe->started().size(), count);
    EXPECT_LE(probe->maxRunning(), 2 * SearchJob::maxConcurrent);
}

// A site that never answers: the search ends at the deadline of services/deadlineMs with what
// the others gave, while the site still holds the request (its answer would come after two
// minutes, the request time-out is 20 s).
TEST(CandidateSearch, AHangingSiteEndsTheSearchAtTheDeadline)
{
    FakeHttpServer hanging;
    FakeHttpAnswer never;
    never.delayMs = 120000;
    hanging.on("GET", "/api/get", never);
    ScopedService lrclib{u"lrclib"_s, hanging.baseUrl()};
    Settings::setValue(u"services/deadlineMs"_s, 1500);
    const auto probe = std::make_shared<Probe>();
    QList<ProviderFactory> providers = fakes({{u"quick"_s, 0, Behaviour::GivesCandidate, 80}}, probe);
    providers.append(namedProvider<LrclibProvider>(u"LRCLIB"_s));
    QStringList failed;
    CandidateSearch::Listener listener;
    listener.failed = [&](const QString& provider, const QString&) { failed.append(provider); };

    QElapsedTimer clock;
    clock.start();
    const QList<Candidate> ranked = CandidateSearch::find(songWithLists(), Kind::Lyrics, providers, listener);
    const qint64 took = clock.elapsed();
    Settings::remove(u"services/deadlineMs"_s);

    EXPECT_EQ(ranked.size(), 1);
    EXPECT_EQ(failed, QStringList{u"LRCLIB"_s});
    // Not before the deadline, and well before the request time-out would have ended it.
    EXPECT_GE(took, 1400);
    EXPECT_LT(took, 15000);
    EXPECT_EQ(hanging.requests().size(), 1);
}

} // namespace
