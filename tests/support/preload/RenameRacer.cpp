// Loaded with LD_PRELOAD into a program under test: plays another program that renames its own
// file over YOLVI_RACE_TARGET at the worst moment, just before this program's own rename or
// exchange onto that name (once per process), the moment a check made before cannot see.
// YOLVI_RACE_WITH names the file that is renamed over the target.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

std::atomic<bool> raced{false};

const char* baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void raceBefore(const char* to)
{
    const char* target = std::getenv("YOLVI_RACE_TARGET");
    const char* with = std::getenv("YOLVI_RACE_WITH");
    if (!target || !with || std::strcmp(baseName(to), baseName(target)) != 0 || raced.exchange(true))
        return;
    const int saved = errno;
    using Rename = int (*)(const char*, const char*);
    static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (realRename(with, target) != 0)
        std::fprintf(stderr, "RenameRacer: the racing rename failed: %s\n", std::strerror(errno));
    errno = saved;
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    raceBefore(to);
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    raceBefore(to);
    using Renameat = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
    return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    raceBefore(to);
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}
