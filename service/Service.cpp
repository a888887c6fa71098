#include "service/Service.h"

#include "service/AuthRoutes.h"
#include "service/DeletionRoutes.h"
#include "service/HealthRoutes.h"
#include "service/HomeRoutes.h"
#include "service/MeRoutes.h"
#include "service/PetSyncRoutes.h"
#include "service/Reply.h"
#include "service/SampleRoutes.h"
#include "service/Secrets.h"
#include "service/VetRoutes.h"

#include <chrono>
#include <cstdio>
#include <sys/socket.h>

namespace px::service {

bool Service::isLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

Result<std::unique_ptr<Service>> Service::create(const Options& options) {
    auto store = Store::open(options.database);
    if (!store)
        return std::unexpected(store.error());
    std::unique_ptr<Service> s(new Service());
    s->store_ = std::move(*store);
    s->host_ = options.host;
    s->local_ = isLoopback(options.host);

    int threads = options.threads > 0 ? options.threads : 1;
    s->server_.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    // Documents are the largest requests; everything else is far smaller.
    s->server_.set_payload_max_length(HealthRoutes::maxDocumentBytes);
    s->server_.set_keep_alive_timeout(2);
    s->server_.set_read_timeout(10, 0);
    s->server_.set_write_timeout(10, 0);
    s->server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Errors that a handler already described keep their body.
        if (res.body.empty())
            reply::error(res, res.status,
                         res.status == 404   ? "Nicht gefunden."
                         : res.status == 413 ? "Die Anfrage ist zu groß."
                                             : reply::badRequest);
    });

    // The library listens with a backlog of five; many clients connecting at once would have their
    // connections dropped and retried a second later. The listening socket gets a real backlog once
    // bound (listen may be called again on it).
    auto listening = std::make_shared<int>(-1);
    s->server_.set_socket_options([listening](socket_t sock) {
        httplib::default_socket_options(sock);
        *listening = sock;
    });

    AuthRoutes::add(*s);
    DeletionRoutes::add(*s);
    PetSyncRoutes::add(*s);
    SampleRoutes::add(*s);
    MeRoutes::add(*s);
    HomeRoutes::add(*s);
    VetRoutes::add(*s);
    HealthRoutes::add(*s);

    auto vets =
        VetRoutes::load(*s->store_, options.vetsFile.empty() ? VetRoutes::defaultFile()
                                                             : std::filesystem::path(options.vetsFile));
    // A directory named on the command line must load; without the shipped one the service still
    // runs, with an empty directory.
    if (!vets && !options.vetsFile.empty())
        return std::unexpected(vets.error());
    if (!vets)
        std::fprintf(stderr, "px-service: no vet directory: %s\n", vets.error().message.c_str());

    int port = options.port;
    if (port == 0)
        port = s->server_.bind_to_any_port(options.host);
    else if (!s->server_.bind_to_port(options.host, port))
        port = -1;
    if (port <= 0)
        return fail("service", 1, "cannot listen on " + options.host + ":" + std::to_string(options.port));
    if (*listening >= 0)
        ::listen(*listening, SOMAXCONN);
    s->port_ = port;
    return s;
}

Service::~Service() {
    server_.stop();
}

bool Service::run() {
    return server_.listen_after_bind();
}

void Service::stop() {
    server_.stop();
}

std::int64_t Service::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Service::Handler Service::guarded(Handler h) {
    return [h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        try {
            h(req, res);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "px-service: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         e.what());
            reply::error(res, 500, reply::internal);
        }
    };
}

void Service::post(const std::string& path, Handler h) {
    server_.Post("/api/" + path, guarded(std::move(h)));
}

void Service::get(const std::string& path, Handler h) {
    server_.Get("/api/" + path, guarded(std::move(h)));
}

void Service::put(const std::string& path, Handler h) {
    server_.Put("/api/" + path, guarded(std::move(h)));
}

void Service::patch(const std::string& path, Handler h) {
    server_.Patch("/api/" + path, guarded(std::move(h)));
}

void Service::del(const std::string& path, Handler h) {
    server_.Delete("/api/" + path, guarded(std::move(h)));
}

std::optional<Caller> Service::authenticate(const httplib::Request& req, httplib::Response& res) {
    auto header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (header.starts_with(prefix) && header.size() > prefix.size()) {
        auto hash = secrets::sha256Hex(std::string_view(header).substr(prefix.size()));
        auto found = store_->transaction<std::optional<Caller>>([&](Store::Tx& tx)
                                                                    -> Result<std::optional<Caller>> {
            auto rows =
                tx.query("SELECT a.id, a.email FROM sessions s JOIN accounts a ON a.id = s.account_id "
                         "WHERE s.token_hash = ? AND s.revoked_ms IS NULL",
                         {hash});
            if (!rows)
                return std::unexpected(rows.error());
            if (rows->empty())
                return std::optional<Caller>();
            auto& r = rows->front();
            return std::optional<Caller>(Caller{Store::integer(r[0]), Store::text(r[1]).value_or(""), hash});
        });
        if (!found) {
            std::fprintf(stderr, "px-service: %s\n", found.error().message.c_str());
            reply::error(res, 500, reply::internal);
            return std::nullopt;
        }
        if (*found)
            return *found;
    }
    reply::error(res, 401, reply::notSignedIn);
    return std::nullopt;
}

std::optional<Service::CallerRequest> Service::authenticateWithBody(const httplib::Request& req,
                                                                    httplib::Response& res) {
    auto caller = authenticate(req, res);
    if (!caller)
        return std::nullopt;
    auto body = reply::objectBody(req, res);
    if (!body)
        return std::nullopt;
    return CallerRequest{std::move(*caller), std::move(*body)};
}

void Service::answerRead(const httplib::Request& req, httplib::Response& res, const AccountRead& read) {
    auto caller = authenticate(req, res);
    if (!caller)
        return;
    auto found =
        store_->transaction<nlohmann::json>([&](Store::Tx& tx) { return read(tx, caller->accountId); });
    if (!found)
        return reply::internalError(res, found.error());
    reply::json(res, 200, *found);
}

} // namespace px::service
