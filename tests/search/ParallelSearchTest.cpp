/*
 * Runs ParallelSearch::search against fake providers and checks what it returns, what ends up in
 * the shared CandidateList and how many providers ran at once. Each test builds a Probe and rows
 * of Behaviour, turns them into factories with fakes(), and passes them to the search with a song
 * and a list. The providers report to the probe from their own threads, so the tests read
 * concurrency and start order from it and ranking from the list. Because the list outlives a
 * search, a repeated search on it shows whether earlier candidates are reused.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "FakeProviders.h"
#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "search/ParallelSearch.h"

using namespace Qt::StringLiterals;

namespace {

// Seven providers for five slots: candidates, failures, an empty record, a fault.
QList<Behaviour> sevenProviders()
{
    // Columns are name, delay in milliseconds, outcome, accuracy and holdUntilRunning. The 5 keeps
    // each of the first five rows waiting until five run together, so none can end early and free
    // a slot. The last two rows have 0 and never wait.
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

TEST(ParallelSearch, KeepsTheCandidatesBestFirstWithFiveProvidersAtMost)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<Song> song = makeSong();
    const auto list = std::make_shared<CandidateList>();

    EXPECT_TRUE(ParallelSearch::search(song, list, fakes(sevenProviders(), probe)));

    // Accuracy decides, not finish order: 1000, 90, 85, 70. The "nothing", "empty" and "fault"
    // rows leave no entry.
    EXPECT_EQ(namesOf(*list), (QStringList{u"synced"_s, u"last90"_s, u"slow85"_s, u"late70"_s}));
    for (const Candidate& record : list->items())
        EXPECT_EQ(record.artist, u"The Marlows"_s);
    // Equality, not an upper bound: the held rows make the search fill every slot.
    EXPECT_EQ(probe->maxRunning(), ParallelSearch::maxConcurrent);
    // Every provider ran, and the last two only after one of the first five had ended.
    const QStringList started = probe->started();
    ASSERT_EQ(started.size(), 7);
    // Sorted because the first five start on separate threads and may reach the probe in any
    // order.
    QStringList firstFive = started.mid(0, 5);
    firstFive.sort();
    EXPECT_EQ(firstFive, (QStringList{u"empty"_s, u"fault"_s, u"nothing"_s, u"slow85"_s, u"synced"_s}));
    EXPECT_EQ(probe->running(), 0);
}

TEST(ParallelSearch, EqualAccuraciesRankInTheOrderOfTheProviderList)
{
    const auto probe = std::make_shared<Probe>();
    const auto list = std::make_shared<CandidateList>();
    // The later a provider stands in the list, the sooner it finishes.
    EXPECT_TRUE(ParallelSearch::search(makeSong(), list,
                                         fakes({ { u"first"_s, 300, Behaviour::GivesCandidate, 80 },
                                                 { u"second"_s, 150, Behaviour::GivesCandidate, 80 },
                                                 { u"best"_s, 100, Behaviour::GivesCandidate, 90 },
                                                 { u"third"_s, 0, Behaviour::GivesCandidate, 80 } },
                                               probe)));
    // The three rows with accuracy 80 finish as third, second, first, yet rank in list order
    // behind the 90.
    EXPECT_EQ(namesOf(*list), (QStringList { u"best"_s, u"first"_s, u"second"_s, u"third"_s }));
}

TEST(ParallelSearch, ASecondSearchReturnsTheKeptCandidatesWithoutAskingAgain)
{
    const std::shared_ptr<Song> song = makeSong();
    const auto list = std::make_shared<CandidateList>();
    const auto first = std::make_shared<Probe>();
    ASSERT_TRUE(ParallelSearch::search(song, list, fakes({{u"a"_s, 0, Behaviour::GivesCandidate, 75}}, first)));

    // A separate probe, so that an empty start list can only mean the second search asked nobody.
    // Had "b" run, its 1000 would also have ranked ahead of "a".
    const auto second = std::make_shared<Probe>();
    EXPECT_TRUE(ParallelSearch::search(song, list, fakes({{u"b"_s, 0, Behaviour::GivesCandidate, 1000}}, second)));
    EXPECT_TRUE(second->started().isEmpty());
    EXPECT_EQ(namesOf(*list), QStringList{u"a"_s});
}

TEST(ParallelSearch, NothingFoundReportsFalseAndTheNextSearchAsksEveryoneAgain)
{
    const std::shared_ptr<Song> song = makeSong();
    const auto list = std::make_shared<CandidateList>();
    const QList<Behaviour> failing = {
        {u"nothing"_s, 20, Behaviour::Nothing, 0}, {u"empty"_s, 0, Behaviour::EmptyRecord, 0},
        {u"fault"_s, 0, Behaviour::Throws, 0},
    };
    const auto first = std::make_shared<Probe>();
    EXPECT_FALSE(ParallelSearch::search(song, list, fakes(failing, first)));
    EXPECT_TRUE(list->isEmpty());
    const auto second = std::make_shared<Probe>();
    EXPECT_FALSE(ParallelSearch::search(song, list, fakes(failing, second)));
    // An empty list does not count as an earlier result, so all three providers start again.
    EXPECT_EQ(second->started().size(), 3);
    EXPECT_FALSE(ParallelSearch::search(song, list, {}));
}

TEST(ParallelSearch, ARecordWithoutListsRunsEveryProviderAndKeepsNothing)
{
    const auto probe = std::make_shared<Probe>();
    // With no list to fill, the search still runs all seven providers but returns false, although
    // four of them give candidates.
    EXPECT_FALSE(ParallelSearch::search(makeSong(), nullptr, fakes(sevenProviders(), probe)));
    EXPECT_EQ(probe->started().size(), 7);

    // The record's own searches, for a record made with the plain constructor.
    Song plain;
    EXPECT_FALSE(plain.searchLyricsWithQueue());
    EXPECT_FALSE(plain.searchAlbumWithQueue());
    EXPECT_FALSE(plain.lyricsCandidates());
}

TEST(ParallelSearch, ARecordNotOwnedBySharedPointerLendsACopyOfItsFields)
{
    Song onStack;
    onStack.setName(u"Afterglow"_s);
    onStack.setArtist(u"Nora Vale"_s);
    const std::shared_ptr<Song> lent = ParallelSearch::sharedSong(onStack);
    ASSERT_TRUE(lent);
    EXPECT_NE(lent.get(), &onStack);
    EXPECT_EQ(lent->name(), u"Afterglow"_s);
    EXPECT_EQ(lent->artist(), u"Nora Vale"_s);

    const std::shared_ptr<Song> owned = makeSong();
    // A song already held by a shared_ptr comes back as the same object, not as a copy.
    EXPECT_EQ(ParallelSearch::sharedSong(*owned), owned);

    const auto probe = std::make_shared<Probe>();
    const auto list = std::make_shared<CandidateList>();
    EXPECT_TRUE(ParallelSearch::search(lent, list, fakes({{u"a"_s, 0, Behaviour::GivesCandidate, 80}}, probe)));
    EXPECT_EQ(list->items().value(0).artist, u"Nora Vale"_s);
}

// The search gives up when its worker's cancel flag is set (here by destroying the panel's queue
// while the search waits): it drops the providers that have not started and returns at once,
// while the running ones finish later on the song they hold.
TEST(ParallelSearch, GivesUpWhenItsWorkersCancelFlagIsSet)
{
    const auto probe = std::make_shared<Probe>();
    const auto list = std::make_shared<CandidateList>();
    // Observes the song without keeping it alive, so it expires once the last real owner lets go.
    std::weak_ptr<Song> watched;
    // -1 means the search has not returned yet; 0 and 1 are its false and true.
    std::atomic<int> outcome{-1};
    QList<Behaviour> held;
    // Eight rows for five slots: five start and stay held, three are still waiting when the cancel
    // comes.
    for (int i = 0; i < 8; ++i)
        held.append({u"p%1"_s.arg(i), 0, Behaviour::GivesCandidate, 80, 0, true});
    {
        auto panel = std::make_unique<WorkQueue>(1);
        std::shared_ptr<Song> song = makeSong();
        watched = song;
        panel->enqueue([&outcome, song, list, factories = fakes(held, probe)]() mutable {
            outcome = ParallelSearch::search(song, list, factories) ? 1 : 0;
            // Drops the task's own reference, as line by line the test gives up every owner except
            // the providers.
            song.reset();
        });
        song.reset();
        // The queue may go only once all slots are taken; an earlier cancel could leave fewer than
        // five providers started.
        probe->waitForRunning(ParallelSearch::maxConcurrent);
        ASSERT_EQ(probe->running(), ParallelSearch::maxConcurrent);
        panel.reset();
    }
    QElapsedTimer timer;
    timer.start();
    // The 30 seconds stay below the 60 after which a held provider gives up by itself, so the
    // running count checked next is still five.
    while (outcome == -1 && timer.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(probe->running(), ParallelSearch::maxConcurrent);
    EXPECT_FALSE(watched.expired());

    probe->release();
    while (!watched.expired() && timer.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(probe->started().size(), ParallelSearch::maxConcurrent);
    EXPECT_EQ(probe->running(), 0);
    // The five released providers still add their candidates, although the search has already
    // returned false.
    EXPECT_EQ(list->count(), ParallelSearch::maxConcurrent);
}

// Two searches of one record at once: the appends of many providers to one list stay whole.
TEST(ParallelSearch, ConcurrentProvidersAppendToOneListSafely)
{
    const std::shared_ptr<Song> song = makeSong();
    const auto list = std::make_shared<CandidateList>();
    QList<Behaviour> quick;
    for (int i = 0; i < 40; ++i)
        quick.append({u"q%1"_s.arg(i), 0, Behaviour::GivesCandidate, i});
    // Both searches share this probe, so its counts cover the two together.
    const auto probe = std::make_shared<Probe>();
    std::thread other([&] { ParallelSearch::search(song, list, fakes(quick, probe)); });
    ParallelSearch::search(song, list, fakes(quick, probe));
    other.join();
    // The second search either ran all its providers or found the first one's candidates.
    const qsizetype count = list->count();
    EXPECT_TRUE(count == 40 || count == 80) << count;
    // Each started provider gives exactly one candidate, so a lost or doubled append would make
    // the two numbers differ.
    EXPECT_EQ(probe->started().size(), count);
    // The limit holds per search, so two at once may reach twice that number.
    EXPECT_LE(probe->maxRunning(), 2 * ParallelSearch::maxConcurrent);
}

} // namespace
