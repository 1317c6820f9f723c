// Linked into every program and test program of a ThreadSanitizer build, and only there.
//
// QProcess::start starts its child with clone(CLONE_VM | CLONE_VFORK): until it execs, the child
// runs in this process's memory, on the sanitizer's state of the thread that started it. The
// clone handler of GCC 12's ThreadSanitizer ends the fork in both, once in the child and once
// more when clone returns here, so every started process leaves the starting thread's ignore
// counters one further below zero. From then on the sanitizer skips that thread's locks and
// unlocks, reports races between threads that do lock, and drops the reports of that thread.
// Here such a clone becomes an ordinary fork-like clone: the child gets a copy of the memory and
// its own sanitizer state, and clone returns once the child is started instead of once it has
// exec'd, which QProcess handles as it does on systems without vfork.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction nextClone()
{
    // The definition after this program's: the sanitizer's handler, which then calls the C
    // library's.
    static const auto next = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return next;
}

} // namespace

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) noexcept
{
    va_list rest;
    va_start(rest, argument);
    // The optional arguments; the callee reads only those that the flags ask for.
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return nextClone()(function, stack, flags, argument, parentTid, tls, childTid);
}
