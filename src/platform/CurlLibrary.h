#pragma once

#include <curl/curl.h>

// libcurl, opened at the first request instead of linked: a program's start then does not wait
// for the network library and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH), which
// load on the thread of the first request instead. Its functions go by the names of libcurl's C
// interface without the prefix. Thread-safe; once opened it stays for the life of the process.
class CurlLibrary {
public:
    // The library, opened and set up (curl_global_init) at the first call; none when it cannot
    // be opened or lacks a function.
    static const CurlLibrary* instance();

    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* handle) = nullptr;
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
    void (*easyCleanup)(CURL* handle) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;
    curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
    void (*slistFreeAll)(curl_slist* list) = nullptr;

private:
    CurlLibrary() = default;
};
