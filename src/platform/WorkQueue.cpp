#include "platform/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;

// The calling thread's cancel flag, made on first use. A queue's worker shares its flag with
// the queue so that destroying the queue can cancel the work in progress.
thread_local Flag currentFlag;
thread_local std::function<bool()> currentCondition;

Flag& flagOfThisThread()
{
    if (!currentFlag)
        currentFlag = std::make_shared<std::atomic<bool>>(false);
    return currentFlag;
}

// The tasks running in every queue of the process. Never destroyed: workers may still run
// while the process ends.
struct Everywhere {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

Everywhere& everywhere()
{
    static Everywhere* const all = new Everywhere;
    return *all;
}

void countRunning(int change)
{
    Everywhere& all = everywhere();
    std::lock_guard lock(all.mutex);
    all.running += change;
    all.changed.notify_all();
}

} // namespace

struct WorkQueue::State {
    explicit State(int limit)
        : maxConcurrent(limit > 0 ? limit : 1)
    {
    }

    const int maxConcurrent;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> pending;
    int running = 0;
    int workers = 0;
    bool closed = false;
    std::set<Flag> workerFlags;

    static void work(std::shared_ptr<State> state);
};

void WorkQueue::State::work(std::shared_ptr<State> state)
{
    Flag& flag = flagOfThisThread();
    std::unique_lock lock(state->mutex);
    state->workerFlags.insert(flag);
    // A worker ends as soon as nothing waits; a later task starts a new one.
    while (!state->closed && !state->pending.empty()) {
        std::function<void()> task = std::move(state->pending.front());
        state->pending.pop_front();
        ++state->running;
        flag->store(false);
        lock.unlock();
        countRunning(1);
        try {
            task();
        } catch (...) {
            // A task's failure is its own; the queue keeps serving the others.
        }
        task = nullptr;
        countRunning(-1);
        lock.lock();
        --state->running;
        state->changed.notify_all();
    }
    state->workerFlags.erase(flag);
    --state->workers;
    state->changed.notify_all();
}

WorkQueue::WorkQueue(int maxConcurrent)
    : state_(std::make_shared<State>(maxConcurrent))
{
}

WorkQueue::~WorkQueue()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->pending);
        for (const Flag& flag : state_->workerFlags)
            flag->store(true);
        state_->changed.notify_all();
    }
}

void WorkQueue::enqueue(std::function<void()> task)
{
    if (!task)
        return;
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(task));
    state_->changed.notify_all();
    if (state_->workers >= state_->maxConcurrent
        || state_->workers >= static_cast<int>(state_->pending.size()) + state_->running)
        return;
    ++state_->workers;
    try {
        std::thread(State::work, state_).detach();
    } catch (...) {
        // No thread to be had now: the task waits for a running worker or the next addition.
        --state_->workers;
    }
}

void WorkQueue::cancelPending()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->pending);
        state_->changed.notify_all();
    }
}

void WorkQueue::cancelRunning()
{
    std::lock_guard lock(state_->mutex);
    for (const Flag& flag : state_->workerFlags)
        flag->store(true);
}

int WorkQueue::taskCount() const
{
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->pending.size()) + state_->running;
}

bool WorkQueue::waitUntilNoneRuns(int timeoutMs)
{
    Everywhere& all = everywhere();
    std::unique_lock lock(all.mutex);
    return all.changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                [&all] { return all.running == 0; });
}

bool WorkQueue::isCancelled()
{
    return flagOfThisThread()->load() || (currentCondition && currentCondition());
}

WorkQueue::CancelWhen::CancelWhen(std::function<bool()> condition)
    : previous_(currentCondition)
{
    currentCondition = [previous = previous_, condition = std::move(condition)] {
        return (previous && previous()) || condition();
    };
}

WorkQueue::CancelWhen::~CancelWhen()
{
    currentCondition = std::move(previous_);
}

void WorkQueue::setCurrentThreadCancelled(bool cancelled)
{
    flagOfThisThread()->store(cancelled);
}
