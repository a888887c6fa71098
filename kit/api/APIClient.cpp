/*
 * Turns a method, a path and a token into one blocking HTTP exchange and maps the outcome to
 * either the answer's body or an APIError with a German message. The address helpers at the top
 * feed base() and apiBase(), endpoint() adds path and query to their result, and the prepare
 * functions freeze that with headers and token into a Prepared. perform() is static and works from
 * that Prepared alone, either over the local HTTP path or through libcurl, so it can run on a
 * worker while the client's settings change. One mutex guards the names and tokens. It is not
 * recursive, so the methods work out the base and the account before they take it.
 */
#include "kit/api/APIClient.h"

#include "kit/api/Curl.h"
#include "kit/api/LocalHttp.h"
#include "kit/core/Background.h"
#include "kit/core/MainQueue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace px {

namespace {

// Changes only ASCII letters and ignores the locale, so the bytes of a UTF-8 host name pass
// through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The scheme, host and port of an absolute address, read the way libcurl reads them (scheme in
// lower case, port without leading zeros, IPv6 hosts in brackets), without loading libcurl: the
// account and the address checks run at every start, before any request. Stricter than libcurl
// where that is simpler: a host with a percent sign or an address with a blank is no address.
struct Address {
    // The host keeps the case it was written in, so comparisons that should ignore case have to
    // lower it first. An IPv6 host still has its brackets here, see unbracketed().
    std::string scheme, host;
    std::optional<std::string> port;
};

std::optional<Address> address(std::string_view text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    auto colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    Address a;
    a.scheme = lower(std::string(text.substr(0, colon)));
    // A scheme starts with a letter; digits, "+", "-" and "." are accepted from the second
    // character on. The upper case letters are already gone, so testing a to z is enough.
    for (std::size_t i = 0; i < a.scheme.size(); ++i) {
        char c = a.scheme[i];
        bool ok =
            (c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return std::nullopt;
    }
    // The authority ends at the first "/", "?" or "#", or at the end of the text: find_first_of
    // then gives npos, which substr takes as "the rest".
    auto rest = text.substr(colon + 3);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // The user part ends at the last "@", so an "@" inside a password does not become part of the
    // host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view port;
    // An IPv6 host holds colons itself, so the port can only be looked for after the closing
    // bracket. What follows it is either nothing or a ":" with the port.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        for (char c : authority.substr(1, close - 1))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
                return std::nullopt;
        a.host = std::string(authority.substr(0, close + 1));
        auto after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        port = after.empty() ? after : after.substr(1);
    } else {
        auto c = authority.find(':');
        a.host = std::string(authority.substr(0, c));
        if (c != std::string_view::npos)
            port = authority.substr(c + 1);
        // Bytes from 0x80 up are let through so that host names written in UTF-8 count as
        // addresses.
        for (unsigned char ch : a.host) {
            bool ok = ch >= 0x80 || std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_' || ch == '~';
            if (!ok)
                return std::nullopt;
        }
    }
    if (a.host.empty() || a.host == "[]")
        return std::nullopt;
    if (!port.empty()) {
        if (port.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // Drops leading zeros but keeps at least one digit: "00080" becomes "80", and "000"
        // becomes "0" because the start is capped at the last character. The length is tested
        // before std::stoul runs, so a very long number cannot make it throw.
        auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size() - 1));
        if (digits.size() > 5 || std::stoul(std::string(digits)) > 65535)
            return std::nullopt;
        a.port = std::string(digits);
    }
    return a;
}

// unique_ptr skips its deleter for a null pointer, so this runs only for a handle that library()
// itself supplied, and the library pointer is there to use.
struct UrlFree {
    void operator()(CURLU* u) const { curl::library()->url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// Null for text that is no address, and when libcurl is missing.
Url parse(const std::string& text) {
    auto* lib = curl::library();
    if (!lib)
        return nullptr;
    Url u(lib->url());
    if (!u || lib->url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return nullptr;
    return u;
}

// Only for an address parse() returned, so libcurl is there.
CURLUcode setPart(CURLU* u, CURLUPart what, const char* value, unsigned flags = 0) {
    return curl::library()->url_set(u, what, value, flags);
}

// libcurl allocates the text it hands out, so it is copied and then given back to libcurl's own
// free. A part the address does not have, such as a missing query, comes back as nothing.
std::optional<std::string> part(CURLU* u, CURLUPart what) {
    auto* lib = curl::library();
    char* p = nullptr;
    if (lib->url_get(u, what, &p, 0) != CURLUE_OK || !p)
        return std::nullopt;
    std::string s(p);
    lib->free(p);
    return s;
}

std::string unbracketed(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

// An exact comparison against three spellings, with no name lookup. It decides whether plain http
// is accepted and whether the test token may be used, so a further entry here widens both.
bool isLocalHost(const std::string& host) {
    auto h = unbracketed(host);
    return h == "localhost" || h == "127.0.0.1" || h == "::1";
}

// Percent escapes with their hex digits in lower case, as libcurl writes them back.
std::string lowerEscapes(std::string s) {
    // The bound leaves a cut-off escape at the end of the text alone. After an escape the index
    // skips its two digits: "a%C3%9F" becomes "a%c3%9f", while letters outside escapes keep their
    // case.
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == '%') {
            s[i + 1] = char(std::tolower(static_cast<unsigned char>(s[i + 1])));
            s[i + 2] = char(std::tolower(static_cast<unsigned char>(s[i + 2])));
            i += 2;
        }
    return s;
}

// A site on this machine as libcurl would write it back (scheme in lower case, the port without
// leading zeros, "/" for no path; no query, no fragment), built without loading libcurl: the own
// service's addresses are made at every start and for every request. Nothing for an address
// libcurl would change in other ways (a user, percent signs, dot segments, other characters):
// those still go through libcurl.
std::optional<std::string> plainLocalSite(const std::string& site) {
    // address() has succeeded past this point, so "://" is known to be in the text and the offsets
    // below need no check of their own.
    auto a = address(site);
    if (!a || (a->scheme != "http" && a->scheme != "https") || !isLocalHost(a->host))
        return std::nullopt;
    auto afterScheme = site.find("://") + 3;
    auto pathStart = site.find_first_of("/?#", afterScheme);
    // address() drops a user part silently, so the raw authority is looked at again here: a site
    // with an "@" must take the libcurl route.
    std::string_view authority(site.data() + afterScheme,
                               (pathStart == std::string::npos ? site.size() : pathStart) - afterScheme);
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string path;
    // Without a "?" or "#" the search gives npos and the length becomes huge; substr cuts it at
    // the end of the text. A site that goes straight from the host to "?" has no path and gets "/"
    // below.
    if (pathStart != std::string::npos && site[pathStart] == '/')
        path = site.substr(pathStart, site.find_first_of("?#", pathStart) - pathStart);
    if (path.empty())
        path.push_back('/'); // (an assignment of "/" draws a false -Wrestrict from GCC 12 here)
    for (unsigned char c : path) {
        bool plain =
            std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(char(c)) != std::string_view::npos;
        if (!plain)
            return std::nullopt;
    }
    // libcurl resolves dot segments, so a path such as "/a/../b" would come back changed and
    // cannot be copied as it stands.
    if (path.find("/./") != std::string::npos || path.find("/../") != std::string::npos ||
        path.ends_with("/.") || path.ends_with("/.."))
        return std::nullopt;
    return a->scheme + "://" + a->host + (a->port ? ":" + *a->port : std::string()) + path;
}

// What the system would say about a failed exchange, in the user's language.
std::string describe(CURLcode code) {
    // The texts end up in brackets inside the longer message that perform() builds, so they are
    // short phrases without a full stop. Codes not listed here share the general one.
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return "Verbindung abgelehnt";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Server nicht gefunden";
    case CURLE_OPERATION_TIMEDOUT:
        return "Zeitüberschreitung";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return "Keine sichere Verbindung möglich";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "Verbindung unterbrochen";
    // collect() refuses data past the limit by returning 0, which libcurl reports as a write
    // error; that is why this code reads as an answer that is too large.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        return "Antwort zu groß";
    default:
        return "Netzwerkfehler";
    }
}

// 32 MiB, as 32 shifted left by 20 bits is 33,554,432 bytes. The local exchange is given the same
// limit.
constexpr std::size_t maxAnswerBytes = 32u << 20;

// libcurl calls this once per chunk and treats a return value other than the chunk's size as a
// failure. The check comes before the append, so the answer never grows past the limit; one of
// exactly 32 MiB still passes.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* out = static_cast<std::string*>(user);
    std::size_t bytes = size * n;
    if (out->size() + bytes > maxAnswerBytes)
        return 0; // aborts the transfer
    out->append(data, bytes);
    return bytes;
}

APIError refusedRequest() {
    return {"Die Anfrage konnte nicht gebaut werden.", 400};
}

} // namespace

APIClient::APIClient(Config config) : config_(std::move(config)) {}

// usesFixedToken_ is kept apart from fixedToken_ because the token may be empty: such a client is
// signed out and must still not fall back to the environment or the stored tokens.
APIClient::APIClient(std::string base, std::optional<std::string> token, Config config)
    : config_(std::move(config)), fixedBase_(std::move(base)), usesFixedToken_(true),
      fixedToken_(std::move(token)) {}

APIClient::APIClient(std::string base, std::optional<std::string> token)
    : APIClient(std::move(base), std::move(token), Config{}) {}

// Returns a copy made under the lock, since a reference could be read while another thread sets a
// new name.
std::string APIClient::clientName() const {
    std::lock_guard lock(mutex_);
    return clientName_;
}

void APIClient::setClientName(std::string name) {
    std::lock_guard lock(mutex_);
    clientName_ = std::move(name);
}

std::optional<std::string> APIClient::deviceName() const {
    std::lock_guard lock(mutex_);
    return deviceName_;
}

void APIClient::setDeviceName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    deviceName_ = std::move(name);
}

bool APIClient::acceptableBase(const std::string& base) {
    auto a = address(base);
    if (!a)
        return false;
    // TLS everywhere except on this machine, where the development service speaks plain http.
    return a->scheme == "https" || (a->scheme == "http" && isLocalHost(a->host));
}

bool APIClient::isLocalAddress(const std::string& text) {
    auto a = address(text);
    return a && isLocalHost(a->host);
}

// A configured address that fails acceptableBase() is passed over without an error and the default
// is used. The fixed and the default address are returned as given. The callback runs on each
// call, so two calls can give different answers.
std::string APIClient::base() const {
    if (fixedBase_)
        return *fixedBase_;
    if (config_.configuredBase) {
        if (auto configured = config_.configuredBase(); configured && acceptableBase(*configured))
            return *configured;
    }
    return config_.defaultBase;
}

std::string APIClient::apiBase(const std::string& site) const {
    auto a = address(site);
    if (a && config_.defaultAPIBase) {
        auto d = address(config_.defaultBase);
        if (d && lower(a->host) == lower(d->host))
            return *config_.defaultAPIBase;
    }
    if (auto plain = plainLocalSite(site))
        return *plain + (plain->ends_with('/') ? "api/" : "/api/");
    auto u = parse(site);
    // Reached with text that is no address or without libcurl. The folder is then simply appended,
    // and endpoint() reports the failure when it cannot parse the result either.
    if (!u)
        return site + (site.ends_with('/') ? "api/" : "/api/");
    std::string path = part(u.get(), CURLUPART_PATH).value_or("/");
    if (!path.ends_with('/'))
        path.push_back('/');
    path += "api/";
    setPart(u.get(), CURLUPART_PATH, path.c_str(), 0);
    setPart(u.get(), CURLUPART_QUERY, nullptr, 0);
    setPart(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return part(u.get(), CURLUPART_URL).value_or(site);
}

// Two routes that are meant to give the same text: string building for this machine, libcurl's URL
// functions for the rest. A change to how path or query are encoded has to be made in both.
APIResult<std::string> APIClient::endpoint(const APIPath& path, const QueryItems& query) const {
    if (!path.valid())
        return std::unexpected(APIError{"Die Anfrage enthält eine ungültige Kennung.", 400});
    const std::string api = apiBase();
    if (auto plain = plainLocalSite(api)) {
        // Both sides of a query item fully encoded: "&", "=", "+" and "#" in a value stay part of it.
        std::string url = *plain + (plain->ends_with('/') ? "" : "/") + path.encoded();
        char separator = '?';
        for (auto& [name, value] : query) {
            url += separator + APIPath::escape(name) + "=" + APIPath::escape(value);
            separator = '&';
        }
        // Brings the escapes into the form the libcurl route returns, so the same request has the
        // same address on either route.
        return lowerEscapes(std::move(url));
    }
    auto u = parse(api);
    if (!u)
        return std::unexpected(refusedRequest());
    std::string p = part(u.get(), CURLUPART_PATH).value_or("/");
    if (!p.ends_with('/'))
        p.push_back('/');
    p += path.encoded();
    if (setPart(u.get(), CURLUPART_PATH, p.c_str(), 0) != CURLUE_OK)
        return std::unexpected(refusedRequest());
    // Clears a query the API address may carry, because the loop below only appends; libcurl puts
    // the "&" between the items.
    setPart(u.get(), CURLUPART_QUERY, nullptr, 0);
    for (auto& [name, value] : query) {
        // Both sides fully encoded: "&", "=", "+" and "#" in a value stay part of that value.
        std::string item = APIPath::escape(name) + "=" + APIPath::escape(value);
        if (setPart(u.get(), CURLUPART_QUERY, item.c_str(), CURLU_APPENDQUERY) != CURLUE_OK)
            return std::unexpected(refusedRequest());
    }
    auto url = part(u.get(), CURLUPART_URL);
    if (!url)
        return std::unexpected(refusedRequest());
    return *url;
}

bool APIClient::isLocal() const {
    return isLocalAddress(base());
}

// The base must equal the default text for text. A fixed base or another configured one gets an
// empty string, which sends the request to its host and port instead.
std::string APIClient::unixSocket() const {
    if (fixedBase_ || !config_.localSocket || config_.localSocket->empty())
        return {};
    return base() == config_.defaultBase ? *config_.localSocket : std::string();
}

// Serves the messages shown to the user, so IPv6 brackets are removed, and a base that cannot be
// read is shown whole.
std::string APIClient::host() const {
    auto a = address(base());
    return a ? unbracketed(a->host) : base();
}

std::optional<std::string> APIClient::env(const char* name) const {
    if (config_.environment)
        return config_.environment(name);
    if (const char* v = std::getenv(name))
        return std::string(v);
    return std::nullopt;
}

std::optional<std::string> APIClient::testToken() const {
    {
        // The lock ends with this block, before env() runs a callback from the configuration: that
        // callback may then use the client without blocking on the mutex.
        std::lock_guard lock(mutex_);
        if (droppedTestToken_)
            return std::nullopt;
    }
    auto t = env("PX_TEST_TOKEN");
    if (!t || t->empty())
        return std::nullopt;
    return t;
}

bool APIClient::usesTestToken() const {
    if (!isLocal())
        return false;
    if (usesFixedToken_) {
        std::lock_guard lock(mutex_);
        return fixedToken_.has_value();
    }
    return testToken().has_value();
}

// The order of precedence is the fixed token, then the test token, then the stored one for the
// base in use. The test token is looked at only while the base is local, so it is not sent to a
// remote server.
std::optional<std::string> APIClient::token() const {
    if (usesFixedToken_) {
        std::lock_guard lock(mutex_);
        return fixedToken_;
    }
    if (isLocal()) {
        if (auto t = testToken())
            return t;
    }
    // Worked out before the lock because it asks for the base, which can run the configured
    // callback.
    auto account = keychainAccount();
    std::lock_guard lock(mutex_);
    auto it = stored_.find(account);
    if (it == stored_.end())
        return std::nullopt;
    return it->second;
}

std::string APIClient::keychainAccount() const {
    return keychainAccount(base());
}

std::string APIClient::keychainAccount(const std::string& base) const {
    auto a = address(base);
    if (!a)
        return "token";
    // The default site by its host as written, and on its port: two local servers on one host
    // keep separate tokens.
    auto d = address(config_.defaultBase);
    if (d && a->host == d->host && a->port == d->port)
        return "token";
    std::string account = "token@" + unbracketed(a->host);
    if (a->port)
        account += ":" + *a->port;
    return account;
}

void APIClient::storeToken(std::optional<std::string> token) {
    if (usesFixedToken_) {
        std::lock_guard lock(mutex_);
        fixedToken_ = std::move(token);
        return;
    }
    auto account = keychainAccount();
    // The environment cannot be made to forget its token, so signing out sets a flag that makes
    // testToken() return nothing from then on. The stored tokens are left alone and onTokenStored
    // is not run.
    if (!token && isLocal() && testToken()) {
        std::lock_guard lock(mutex_);
        droppedTestToken_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (token)
            stored_[account] = *token;
        else
            stored_.erase(account);
    }
    // Called after the lock is released, so the receiver can call back into the client. The token
    // is moved only here, because the map above needed its own copy.
    if (onTokenStored)
        onTokenStored(account, std::move(token));
}

// Fills the map without running onTokenStored: the token came from the keychain and needs no
// writing back.
void APIClient::adoptStoredToken(const std::string& account, std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    if (token)
        stored_[account] = std::move(*token);
    else
        stored_.erase(account);
}

std::uint64_t APIClient::tokenTag(const std::optional<std::string>& token) {
    if (!token)
        return 0;
    // 0 stands for "no token", so a hash that happens to be 0 becomes 1. std::hash promises equal
    // results only within one run of the program, so a tag must not be saved and compared later.
    auto h = std::uint64_t(std::hash<std::string>{}(*token));
    return h == 0 ? 1 : h;
}

std::string APIClient::userAgent() const {
    return "Purrmanorix-" + clientName() + "/" + (config_.version.empty() ? "?" : config_.version);
}

// A tab is allowed, while line breaks, NUL, the other control characters and DEL are not. Bytes
// from 0x80 up pass, which lets UTF-8 text through.
bool APIClient::safeHeaderValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

// Reports failure through `refused` instead of returning an error, so callers can pass the result
// on unchecked and perform() hands the error back. A refused request has no headers and a token
// tag of 0.
APIClient::Prepared APIClient::prepare(const std::string& method, const APIPath& path,
                                       const QueryItems& query, const std::optional<nlohmann::json>& body,
                                       bool auth) const {
    Prepared p;
    p.method = method;
    p.host = host();
    p.unixSocket = unixSocket();
    if (!p.unixSocket.empty())
        p.serviceMissing = config_.localServiceMissing;
    auto url = endpoint(path, query);
    if (!url) {
        p.refused = url.error();
        return p;
    }
    p.url = *url;
    p.headers = {{"Accept", "application/json"}, {"User-Agent", userAgent()}};
    if (auth) {
        // The token is read once, so the header and the tag describe the same one even if another
        // thread stores a new token meanwhile.
        if (auto t = token()) {
            p.headers.emplace_back("Authorization", "Bearer " + *t);
            p.tokenTag = tokenTag(t);
        }
    }
    if (body) {
        // Text that is not valid UTF-8 would make dump() throw by default; with this handler the
        // bad bytes are replaced and the request still goes out.
        p.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        p.headers.emplace_back("Content-Type", "application/json");
    }
    return p;
}

APIClient::Prepared APIClient::prepareUpload(const APIPath& path, std::string data, const std::string& mime,
                                             const std::string& filename,
                                             const std::optional<std::string>& recordId) const {
    // Prepared without a body, so no JSON content type is set and the one added below is the only
    // one. The raw bytes are moved in afterwards.
    Prepared p = prepare("POST", path, {}, std::nullopt, true);
    if (p.refused)
        return p;
    // Two minutes in place of the usual 20 seconds, since the limit covers the whole transfer of
    // the file.
    p.timeoutMs = 120'000;
    p.body = std::move(data);
    p.headers.emplace_back("Content-Type", mime);
    p.headers.emplace_back("X-Filename",
                           filename.empty() ? "Dokument" : APIPath::percentEncoded(filename, ""));
    if (recordId) {
        // The id comes from the service: a tab or line break in it could bend the header, so any
        // control character refuses the upload before anything is sent.
        bool control = std::any_of(recordId->begin(), recordId->end(), [](char ch) {
            auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7f;
        });
        if (control) {
            p.refused = refusedRequest();
            return p;
        }
        p.headers.emplace_back("X-Record-Id", *recordId);
    }
    return p;
}

// Takes the token as an argument instead of asking token(), so the notice can still be built after
// the client has forgotten it.
APIClient::Prepared APIClient::prepareLogout(const std::string& token) const {
    Prepared p;
    p.method = "POST";
    p.host = host();
    p.unixSocket = unixSocket();
    if (!p.unixSocket.empty())
        p.serviceMissing = config_.localServiceMissing;
    auto url = endpoint("auth/logout");
    if (!url) {
        p.refused = url.error();
        return p;
    }
    p.url = *url;
    p.timeoutMs = 60'000;
    p.headers = {{"Authorization", "Bearer " + token}};
    p.tokenTag = tokenTag(token);
    return p;
}

APIResult<std::string> APIClient::perform(const Prepared& request) {
    // Stamps the request's token tag on the error, so the receiver can tell whether a failure
    // belongs to the token now in use or to an earlier one.
    auto failWith = [&](APIError e) {
        e.tokenTag = request.tokenTag;
        return std::unexpected(std::move(e));
    };
    if (request.refused)
        return failWith(*request.refused);
    for (auto& [name, value] : request.headers)
        if (!safeHeaderValue(name) || !safeHeaderValue(value))
            return failWith(refusedRequest());

    // Whether the exchange failed, and why in the user's words.
    auto unreachable = [&](const std::string& why) {
        if (!request.unixSocket.empty()) {
            // No program to start is no silence of a running one: the user has to install it.
            const bool missing = request.serviceMissing && request.serviceMissing();
            APIError e{missing ? std::string("Der Kontodienst ") + localServiceName +
                                     " wurde auf diesem Computer nicht gefunden."
                               : std::string("Der Kontodienst ") + localServiceName +
                                     " auf diesem Rechner antwortet nicht (" + why + ").",
                       APIError::offline};
            e.localService = true;
            return failWith(std::move(e));
        }
        return failWith({"Keine Verbindung zu " + request.host + " (" + why + ").", APIError::offline});
    };
    // With redirects switched off, a 3xx status also ends up as an error here. A JSON object with
    // a text "message" supplies the wording; an answer that does not parse is a discarded value,
    // which is no object, and gets the general sentence with the status.
    auto answered = [&](long status, const std::string& answer) -> APIResult<std::string> {
        if (status >= 200 && status <= 299)
            return answer;
        auto j = nlohmann::json::parse(answer, nullptr, false);
        if (j.is_object()) {
            auto m = j.find("message");
            if (m != j.end() && m->is_string())
                return failWith({m->get<std::string>(), int(status)});
        }
        return failWith(
            {"Der Server antwortet nicht wie erwartet (" + std::to_string(status) + ").", int(status)});
    };

    // This machine's own service is spoken to directly: libcurl is loaded only for the web.
    if (auto to = http::localTarget(request.url)) {
        // Connecting gets at most 10 seconds, and less if the whole request has less: the usual
        // 20,000 ms gives 10,000 ms, a limit of 5,000 ms gives 5,000 ms.
        http::LocalRequest local{.method = request.method,
                                 .to = std::move(*to),
                                 .unixSocket = request.unixSocket,
                                 .headers = request.headers,
                                 .body = request.body,
                                 .timeoutMs = request.timeoutMs,
                                 .connectTimeoutMs = std::min(request.timeoutMs, 10'000L),
                                 .maxAnswerBytes = maxAnswerBytes};
        auto result = http::exchange(local);
        if (result)
            return answered(result->status, result->body);
        switch (result.error()) {
        case http::LocalFailure::connect:
            return unreachable("Verbindung abgelehnt");
        case http::LocalFailure::timeout:
            return unreachable("Zeitüberschreitung");
        case http::LocalFailure::broken:
            return unreachable("Verbindung unterbrochen");
        case http::LocalFailure::tooLarge:
            return unreachable("Antwort zu groß");
        case http::LocalFailure::malformed:
            return unreachable("Netzwerkfehler");
        }
        return unreachable("Netzwerkfehler");
    }

    auto* lib = curl::library();
    if (!lib)
        return failWith({"Keine Verbindung zu " + request.host + " (Netzwerkfehler).", APIError::offline});
    // The cleanup function from the loaded library is the deleter, so the handle is released on
    // each way out of the function.
    std::unique_ptr<CURL, decltype(lib->easy_cleanup)> handle(lib->easy_init(), lib->easy_cleanup);
    if (!handle)
        return failWith(refusedRequest());
    CURL* h = handle.get();
    auto setopt = lib->easy_setopt;
    std::string answer;
    setopt(h, CURLOPT_URL, request.url.c_str());
    if (!request.unixSocket.empty())
        setopt(h, CURLOPT_UNIX_SOCKET_PATH, request.unixSocket.c_str());
    // Only the web's two protocols; no redirects (a redirect would carry the token elsewhere).
    setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process
    // while this runs on a worker thread.
    setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The exchange carries the token: it never goes to a trace.
    setopt(h, CURLOPT_VERBOSE, 0L);
    setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(request.timeoutMs, 10'000L));
    // The option call takes variable arguments, so the compiler does not check this signature:
    // collect() must keep the form libcurl expects, and the pointer below must stay a
    // std::string*.
    setopt(h, CURLOPT_WRITEFUNCTION, collect);
    setopt(h, CURLOPT_WRITEDATA, &answer);

    if (request.method == "GET") {
        setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method == "POST")
            setopt(h, CURLOPT_POST, 1L);
        else
            setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.body) {
            // libcurl keeps this pointer without copying, so the request's body must stay
            // unchanged until the transfer ends. The explicit size lets an upload contain NUL
            // bytes. For methods such as PUT, the custom method set above replaces the POST that
            // this option implies.
            setopt(h, CURLOPT_POSTFIELDS, request.body->data());
            setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
        } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
            // A request that may carry a body says it carries none; servers refuse one without a length.
            setopt(h, CURLOPT_POSTFIELDS, "");
            setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        }
    }

    auto append = lib->slist_append;
    struct curl_slist* headers = nullptr;
    // slist_append copies the text, so the temporary string may go away at once. The list itself
    // has to live until the transfer is over and is freed after it.
    for (auto& [name, value] : request.headers)
        headers = append(headers, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip for larger bodies, and no default content type.
    headers = append(headers, "Expect:");
    if (!request.body)
        headers = append(headers, "Content-Type:");
    setopt(h, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = lib->easy_perform(h);
    long status = 0;
    lib->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    lib->slist_free_all(headers);

    // Checked before the status: an exchange that breaks off halfway may already have delivered a
    // 200, and its partial body must not count as an answer.
    if (rc != CURLE_OK)
        return unreachable(describe(rc));
    return answered(status, answer);
}

// The request was prepared by the caller, so it is sent with the address and token of that moment.
// The queue is captured by reference and has to outlive the work, and `done` may be empty. Both
// lambdas are mutable because they move their captures on instead of copying a possibly large
// answer.
void APIClient::start(Prepared request, Background& background, MainQueue& queue,
                      std::function<void(APIResult<std::string>)> done) {
    background.run([request = std::move(request), &queue, done = std::move(done)]() mutable {
        auto result = perform(request);
        queue.post([result = std::move(result), done = std::move(done)]() mutable {
            if (done)
                done(std::move(result));
        });
    });
}

} // namespace px
