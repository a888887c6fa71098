#pragma once
// libcurl, loaded the first time a request or an address needs it. Linked at start, it and the TLS
// and authentication libraries it pulls in (OpenSSL, GnuTLS, Kerberos, ssh, LDAP) cost the process
// about 5 MB of resident memory for as long as it runs, though a household that is not signed in
// never sends a request.
#include <curl/curl.h>

namespace px::curl {

// The functions of libcurl this program calls. curl_global_init has run once they are returned.
struct Library {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
};

// Loads libcurl on the first call (from any thread); null, now and on every later call, when it
// cannot be loaded or lacks one of these functions.
const Library* library();

} // namespace px::curl
