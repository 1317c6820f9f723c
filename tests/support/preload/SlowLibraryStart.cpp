// Loaded with LD_PRELOAD into a program under test: opening the library that YOLVI_SLOW_LIBRARY
// names (dlopen) takes YOLVI_SLOW_LIBRARY_MS longer, as on a loaded machine. When the process's
// exit handlers run while that opening is still under way (the program ends while a worker is at
// its task, and the ending tears down the libraries the worker uses), the process ends with
// status 70 and says so, instead of crashing only now and then as it would.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<int> opening{0};

void checkAtExit()
{
    if (opening.load() == 0)
        return;
    static const char message[] = "SlowLibraryStart: the process ended while a worker was opening a library\n";
    [[maybe_unused]] const ssize_t written = ::write(2, message, sizeof message - 1);
    ::_exit(70);
}

// Registered before any library of the program registers its own, so it runs after them all.
__attribute__((constructor)) void registerCheck()
{
    std::atexit(checkAtExit);
}

} // namespace

extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    const char* slow = std::getenv("YOLVI_SLOW_LIBRARY");
    if (!file || !slow || !*slow || !std::strstr(file, slow))
        return real(file, mode);
    opening.fetch_add(1);
    const char* ms = std::getenv("YOLVI_SLOW_LIBRARY_MS");
    const long delay = ms ? std::strtol(ms, nullptr, 10) : 1000;
    timespec pause{delay / 1000, (delay % 1000) * 1000000};
    while (::nanosleep(&pause, &pause) != 0) {}
    void* library = real(file, mode);
    opening.fetch_sub(1);
    return library;
}
