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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace px::service {

namespace {

// The database holds e-mail addresses and health records: its folder is the user's alone when the
// service creates it, and so are the database and its journals.
Result<void> prepareDatabaseFolder(const std::string& database) {
    auto folder = std::filesystem::path(database).parent_path();
    if (folder.empty())
        return {};
    std::error_code ec;
    if (std::filesystem::exists(folder, ec))
        return {};
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("service", errno, "cannot create " + folder.string() + ": " + std::strerror(errno));
    return {};
}

void privateDatabaseFiles(const std::string& database) {
    for (const char* suffix : {"", "-wal", "-shm"})
        ::chmod((database + suffix).c_str(), 0600);
}

// A folder that only this user may enter, read or write.
bool privateFolder(const std::filesystem::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Whether a service answers on the Unix socket at `path`.
bool socketAnswers(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return answers;
}

// Takes the lock beside the socket and clears a socket file left by a service that is gone. The
// lock's file descriptor, held for the life of the service.
Result<int> claimSocket(const std::string& path) {
    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("service", errno, "cannot create " + folder.string() + ": " + std::strerror(errno));
        // Anyone who may write here could put a service of their own in this one's place.
        if (!privateFolder(folder))
            return fail("service", EPERM,
                        "cannot listen on " + path + ": " + folder.string() +
                            " must belong to this user and be closed to others (mode 0700)");
    }
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail("service", errno, "cannot open " + lockPath + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail("service", EADDRINUSE, "cannot listen on " + path + ": another px-service runs there");
    }
    // Under the lock, a socket file that nobody answers on is left over from a service that died.
    if (socketAnswers(path)) {
        ::close(fd);
        return fail("service", EADDRINUSE, "cannot listen on " + path + ": another px-service runs there");
    }
    ::unlink(path.c_str());
    return fd;
}

} // namespace

Result<std::unique_ptr<Service>> Service::create(const Options& options) {
    std::unique_ptr<Service> s(new Service());
    const bool onSocket = !options.socketPath.empty();
    // The address first: a second service on a taken address ends before it opens the database.
    if (onSocket) {
        auto lock = claimSocket(options.socketPath);
        if (!lock)
            return std::unexpected(lock.error());
        s->socketLock_ = *lock;
        s->socketPath_ = options.socketPath;
    }
    if (auto folder = prepareDatabaseFolder(options.database); !folder)
        return std::unexpected(folder.error());
    auto store = Store::open(options.database);
    if (!store)
        return std::unexpected(store.error());
    privateDatabaseFiles(options.database);
    s->store_ = std::move(*store);
    s->host_ = onSocket ? options.socketPath : options.host;
    s->codesInAnswers_ = options.codesInAnswers;

    RequestWatch::Limits limits;
    limits.request = options.requestLimit;
    limits.workers = std::size_t(std::max(1, options.threads));
    limits.maxWorkers = std::size_t(std::max(options.threads, options.maxWorkers));
    limits.bodyBytes = maxAnonymousBodyBytes;
    s->watch_ = std::make_unique<RequestWatch>(limits);
    s->server_.new_task_queue = [watch = s->watch_.get()] { return watch->makeQueue(); };
    // Documents are the largest requests; everything else is far smaller.
    static_assert(maxBodyBytes >= HealthRoutes::maxDocumentBytes);
    s->server_.set_payload_max_length(maxBodyBytes);
    s->server_.set_keep_alive_timeout(2);
    s->server_.set_read_timeout(10, 0);
    s->server_.set_write_timeout(10, 0);
    s->server_.set_error_handler([watch = s->watch_.get()](const httplib::Request&, httplib::Response& res) {
        // A request that broke a limit while it was read is told which.
        switch (watch->broken()) {
        case RequestWatch::Broken::head:
            res.status = 431;
            res.body.clear();
            break;
        case RequestWatch::Broken::body:
            res.status = 413;
            res.body.clear();
            break;
        case RequestWatch::Broken::none:
            break;
        }
        // Errors that a handler already described keep their body.
        if (res.body.empty())
            reply::error(res, res.status,
                         res.status == 404                        ? "Nicht gefunden."
                         : res.status == 413 || res.status == 431 ? "Die Anfrage ist zu groß."
                                                                  : reply::badRequest);
    });

    // The library listens with a backlog of five; many clients connecting at once would have their
    // connections dropped and retried a second later. The listening socket gets a real backlog once
    // bound (listen may be called again on it).
    auto listening = std::make_shared<int>(-1);
    s->server_.set_socket_options([listening](socket_t sock) {
        // Not the library's default SO_REUSEPORT: with it a second service binds the same address
        // without error and the kernel splits the requests between two databases. SO_REUSEADDR
        // only lets a restart bind while old connections linger.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listening = sock;
    });

    // Both run once the head is in and before any of the body is read. A client that waits for
    // leave to send its body ("Expect: 100-continue") is answered before it sends it.
    s->server_.set_expect_100_continue_handler(
        [svc = s.get()](const httplib::Request& req, httplib::Response& res) {
            return svc->admit(req, res) ? 100 : res.status;
        });
    s->server_.set_pre_routing_handler([svc = s.get()](const httplib::Request& req, httplib::Response& res) {
        return svc->admit(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
    });

    s->server_.set_post_routing_handler(
        [watch = s->watch_.get()](const httplib::Request& req, httplib::Response& res) {
            watch->bodyFollows(!res.body.empty() && req.method != "HEAD");
        });

    // Written out: a kept-alive connection now waits for its next head, under the limit again.
    s->server_.set_logger(
        [watch = s->watch_.get()](const httplib::Request&, const httplib::Response&) { watch->answered(); });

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

    if (onSocket) {
        s->server_.set_address_family(AF_UNIX);
        errno = 0;
        if (!s->server_.bind_to_port(options.socketPath, 1))
            return fail("service", errno,
                        "cannot listen on " + options.socketPath +
                            (errno ? std::string(": ") + std::strerror(errno) : std::string()));
        // Only this user may connect; the folder already keeps everyone else out.
        ::chmod(options.socketPath.c_str(), 0600);
        if (*listening >= 0)
            ::listen(*listening, SOMAXCONN);
        return s;
    }
    int port = options.port;
    errno = 0;
    if (port == 0)
        port = s->server_.bind_to_any_port(options.host);
    else if (!s->server_.bind_to_port(options.host, port))
        port = -1;
    if (port <= 0) {
        std::string why = errno == EADDRINUSE ? "the address is in use"
                          : errno             ? std::strerror(errno)
                                              : "the address cannot be bound";
        return fail("service", errno ? errno : 1,
                    "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + why);
    }
    if (*listening >= 0)
        ::listen(*listening, SOMAXCONN);
    s->port_ = port;
    return s;
}

Service::~Service() {
    server_.stop();
    if (socketLock_ >= 0) {
        // Still under the lock: no newer service can have put its socket here yet.
        ::unlink(socketPath_.c_str());
        ::close(socketLock_);
    }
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

bool Service::handsOutCodes() const {
    return codesInAnswers_ || watch_->peerIsThisUser();
}

namespace {

// Content-Length as a number (any length beyond what a body could be as the largest one); absent
// when it is not a number.
std::optional<std::uint64_t> announcedLength(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = std::min<std::uint64_t>(n * 10 + std::uint64_t(c - '0'), std::uint64_t(1) << 60);
    }
    return n;
}

bool sameText(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

bool Service::admit(const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&](int status, const char* message) {
        watch_->refuse();
        reply::error(res, status, message);
        res.set_header("Connection", "close");
        return false;
    };
    // The library would unpack a compressed body without any limit on what comes out.
    if (req.has_header("Content-Encoding") && !sameText(req.get_header_value("Content-Encoding"), "identity"))
        return refuse(415, reply::badRequest);
    const bool chunked = req.has_header("Transfer-Encoding");
    if (chunked && !sameText(req.get_header_value("Transfer-Encoding"), "chunked"))
        return refuse(501, reply::badRequest);
    std::uint64_t length = 0;
    if (!chunked) {
        const auto lengths = req.get_header_value_count("Content-Length");
        if (lengths == 0) {
            // HTTP/1.1: a request without Content-Length and without a transfer coding has no
            // body. The library would instead read until the client closes. The request it
            // reads into is its own, not a constant.
            const_cast<httplib::Request&>(req).headers.emplace("Content-Length", "0");
        } else {
            auto n = announcedLength(req.get_header_value("Content-Length"));
            for (std::size_t i = 1; n && i < lengths; ++i)
                if (announcedLength(req.get_header_value("Content-Length", i)) != n)
                    n.reset();
            if (!n)
                return refuse(400, reply::badRequest);
            length = *n;
        }
    }
    // Bodies beyond the small ones are read for a signed-in caller only: the token is checked
    // before any of it is.
    bool signedIn = false;
    if (chunked || length > maxAnonymousBodyBytes) {
        auto found = caller(req);
        if (!found) {
            std::fprintf(stderr, "px-service: %s\n", found.error().message.c_str());
            return refuse(500, reply::internal);
        }
        signedIn = found->has_value();
    }
    const std::size_t allowed = signedIn ? maxBodyBytes : maxAnonymousBodyBytes;
    if (!chunked && length > allowed)
        return req.has_header("Authorization") && !signedIn ? refuse(401, reply::notSignedIn)
                                                            : refuse(413, "Die Anfrage ist zu groß.");
    // A flood of large bodies would have the service hold them all at once (and parse them); beyond
    // a few at a time the service is busy.
    if ((chunked || length > maxAnonymousBodyBytes) &&
        !watch_->reserveLargeBody(chunked ? allowed : std::size_t(length)))
        return refuse(503, reply::busy);
    // Room for what was read with the head beyond its end, and for a chunked body's framing.
    constexpr std::size_t slack = 64 * 1024;
    watch_->allowBody((chunked ? allowed : std::size_t(length)) + slack);
    return true;
}

Service::Handler Service::guarded(Handler h) {
    return [this, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        // The request is in; what the handler does is not the client's time.
        watch_->handling(true);
        try {
            h(req, res);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "px-service: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         e.what());
            reply::error(res, 500, reply::internal);
        }
        watch_->handling(false);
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

Result<std::optional<Caller>> Service::caller(const httplib::Request& req) {
    auto header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!header.starts_with(prefix) || header.size() <= prefix.size())
        return std::optional<Caller>();
    auto hash = secrets::sha256Hex(std::string_view(header).substr(prefix.size()));
    return store_->transaction<std::optional<Caller>>([&](Store::Tx& tx) -> Result<std::optional<Caller>> {
        auto rows = tx.query("SELECT a.id, a.email FROM sessions s JOIN accounts a ON a.id = s.account_id "
                             "WHERE s.token_hash = ? AND s.revoked_ms IS NULL",
                             {hash});
        if (!rows)
            return std::unexpected(rows.error());
        if (rows->empty())
            return std::optional<Caller>();
        auto& r = rows->front();
        return std::optional<Caller>(Caller{Store::integer(r[0]), Store::text(r[1]).value_or(""), hash});
    });
}

std::optional<Caller> Service::authenticate(const httplib::Request& req, httplib::Response& res) {
    auto found = caller(req);
    if (!found) {
        std::fprintf(stderr, "px-service: %s\n", found.error().message.c_str());
        reply::error(res, 500, reply::internal);
        return std::nullopt;
    }
    if (*found)
        return *found;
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
