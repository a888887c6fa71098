#pragma once
#include "kit/api/APIError.h"
#include "kit/api/APIPath.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace px {

class Background;
class MainQueue;

using QueryItems = std::vector<std::pair<std::string, std::string>>;
template <class T> using APIResult = std::expected<T, APIError>;

// The one gateway to the web service: where it lives, how a request is built and sent, how a
// failure becomes an APIError with a German message, and which session token is in use.
//
// Requests are blocking (perform) and are meant for a worker thread; `start` prepares a request on
// the main thread, performs it on the background and hands the result back on the main queue.
// Every setting the requests read is safe to read from any thread.
class APIClient {
  public:
    static constexpr const char* baseKey = "PurrmanorixAPIBase";
    static constexpr const char* keychainService = "one.zeq.purrmanorix.account";

    struct Config {
        // The site address used when none is configured (and when the configured one is refused).
        std::string defaultBase;
        // The API address of the default site when it lives on a separate host; without one the
        // API is the site's "api/" folder like for any other base.
        std::optional<std::string> defaultAPIBase;
        // The configured base address ("PurrmanorixAPIBase"), asked on every use from the thread
        // that builds a request.
        std::function<std::optional<std::string>()> configuredBase;
        // An environment variable; by default the process environment.
        std::function<std::optional<std::string>(const char*)> environment;
        // The program's version for the User-Agent.
        std::string version = "?";
        // The Unix socket of the user's own service on this machine: requests to the default base
        // go there instead of to its host and port, so no other user of the machine can answer
        // them or read them.
        std::optional<std::string> localSocket;
        // Whether there is no service program on this machine to start on that socket; asked on a
        // request's thread when nothing answered there, to tell a missing service from a silent one.
        std::function<bool()> localServiceMissing;
    };

    // The name the messages give the service on a local socket.
    static constexpr const char* localServiceName = "px-service";

    explicit APIClient(Config config);
    // A client with a fixed base and token (in memory only; the keychain and the environment are
    // never used).
    APIClient(std::string base, std::optional<std::string> token, Config config);
    APIClient(std::string base, std::optional<std::string> token);

    // ---- settings (any thread)
    std::string clientName() const;
    void setClientName(std::string name);
    std::optional<std::string> deviceName() const;
    void setDeviceName(std::optional<std::string> name);

    // ---- addresses
    // The site address in use: the fixed one, a configured one that passes the rules (https, or
    // http to a local host), or the default.
    std::string base() const;
    std::string apiBase() const { return apiBase(base()); }
    std::string apiBase(const std::string& site) const;
    APIResult<std::string> endpoint(const APIPath& path, const QueryItems& query = {}) const;
    bool isLocal() const;
    std::string host() const;
    // The socket requests go through: the configured local socket while the base in use is the
    // default one; empty otherwise.
    std::string unixSocket() const;
    // Whether `base` is an address the client may use: https anywhere, plain http only to
    // "localhost", "127.0.0.1" or "::1".
    static bool acceptableBase(const std::string& base);
    static bool isLocalAddress(const std::string& address);

    // ---- the token
    bool usesTestToken() const;
    std::optional<std::string> token() const;
    // The keychain account of the base in use: "token" for the default site, else
    // "token@host[:port]", so tokens of different servers never overwrite each other.
    std::string keychainAccount() const;
    std::string keychainAccount(const std::string& base) const;
    // Keeps a new token, or forgets it when given none. Runs onTokenStored with the account.
    void storeToken(std::optional<std::string> token);
    // A token the keychain holds for `account`, read at start.
    void adoptStoredToken(const std::string& account, std::optional<std::string> token);
    // Told of every kept or forgotten token (main thread), to write it to the keychain.
    std::function<void(const std::string& account, std::optional<std::string> token)> onTokenStored;
    // An opaque tag of a token (never 0); equal tags mean the same token.
    static std::uint64_t tokenTag(const std::optional<std::string>& token);
    std::uint64_t tokenTagInUse() const { return tokenTag(token()); }

    // ---- requests
    // A request with everything resolved at one moment: address, headers, token.
    struct Prepared {
        std::string method;
        std::string url;
        std::string host;                     // named in the offline message
        std::string unixSocket;               // empty: the address's host and port
        std::function<bool()> serviceMissing; // see Config::localServiceMissing
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> body;
        long timeoutMs = 20'000;
        std::uint64_t tokenTag = 0;
        std::optional<APIError> refused; // the request could not be built; performing gives this
    };
    Prepared prepare(const std::string& method, const APIPath& path, const QueryItems& query = {},
                     const std::optional<nlohmann::json>& body = std::nullopt, bool auth = true) const;
    Prepared prepareUpload(const APIPath& path, std::string data, const std::string& mime,
                           const std::string& filename, const std::optional<std::string>& recordId) const;
    // The sign-out notice: POST auth/logout with only the token that it ends.
    Prepared prepareLogout(const std::string& token) const;
    // Sends the request and waits for the answer; the body of a 2xx answer, else the error.
    static APIResult<std::string> perform(const Prepared& request);

    // prepare + perform, for callers already off the main thread.
    APIResult<std::string> call(const std::string& method, const APIPath& path, const QueryItems& query = {},
                                const std::optional<nlohmann::json>& body = std::nullopt,
                                bool auth = true) const {
        return perform(prepare(method, path, query, body, auth));
    }

    // Prepares now, performs on `background`, and runs `done` with the result on `queue`.
    static void start(Prepared request, Background& background, MainQueue& queue,
                      std::function<void(APIResult<std::string>)> done);

    // The answer as JSON read by `read`; a body that does not parse or that `read` refuses gives
    // "Die Antwort des Servers war nicht lesbar." with status -1.
    template <class T, class F> static APIResult<T> decode(const std::string& body, F read) {
        auto j = nlohmann::json::parse(body, nullptr, false);
        if (j.is_discarded())
            return std::unexpected(APIError::unreadableAnswer());
        try {
            std::optional<T> v = read(j);
            if (v)
                return std::move(*v);
        } catch (const nlohmann::json::exception&) {
        }
        return std::unexpected(APIError::unreadableAnswer());
    }

    // "Purrmanorix-<client>/<version>".
    std::string userAgent() const;
    // Header values with control characters are refused, so nothing from outside can add a header.
    static bool safeHeaderValue(std::string_view value);

  private:
    std::optional<std::string> testToken() const;
    std::optional<std::string> env(const char* name) const;

    Config config_;
    std::optional<std::string> fixedBase_;
    bool usesFixedToken_ = false;

    mutable std::mutex mutex_;
    std::string clientName_ = "ios";
    std::optional<std::string> deviceName_;
    std::optional<std::string> fixedToken_;
    bool droppedTestToken_ = false;
    std::map<std::string, std::string> stored_; // keychain account -> token
};

} // namespace px
