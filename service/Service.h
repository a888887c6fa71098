#pragma once
#include "service/HeadDeadline.h"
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
        int threads = 64;
        // How long a request head may take to arrive, however slowly it trickles in.
        std::chrono::milliseconds headLimit{10000};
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
    // Whether the server listens on a loopback address only: the codes are then handed out in
    // the answer, as no mail leaves a development machine.
    bool local() const { return local_; }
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

    // Host part of a listen address counts as loopback.
    static bool isLoopback(const std::string& host);

  private:
    Service() = default;
    Handler guarded(Handler h);

    std::unique_ptr<Store> store_;
    // Outlives the server, whose worker queue reports to it.
    std::unique_ptr<HeadDeadline> heads_;
    httplib::Server server_;
    std::string host_;
    int port_ = 0;
    std::string socketPath_;
    // Held while the service runs on a Unix socket: the one service of that socket.
    int socketLock_ = -1;
    bool local_ = false;
};

} // namespace px::service
