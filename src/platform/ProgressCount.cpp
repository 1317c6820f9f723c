#include "platform/ProgressCount.h"

#include <algorithm>
#include <atomic>

#include "platform/MainThread.h"

struct ProgressCount::State {
    std::atomic<qint64> count{0};
    Changed changed;
};

ProgressCount::ProgressCount(Changed changed)
    : state_(std::make_shared<State>())
{
    state_->changed = std::move(changed);
}

ProgressCount::~ProgressCount() = default;

void ProgressCount::count(bool in)
{
    qint64 now = 0;
    if (in) {
        now = ++state_->count;
    } else {
        qint64 before = state_->count.load();
        do {
            now = std::max<qint64>(before - 1, 0);
        } while (!state_->count.compare_exchange_weak(before, now));
    }
    if (now != 0 && now != 1)
        return;
    MainThread::post([state = state_] {
        if (state->changed)
            state->changed(state->count.load() > 0);
    });
}

qint64 ProgressCount::value() const
{
    return state_->count.load();
}
