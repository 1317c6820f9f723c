#include "platform/CurlLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const CurlLibrary* CurlLibrary::instance()
{
    // A function-local static is made once, also when several threads ask at the same moment.
    static const CurlLibrary* const opened = []() -> const CurlLibrary* {
        // Never closed, as a linked library would not be: handles and callbacks may outlive any
        // one user.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static CurlLibrary curl;
        CURLcode (*globalInit)(long flags) = nullptr;
        const bool complete = resolve(library, "curl_global_init", globalInit)
            && resolve(library, "curl_easy_init", curl.easyInit)
            && resolve(library, "curl_easy_setopt", curl.easySetopt)
            && resolve(library, "curl_easy_perform", curl.easyPerform)
            && resolve(library, "curl_easy_getinfo", curl.easyGetinfo)
            && resolve(library, "curl_easy_cleanup", curl.easyCleanup)
            && resolve(library, "curl_easy_strerror", curl.easyStrerror)
            && resolve(library, "curl_slist_append", curl.slistAppend)
            && resolve(library, "curl_slist_free_all", curl.slistFreeAll);
        // Once, before the first handle.
        if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &curl;
    }();
    return opened;
}
