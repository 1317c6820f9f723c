#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// A count of tasks in progress that any thread counts in or out; it never goes below zero. When
// it turns from none to some or back, the main thread is told whether any task is in progress:
// told when the news runs there, not when it was sent, since news sent from two threads may
// arrive in either order. A count that stays above zero sends nothing.
class ProgressCount {
public:
    // Runs on the main thread (never without a QCoreApplication).
    using Changed = std::function<void(bool inProgress)>;

    explicit ProgressCount(Changed changed);
    ~ProgressCount();
    Q_DISABLE_COPY_MOVE(ProgressCount)

    // Counts a task in (true) or out (false).
    void count(bool in);
    qint64 value() const;

private:
    struct State;
    // News on its way holds the state, so it may arrive after the count has gone.
    std::shared_ptr<State> state_;
};
