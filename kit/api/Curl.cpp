/*
 * Opens libcurl at run time and hands out a table of its functions. The first call of library()
 * runs load(), which opens the library, looks up the functions through resolve() and initialises
 * libcurl; later calls get the same pointer, or the same null, without another attempt.
 */
#include "kit/api/Curl.h"

#include <dlfcn.h>

#include "kit/core/Log.h"

#include <string>

namespace px::curl {

namespace {

// F is deduced from the field it fills, so the untyped address is cast to the signature the
// libcurl header declares.
template <class F> bool resolve(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

const Library* load() {
    void* handle = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl.so"})
        if ((handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    if (!handle) {
        log::error(std::string("libcurl could not be loaded: ") + ::dlerror());
        return nullptr;
    }
    // Static because the returned pointer must outlive this call. The handle stays open for the
    // same reason: closing it could unmap the functions the table points to.
    static Library lib;
    bool ok = resolve(handle, "curl_easy_init", lib.easy_init) &&
              resolve(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
              resolve(handle, "curl_easy_setopt", lib.easy_setopt) &&
              resolve(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
              resolve(handle, "curl_easy_perform", lib.easy_perform) &&
              resolve(handle, "curl_slist_append", lib.slist_append) &&
              resolve(handle, "curl_slist_free_all", lib.slist_free_all) &&
              resolve(handle, "curl_url", lib.url) && resolve(handle, "curl_url_cleanup", lib.url_cleanup) &&
              resolve(handle, "curl_url_set", lib.url_set) && resolve(handle, "curl_url_get", lib.url_get) &&
              resolve(handle, "curl_free", lib.free);
    decltype(&::curl_global_init) globalInit = nullptr;
    // Looked up apart from the table, since only load() calls it.
    if (!ok || !resolve(handle, "curl_global_init", globalInit)) {
        log::error("libcurl lacks a function this program calls");
        return nullptr;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        log::error("libcurl could not be initialised");
        return nullptr;
    }
    return &lib;
}

} // namespace

const Library* library() {
    // Thread-safe once: requests start on background threads.
    static const Library* const lib = load();
    return lib;
}

} // namespace px::curl
