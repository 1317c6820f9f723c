#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// A queue of tasks run on worker threads, at most maxConcurrent at a time, in the order added.
// cancelPending drops the tasks that have not started; a started task always runs to its
// end, but may look at its worker's cancel flag (WorkQueue::isCancelled) and end early.
// Destroying the queue drops what has not started and does not wait for running tasks.
// A program that ends while tasks still run waits for them first (waitUntilNoneRuns): the
// libraries a task uses (the network's, the encryption's) are torn down by the process's ending.
class WorkQueue {
public:
    explicit WorkQueue(int maxConcurrent = 1);
    ~WorkQueue();
    Q_DISABLE_COPY_MOVE(WorkQueue)

    void enqueue(std::function<void()> task);
    void cancelPending();
    // Sets the cancel flag of every worker running a task of this queue now, so that work which
    // looks at it ends early; the tasks themselves still run to their end.
    void cancelRunning();
    // Tasks waiting plus tasks running.
    int taskCount() const;

    // Waits up to timeoutMs for no task of any queue to be running; false when one still runs
    // then. Tasks that start meanwhile count as well.
    static bool waitUntilNoneRuns(int timeoutMs);

    // The cancel flag of the calling thread (false on threads no queue made).
    static bool isCancelled();
    // Sets the calling thread's cancel flag (nothing in the program does; tests and shutdown do).
    static void setCurrentThreadCancelled(bool cancelled);

    // While it lives, the calling thread also counts as cancelled (isCancelled) once the condition
    // answers true: work done on behalf of something that may stop being wanted (the lookup of a
    // track that is no longer playing) ends early the same way. The condition is asked on every
    // isCancelled, so it answers at once or limits how often it looks. Conditions nest.
    class CancelWhen {
    public:
        explicit CancelWhen(std::function<bool()> condition);
        ~CancelWhen();
        Q_DISABLE_COPY_MOVE(CancelWhen)

    private:
        std::function<bool()> previous_;
    };

private:
    struct State;
    std::shared_ptr<State> state_;
};
