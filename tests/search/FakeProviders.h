#pragma once

// Fake providers for the search tests: each behaves as its row says, and a shared probe sees
// how many ran at once and in which order they started.

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "search/ProviderFactory.h"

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
    // Holds a provider until `count` providers have run at once, or gives up after a long while.
    // (Once reached, it stays reached: a provider that wakes late must not wait again because
    // others have left meanwhile.)
    void waitForRunning(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return maxRunning_ >= count; });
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
    enum Outcome { GivesCandidate, Nothing, EmptyRecord, Throws, NothingWithReason, UntilCancelled };
    QString name;
    int delayMs = 0;
    Outcome outcome = GivesCandidate;
    int accuracy = 0;
    // Waits until this many providers run at once (shows the limit is reached, not just kept).
    int holdUntilRunning = 0;
    bool holdUntilReleased = false;
};

class FakeProvider : public Provider {
public:
    FakeProvider(const std::shared_ptr<Song>& song, Behaviour behaviour, std::shared_ptr<Probe> probe)
        : Provider(song)
        , behaviour_(std::move(behaviour))
        , probe_(std::move(probe))
    {
    }

    std::optional<Candidate> parse() override
    {
        probe_->enter(behaviour_.name);
        if (behaviour_.holdUntilRunning > 0)
            probe_->waitForRunning(behaviour_.holdUntilRunning);
        if (behaviour_.holdUntilReleased)
            probe_->waitForRelease();
        // Stops only at its worker's cancel flag, as a provider between two requests would.
        while (behaviour_.outcome == Behaviour::UntilCancelled && !WorkQueue::isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.delayMs));
        probe_->leave();
        switch (behaviour_.outcome) {
        case Behaviour::Nothing:
            return std::nullopt;
        case Behaviour::EmptyRecord:
            return Candidate{};
        case Behaviour::Throws:
            throw std::runtime_error("provider fault");
        case Behaviour::NothingWithReason:
            setOutcomeReason(QStringLiteral("no such song"));
            return std::nullopt;
        case Behaviour::UntilCancelled:
            return std::nullopt;
        case Behaviour::GivesCandidate:
            break;
        }
        Candidate result;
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

// named: the providers carry their row's name as their source name.
inline QList<ProviderFactory> fakes(const QList<Behaviour>& behaviours, const std::shared_ptr<Probe>& probe,
                                    bool named = false)
{
    QList<ProviderFactory> factories;
    for (const Behaviour& behaviour : behaviours) {
        factories.append([behaviour, probe, named](const std::shared_ptr<Song>& song) -> std::unique_ptr<Provider> {
            auto provider = std::make_unique<FakeProvider>(song, behaviour, probe);
            if (named)
                provider->setSourceName(behaviour.name);
            return provider;
        });
    }
    return factories;
}

inline std::shared_ptr<Song> makeSong()
{
    auto song = std::make_shared<Song>();
    song->setName(QStringLiteral("Afterglow"));
    song->setArtist(QStringLiteral("The Marlows"));
    return song;
}

inline QStringList namesOf(const CandidateList& list)
{
    QStringList names;
    for (const Candidate& record : list.items())
        names.append(record.name.value_or(QString()));
    return names;
}
