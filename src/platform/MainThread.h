#pragma once

#include <functional>

// Posts a task to the main thread's event queue; tasks run there in the order posted.
// Without a QCoreApplication the task is dropped.
namespace MainThread {

void post(std::function<void()> task);
bool isMainThread();

} // namespace MainThread
