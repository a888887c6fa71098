#pragma once
#include "service/RequestWatch.h"
#include "service/Store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px::service {

// The account a request's bearer token belongs to.
struct Caller {
    std::int64_t accountId = 0;
    std::string email;
    std::string tokenHash;
};

// The web service: an HTTP server over the store. Each REST group registers its handlers from a
// file of its own; they share the store, the clock and the token check held here.
class Service {
  public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0; // 0: any free port
        // A Unix socket to listen on instead of host and port: the service of one user, in a
        // folder only that user may enter.
        std::string socketPath;
        std::string database;
        // Workers kept ready; more are started while all are busy, up to maxWorkers.
        int threads = 64;
        int maxWorkers = 512;
        // How long a request, head and body, may take to arrive, however slowly it trickles in.
        std::chrono::milliseconds requestLimit{10000};
        // Hand the sign-in code back in the answer to anyone who asks for one. For tests on a TCP
        // address only: whoever can connect could sign in to any account.
        bool codesInAnswers = false;
        // The directory of veterinary practices; empty: the one shipped with the service.
        std::string vetsFile;
    };

    static Result<std::unique_ptr<Service>> create(const Options& options);
    ~Service();

    // The port the server is bound to (0 on a Unix socket).
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    const std::string& socketPath() const { return socketPath_; }
    // Serves until stop(); returns false when the server could not run.
    bool run();
    void stop();

    // What the handlers share.
    Store& store() { return *store_; }
    // Whether the current request's answer may carry the sign-in code: no mail leaves this
    // machine, so the code goes to the service's own user (the other end of its Unix socket runs
    // as that user), or to anyone when the service was started so for tests.
    bool handsOutCodes() const;
    std::int64_t nowMs() const;
    // The account of the request's "Authorization: Bearer" token; absent (and a 401 answered) when
    // the token is missing, unknown or revoked.
    std::optional<Caller> authenticate(const httplib::Request& req, httplib::Response& res);
    // A signed-in caller's request whose body is a JSON object; absent (and a 401 or 400 answered)
    // otherwise.
    struct CallerRequest {
        Caller caller;
        nlohmann::json body;
    };
    std::optional<CallerRequest> authenticateWithBody(const httplib::Request& req, httplib::Response& res);
    // Answers a signed-in caller with what `read` finds for its account in one transaction.
    using AccountRead = std::function<Result<nlohmann::json>(Store::Tx&, std::int64_t account)>;
    void answerRead(const httplib::Request& req, httplib::Response& res, const AccountRead& read);

    // Adds a handler under /api/.
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void post(const std::string& path, Handler h);
    void get(const std::string& path, Handler h);
    void put(const std::string& path, Handler h);
    void del(const std::string& path, Handler h);
    void patch(const std::string& path, Handler h);

    // The bodies a request may carry: a signed-in caller's up to the size of a document, anyone
    // else's (asking for a code, signing in) far smaller.
    static constexpr std::size_t maxBodyBytes = 2 * 1024 * 1024;
    static constexpr std::size_t maxAnonymousBodyBytes = 64 * 1024;

  private:
    Service() = default;
    Handler guarded(Handler h);
    // The account of the request's bearer token, if it has a live one.
    Result<std::optional<Caller>> caller(const httplib::Request& req);
    // From the head alone: whether the request's body is read, and how much of it. False when
    // the request is answered here (and the connection then closed).
    bool admit(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<Store> store_;
    // Outlives the server, whose worker queue reports to it.
    std::unique_ptr<RequestWatch> watch_;
    httplib::Server server_;
    std::string host_;
    int port_ = 0;
    std::string socketPath_;
    // Held while the service runs on a Unix socket: the one service of that socket.
    int socketLock_ = -1;
    bool codesInAnswers_ = false;
};

} // namespace px::service
