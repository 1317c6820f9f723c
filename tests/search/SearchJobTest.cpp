#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <mutex>

#include "FakeProviders.h"
#include "platform/SystemLog.h"
#include "search/SearchJob.h"
#include "support/ScopedLanguage.h"

using namespace Qt::StringLiterals;

namespace {

// Everything a job reported, in order, as "found NAME [ranked names]", "failed NAME: reason"
// and "finished [ranked names]".
class Reports {
public:
    SearchJob::Listener listener()
    {
        SearchJob::Listener l;
        l.found = [this](const Candidate& candidate, int order, const QList<Candidate>& ranked) {
            add(u"found %1 #%2 [%3]"_s.arg(candidate.name.value_or(QString())).arg(order).arg(names(ranked)));
        };
        l.failed = [this](const QString& provider, const QString& reason) {
            add(u"failed %1: %2"_s.arg(provider, reason));
        };
        l.finished = [this](const QList<Candidate>& ranked) { add(u"finished [%1]"_s.arg(names(ranked))); };
        return l;
    }
    QStringList all() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static QString names(const QList<Candidate>& ranked)
    {
        QStringList list;
        for (const Candidate& record : ranked)
            list.append(record.name.value_or(QString()));
        return list.join(u' ');
    }
    void add(const QString& line)
    {
        std::lock_guard lock(mutex_);
        lines_.append(line);
    }
    mutable std::mutex mutex_;
    QStringList lines_;
};

// The log lines written while it lives.
class LogSink {
public:
    LogSink()
    {
        SystemLog::setSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~LogSink() { SystemLog::setSink({}); }
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace

TEST(SearchJobTest, ReportsEachProviderAsItEndsThenTheEnd)
{
    // The reasons in English (the Korean ones are the sources, which other tests read).
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    LogSink log;
    const auto probe = std::make_shared<Probe>();
    Reports reports;
    // Finish order: fault, nothing, b80, reason, a80 (late, but first in the list), empty, c90.
    SearchJob job(makeSong(),
                  fakes({{u"a80"_s, 400, Behaviour::GivesCandidate, 80},
                         {u"nothing"_s, 100, Behaviour::Nothing, 0},
                         {u"b80"_s, 200, Behaviour::GivesCandidate, 80},
                         {u"reason"_s, 300, Behaviour::NothingWithReason, 0},
                         {u"fault"_s, 0, Behaviour::Throws, 0},
                         {u"empty"_s, 0, Behaviour::EmptyRecord, 0},
                         {u"c90"_s, 500, Behaviour::GivesCandidate, 90}},
                        probe, true),
                  reports.listener());
    job.start();
    ASSERT_TRUE(job.waitUntilFinished(std::chrono::seconds(30)));
    const QStringList all = reports.all();
    ASSERT_EQ(all.size(), 8) << all.join(u'\n').toStdString();
    EXPECT_EQ(all.first(), u"failed fault: fault: provider fault"_s);
    EXPECT_TRUE(all.contains(u"failed nothing: nothing found"_s));
    EXPECT_TRUE(all.contains(u"failed empty: empty answer"_s));
    EXPECT_TRUE(all.contains(u"failed reason: no such song"_s));
    // b80 came first; a80, equal, ranks before it by its place in the list.
    EXPECT_LT(all.indexOf(u"found b80 #2 [b80]"_s), all.indexOf(u"found a80 #0 [a80 b80]"_s));
    EXPECT_TRUE(all.contains(u"found c90 #6 [c90 a80 b80]"_s));
    EXPECT_EQ(all.last(), u"finished [c90 a80 b80]"_s);
    EXPECT_EQ(job.ranked().size(), 3);
    EXPECT_TRUE(job.isFinished());
    EXPECT_EQ(probe->maxRunning(), SearchJob::maxConcurrent);

    // Each provider that gave nothing is in the system log with its reason.
    const QStringList logged = log.lines();
    EXPECT_TRUE(logged.contains(u"search: reason gave nothing: no such song"_s)) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(u"search: fault gave nothing: fault: provider fault"_s));
    EXPECT_EQ(logged.size(), 4);
}

TEST(SearchJobTest, ProvidersWithoutANameAndAnEmptyListStillReport)
{
    // The reasons in English (the Korean ones are the sources, which other tests read).
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    const auto probe = std::make_shared<Probe>();
    Reports unnamed;
    SearchJob job(makeSong(), fakes({{u"x"_s, 0, Behaviour::Nothing, 0}}, probe), unnamed.listener());
    job.start();
    ASSERT_TRUE(job.waitUntilFinished(std::chrono::seconds(30)));
    EXPECT_EQ(unnamed.all(), (QStringList{u"failed provider 1: nothing found"_s, u"finished []"_s}));

    Reports none;
    SearchJob empty(makeSong(), {}, none.listener());
    empty.start();
    ASSERT_TRUE(empty.waitUntilFinished(std::chrono::seconds(1)));
    EXPECT_EQ(none.all(), QStringList{u"finished []"_s});
}

// Cancel sets the running providers' cancel flags and drops the rest; nothing is reported
// after it returns, also by the providers that end after it.
TEST(SearchJobTest, CancelStopsTheRunningProvidersAndEndsTheReports)
{
    const auto probe = std::make_shared<Probe>();
    Reports reports;
    QList<Behaviour> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({u"held%1"_s.arg(i), 0, Behaviour::UntilCancelled, 0, 5});
    rows.append({u"late"_s, 0, Behaviour::GivesCandidate, 80});
    auto job = std::make_unique<SearchJob>(makeSong(), fakes(rows, probe, true), reports.listener());
    job->start();
    probe->waitForRunning(5);
    ASSERT_EQ(probe->running(), 5);
    job->cancel();
    const QStringList atCancel = reports.all();
    ASSERT_TRUE(job->waitUntilFinished(std::chrono::seconds(30)));
    EXPECT_EQ(probe->running(), 0);
    EXPECT_EQ(reports.all(), atCancel);
    EXPECT_FALSE(probe->started().contains(u"late"_s));
    job.reset();
}

// A listener may cancel from inside a report, and the job may go before its providers end.
TEST(SearchJobTest, ACancelFromAReportAndAJobDroppedEarlyAreSafe)
{
    const auto probe = std::make_shared<Probe>();
    std::atomic<int> calls{0};
    std::unique_ptr<SearchJob> job;
    SearchJob::Listener listener;
    listener.found = [&](const Candidate&, int, const QList<Candidate>&) {
        ++calls;
        job->cancel();
    };
    listener.finished = [&](const QList<Candidate>&) { ++calls; };
    QList<Behaviour> rows;
    for (int i = 0; i < 8; ++i)
        rows.append({u"q%1"_s.arg(i), 20, Behaviour::GivesCandidate, 70 + i});
    job = std::make_unique<SearchJob>(makeSong(), fakes(rows, probe, true), listener);
    job->start();
    ASSERT_TRUE(job->waitUntilFinished(std::chrono::seconds(30)));
    EXPECT_EQ(calls.load(), 1);

    // Dropped at once: its providers end on their own, holding the song.
    std::weak_ptr<Song> watched;
    {
        std::shared_ptr<Song> song = makeSong();
        watched = song;
        SearchJob early(song, fakes({{u"slow"_s, 200, Behaviour::GivesCandidate, 80}}, probe), {});
        early.start();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.expired(); }, 30000));
}
