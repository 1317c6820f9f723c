#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/YVSong.h"
#include "platform/WorkQueue.h"
#include "search/YVParallelSearch.h"

using namespace Qt::StringLiterals;

namespace {

// What the fake providers of one search saw: how many ran at once and in which order.
class Probe {
public:
    void enter(const QString& name)
    {
        std::lock_guard lock(mutex_);
        ++running_;
        maxRunning_ = std::max(maxRunning_, running_);
        started_.append(name);
        changed_.notify_all();
    }
    void leave()
    {
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }
    // Holds a provider until `count` providers run at once, or gives up after a long while.
    void waitForRunning(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return running_ >= count; });
    }
    // Holds a provider until the test lets every held provider go.
    void waitForRelease()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int maxRunning() const
    {
        std::lock_guard lock(mutex_);
        return maxRunning_;
    }
    int running() const
    {
        std::lock_guard lock(mutex_);
        return running_;
    }
    QStringList started() const
    {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    int maxRunning_ = 0;
    bool released_ = false;
    QStringList started_;
};

struct Behaviour {
    enum Outcome { Candidate, Nothing, EmptyRecord, Throws };
    QString name;
    int delayMs = 0;
    Outcome outcome = Candidate;
    int accuracy = 0;
    // Waits until this many providers run at once (shows the limit is reached, not just kept).
    int holdUntilRunning = 0;
    bool holdUntilReleased = false;
};

class FakeProvider : public YVParser {
public:
    FakeProvider(const std::shared_ptr<YVSong>& song, Behaviour behaviour, std::shared_ptr<Probe> probe)
        : YVParser(song), behaviour_(std::move(behaviour)), probe_(std::move(probe))
    {
    }

    std::optional<YVResult> parse() override
    {
        probe_->enter(behaviour_.name);
        if (behaviour_.holdUntilRunning > 0)
            probe_->waitForRunning(behaviour_.holdUntilRunning);
        if (behaviour_.holdUntilReleased)
            probe_->waitForRelease();
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.delayMs));
        probe_->leave();
        switch (behaviour_.outcome) {
        case Behaviour::Nothing:
            return std::nullopt;
        case Behaviour::EmptyRecord:
            return YVResult{};
        case Behaviour::Throws:
            throw std::runtime_error("provider fault");
        case Behaviour::Candidate:
            break;
        }
        YVResult result;
        result.name = behaviour_.name;
        // The song's fields reach the provider.
        result.artist = artist();
        result.accuracy = behaviour_.accuracy;
        return result;
    }

private:
    Behaviour behaviour_;
    std::shared_ptr<Probe> probe_;
};

QList<YVProviderFactory> fakes(const QList<Behaviour>& behaviours, const std::shared_ptr<Probe>& probe)
{
    QList<YVProviderFactory> factories;
    for (const Behaviour& behaviour : behaviours) {
        factories.append([behaviour, probe](const std::shared_ptr<YVSong>& song) {
            return std::make_unique<FakeProvider>(song, behaviour, probe);
        });
    }
    return factories;
}

std::shared_ptr<YVSong> makeSong()
{
    auto song = std::make_shared<YVSong>();
    song->setName(u"Afterglow"_s);
    song->setArtist(u"The Marlows"_s);
    return song;
}

QStringList namesOf(const YVResultList& list)
{
    QStringList names;
    for (const YVResult& record : list.items())
        names.append(record.name.value_or(QString()));
    return names;
}

// Seven providers for five slots: candidates, failures, an empty record, a fault.
QList<Behaviour> sevenProviders()
{
    return {
        {u"slow85"_s, 300, Behaviour::Candidate, 85, 5},
        {u"nothing"_s, 100, Behaviour::Nothing, 0, 5},
        {u"synced"_s, 200, Behaviour::Candidate, 1000, 5},
        {u"empty"_s, 50, Behaviour::EmptyRecord, 0, 5},
        {u"fault"_s, 10, Behaviour::Throws, 0, 5},
        {u"late70"_s, 150, Behaviour::Candidate, 70, 0},
        {u"last90"_s, 0, Behaviour::Candidate, 90, 0},
    };
}

TEST(ParallelSearch, KeepsTheCandidatesBestFirstWithFiveProvidersAtMost)
{
    const auto probe = std::make_shared<Probe>();
    const std::shared_ptr<YVSong> song = makeSong();
    const auto list = std::make_shared<YVResultList>();

    EXPECT_TRUE(YVParallelSearch::search(song, list, fakes(sevenProviders(), probe)));

    EXPECT_EQ(namesOf(*list), (QStringList{u"synced"_s, u"last90"_s, u"slow85"_s, u"late70"_s}));
    for (const YVResult& record : list->items())
        EXPECT_EQ(record.artist, u"The Marlows"_s);
    EXPECT_EQ(probe->maxRunning(), YVParallelSearch::maxConcurrent);
    // Every provider ran, and the last two only after one of the first five had ended.
    const QStringList started = probe->started();
    ASSERT_EQ(started.size(), 7);
    QStringList firstFive = started.mid(0, 5);
    firstFive.sort();
    EXPECT_EQ(firstFive, (QStringList{u"empty"_s, u"fault"_s, u"nothing"_s, u"slow85"_s, u"synced"_s}));
    EXPECT_EQ(probe->running(), 0);
}

TEST(ParallelSearch, ASecondSearchReturnsTheKeptCandidatesWithoutAskingAgain)
{
    const std::shared_ptr<YVSong> song = makeSong();
    const auto list = std::make_shared<YVResultList>();
    const auto first = std::make_shared<Probe>();
    ASSERT_TRUE(YVParallelSearch::search(song, list, fakes({{u"a"_s, 0, Behaviour::Candidate, 75}}, first)));

    const auto second = std::make_shared<Probe>();
    EXPECT_TRUE(YVParallelSearch::search(song, list, fakes({{u"b"_s, 0, Behaviour::Candidate, 1000}}, second)));
    EXPECT_TRUE(second->started().isEmpty());
    EXPECT_EQ(namesOf(*list), QStringList{u"a"_s});
}

TEST(ParallelSearch, NothingFoundReportsFalseAndTheNextSearchAsksEveryoneAgain)
{
    const std::shared_ptr<YVSong> song = makeSong();
    const auto list = std::make_shared<YVResultList>();
    const QList<Behaviour> failing = {
        {u"nothing"_s, 20, Behaviour::Nothing, 0}, {u"empty"_s, 0, Behaviour::EmptyRecord, 0},
        {u"fault"_s, 0, Behaviour::Throws, 0},
    };
    const auto first = std::make_shared<Probe>();
    EXPECT_FALSE(YVParallelSearch::search(song, list, fakes(failing, first)));
    EXPECT_TRUE(list->isEmpty());
    const auto second = std::make_shared<Probe>();
    EXPECT_FALSE(YVParallelSearch::search(song, list, fakes(failing, second)));
    EXPECT_EQ(second->started().size(), 3);
    EXPECT_FALSE(YVParallelSearch::search(song, list, {}));
}

TEST(ParallelSearch, ARecordWithoutListsRunsEveryProviderAndKeepsNothing)
{
    const auto probe = std::make_shared<Probe>();
    EXPECT_FALSE(YVParallelSearch::search(makeSong(), nullptr, fakes(sevenProviders(), probe)));
    EXPECT_EQ(probe->started().size(), 7);

    // The record's own searches, for a record made with the plain constructor.
    YVSong plain;
    EXPECT_FALSE(plain.searchLyricsWithQueue());
    EXPECT_FALSE(plain.searchAlbumWithQueue());
    EXPECT_FALSE(plain.parsedLyricsDictsArray());
}

TEST(ParallelSearch, ARecordNotOwnedBySharedPointerLendsACopyOfItsFields)
{
    YVSong onStack;
    onStack.setName(u"Afterglow"_s);
    onStack.setArtist(u"Nora Vale"_s);
    const std::shared_ptr<YVSong> lent = YVParallelSearch::sharedSong(onStack);
    ASSERT_TRUE(lent);
    EXPECT_NE(lent.get(), &onStack);
    EXPECT_EQ(lent->name(), u"Afterglow"_s);
    EXPECT_EQ(lent->artist(), u"Nora Vale"_s);

    const std::shared_ptr<YVSong> owned = makeSong();
    EXPECT_EQ(YVParallelSearch::sharedSong(*owned), owned);

    const auto probe = std::make_shared<Probe>();
    const auto list = std::make_shared<YVResultList>();
    EXPECT_TRUE(YVParallelSearch::search(lent, list, fakes({{u"a"_s, 0, Behaviour::Candidate, 80}}, probe)));
    EXPECT_EQ(list->items().value(0).artist, u"Nora Vale"_s);
}

// The search gives up when its worker's cancel flag is set (here by destroying the panel's queue
// while the search waits): it drops the providers that have not started and returns at once,
// while the running ones finish later on the song they hold.
TEST(ParallelSearch, GivesUpWhenItsWorkersCancelFlagIsSet)
{
    const auto probe = std::make_shared<Probe>();
    const auto list = std::make_shared<YVResultList>();
    std::weak_ptr<YVSong> watched;
    std::atomic<int> outcome{-1};
    QList<Behaviour> held;
    for (int i = 0; i < 8; ++i)
        held.append({u"p%1"_s.arg(i), 0, Behaviour::Candidate, 80, 0, true});
    {
        auto panel = std::make_unique<WorkQueue>(1);
        std::shared_ptr<YVSong> song = makeSong();
        watched = song;
        panel->addOperation([&outcome, song, list, factories = fakes(held, probe)]() mutable {
            outcome = YVParallelSearch::search(song, list, factories) ? 1 : 0;
            song.reset();
        });
        song.reset();
        probe->waitForRunning(YVParallelSearch::maxConcurrent);
        ASSERT_EQ(probe->running(), YVParallelSearch::maxConcurrent);
        panel.reset();
    }
    QElapsedTimer timer;
    timer.start();
    while (outcome == -1 && timer.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(probe->running(), YVParallelSearch::maxConcurrent);
    EXPECT_FALSE(watched.expired());

    probe->release();
    while (!watched.expired() && timer.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(probe->started().size(), YVParallelSearch::maxConcurrent);
    EXPECT_EQ(probe->running(), 0);
    EXPECT_EQ(list->count(), YVParallelSearch::maxConcurrent);
}

// Two searches of one record at once: the appends of many providers to one list stay whole.
TEST(ParallelSearch, ConcurrentProvidersAppendToOneListSafely)
{
    const std::shared_ptr<YVSong> song = makeSong();
    const auto list = std::make_shared<YVResultList>();
    QList<Behaviour> quick;
    for (int i = 0; i < 40; ++i)
        quick.append({u"q%1"_s.arg(i), 0, Behaviour::Candidate, i});
    const auto probe = std::make_shared<Probe>();
    std::thread other([&] { YVParallelSearch::search(song, list, fakes(quick, probe)); });
    YVParallelSearch::search(song, list, fakes(quick, probe));
    other.join();
    // The second search either ran all its providers or found the first one's candidates.
    const qsizetype count = list->count();
    EXPECT_TRUE(count == 40 || count == 80) << count;
    EXPECT_EQ(probe->started().size(), count);
    EXPECT_LE(probe->maxRunning(), 2 * YVParallelSearch::maxConcurrent);
}

} // namespace
