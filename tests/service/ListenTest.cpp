// Where px-service listens: one service per address, a user's own socket, private files, and
// requests whose head says nothing of a body.
#include "ServiceProcess.h"
#include "kit/api/APIClient.h"
#include "tests/common/Spawn.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A px-service run with its standard output and error kept apart; `ready` once it said it listens.
struct ServiceRun {
    pid_t pid = -1;
    bool ready = false;
    std::string out, err;
    int status = -1; // exit status once it ended

    explicit ServiceRun(std::vector<std::string> args) {
        int o[2], e[2];
        if (::pipe2(o, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0)
            return;
        pid = px::test::spawn(std::string(PX_BIN_DIR) + "/px-service", std::move(args), [&] {
            ::dup2(o[1], 1);
            ::dup2(e[1], 2);
        });
        ::close(o[1]);
        ::close(e[1]);
        // Until it says it listens, or ends (both pipes close): the first line decides.
        pollfd fds[2] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}};
        int open = 2;
        while (open > 0 && out.find('\n') == std::string::npos) {
            if (::poll(fds, 2, 30'000) <= 0)
                break;
            for (auto& f : fds) {
                if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP)))
                    continue;
                char buf[512];
                ssize_t n = ::read(f.fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(f.fd);
                    f.fd = -1;
                    --open;
                    continue;
                }
                (f.fd == o[0] ? out : err).append(buf, std::size_t(n));
            }
        }
        ready = out.find("listening on") != std::string::npos;
        for (auto& f : fds)
            if (f.fd >= 0)
                ::close(f.fd);
        if (!ready)
            wait();
    }
    ~ServiceRun() { stop(SIGTERM); }
    int wait() {
        if (pid > 0) {
            int st = 0;
            ::waitpid(pid, &st, 0);
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            pid = -1;
        }
        return status;
    }
    void stop(int sig) {
        if (pid > 0) {
            ::kill(pid, sig);
            wait();
        }
    }
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Sends `request` as it is and returns the status line of the answer.
std::string statusLine(const sockaddr* addr, socklen_t len, int family, const std::string& request) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, addr, len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return "no connection";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (answer.find("\r\n") == std::string::npos && ::poll(&p, 1, 30'000) > 0) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        answer.append(buf, std::size_t(n));
    }
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

std::string tcpStatusLine(int port, const std::string& request) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return statusLine(reinterpret_cast<sockaddr*>(&a), sizeof a, AF_INET, request);
}

} // namespace

TEST(ServiceListen, ASecondServiceOnATakenPortEndsWithAClearLine) {
    px::test::TempDir dir("px-listen");
    px::test::ServiceProcess first(dir.path / "one.sqlite");
    ASSERT_TRUE(first.running());
    const std::string address = "127.0.0.1:" + std::to_string(first.port());
    ServiceRun second({"--listen", address, "--db", (dir.path / "two.sqlite").string()});
    EXPECT_FALSE(second.ready) << second.out;
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.err.find("cannot listen on " + address + ": the address is in use"), std::string::npos)
        << second.err;
    // The address stays the first one's.
    EXPECT_EQ(tcpStatusLine(first.port(), "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 401 Unauthorized");
}

TEST(ServiceListen, AUsersSocketServesOneServiceAndOutlivesACrash) {
    px::test::TempDir dir("px-listen");
    const fs::path socket = dir.path / "rt" / "purrmanorix" / "service.sock";
    const fs::path data = dir.path / "data" / "Purrmanorix";
    fs::create_directories(dir.path / "rt");
    fs::permissions(dir.path / "rt", fs::perms::owner_all);
    const std::vector<std::string> args{"--socket", socket.string(), "--db",
                                        (data / "service.sqlite").string()};
    {
        ServiceRun first(args);
        ASSERT_TRUE(first.ready) << first.err;
        EXPECT_EQ(first.out, "px-service: listening on unix:" + socket.string() + "\n");
        // Only this user reaches it, and only this user reads what it keeps.
        EXPECT_EQ(modeOf(socket.parent_path()), 0700u);
        EXPECT_EQ(modeOf(socket), 0600u);
        EXPECT_EQ(modeOf(data), 0700u);
        EXPECT_EQ(modeOf(data / "service.sqlite"), 0600u);

        ServiceRun second(args);
        EXPECT_FALSE(second.ready);
        EXPECT_NE(second.status, 0);
        EXPECT_NE(second.err.find("cannot listen on " + socket.string() + ": another px-service runs there"),
                  std::string::npos)
            << second.err;

        // The client reaches it through the socket with the default base; a configured base
        // elsewhere does not go there.
        px::APIClient::Config c;
        c.defaultBase = "http://127.0.0.1:8741";
        c.localSocket = socket.string();
        px::APIClient client(c);
        auto started =
            client.call("POST", "auth/start", {}, nlohmann::json{{"email", "a@example.org"}}, false);
        ASSERT_TRUE(started) << started.error().message;
        EXPECT_TRUE(nlohmann::json::parse(*started).contains("devCode")) << "a user's own service is local";
        first.stop(SIGKILL);
        // Gone: the message names the service on this machine, not the network.
        auto gone = client.call("POST", "auth/start", {}, nlohmann::json{{"email", "a@example.org"}}, false);
        ASSERT_FALSE(gone);
        EXPECT_TRUE(gone.error().localService);
        EXPECT_EQ(gone.error().status, px::APIError::offline);
        EXPECT_NE(gone.error().message.find("px-service"), std::string::npos) << gone.error().message;
    }
    // The killed service left its socket file; the next one takes its place.
    ASSERT_TRUE(fs::exists(socket));
    ServiceRun again(args);
    EXPECT_TRUE(again.ready) << again.err;
}

TEST(ServiceListen, AFolderOthersMayEnterIsRefusedForTheSocket) {
    px::test::TempDir dir("px-listen");
    fs::create_directories(dir.path / "open");
    fs::permissions(dir.path / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    ServiceRun run({"--socket", (dir.path / "open" / "service.sock").string(), "--db",
                    (dir.path / "service.sqlite").string()});
    EXPECT_FALSE(run.ready);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("must belong to this user and be closed to others"), std::string::npos) << run.err;
}

// HTTP/1.1: without Content-Length and without a transfer coding a request has no body. It is
// answered at once, and the token is checked first.
TEST(ServiceListen, ARequestWithoutLengthHasAnEmptyBody) {
    px::test::TempDir dir("px-listen");
    px::test::ServiceProcess service(dir.path / "service.sqlite");
    ASSERT_TRUE(service.running());
    EXPECT_EQ(
        tcpStatusLine(service.port(),
                      "POST /api/auth/logout HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer nope\r\n\r\n"),
        "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(tcpStatusLine(service.port(), "POST /api/auth/start HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 400 Bad Request");
}

// A client that sends its request head a line at a time, slowly enough for every single read to
// succeed, holds a worker for as long as it trickles. The service cuts a head that takes longer
// than its limit (ten seconds), so that such clients cannot starve everyone else.
TEST(ServiceListen, ClientsThatTrickleTheirHeadsAreCutAndOthersServed) {
    px::test::TempDir dir("px-listen");
    px::test::ServiceProcess service(dir.path / "service.sqlite"); // 16 workers
    ASSERT_TRUE(service.running());

    constexpr int slowClients = 24;
    std::atomic<bool> done{false};
    std::atomic<int> cut{0};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < slowClients; ++i)
        tricklers.emplace_back([&] {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(std::uint16_t(service.port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            std::string line = "GET /api/me HTTP/1.1\r\n";
            // A header line every half second, for up to three minutes: far past the limit.
            for (int n = 0; n < 360 && !done; ++n) {
                if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0)
                    break;
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 500) > 0) {
                    char buf[64];
                    if (::recv(fd, buf, sizeof buf, 0) <= 0)
                        break;
                }
                line = "X-Slow-" + std::to_string(n) + ": yes\r\n";
            }
            if (!done)
                ++cut;
            ::close(fd);
        });

    // Meanwhile an ordinary request is answered (it waits at most for the limit to cut the others),
    // while those clients are still trickling.
    EXPECT_EQ(tcpStatusLine(service.port(), "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 401 Unauthorized");
    // And every slow client is cut, not served.
    for (int i = 0; i < 600 && cut < slowClients; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cut, slowClients);
    done = true;
    for (auto& t : tricklers)
        t.join();
}

// No mail leaves this machine, so the sign-in code comes back in the answer: on a TCP address
// anyone on the machine could ask for it, so it does only when the service was told to, for tests
// (a Unix socket hands it to its own user, above).
TEST(ServiceListen, SignInCodesComeBackOverTcpOnlyWhenAskedFor) {
    px::test::TempDir dir("px-listen");
    for (bool codes : {false, true}) {
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db",
                                      (dir.path / "service.sqlite").string()};
        if (codes)
            args.push_back("--codes-in-answers");
        ServiceRun run(args);
        ASSERT_TRUE(run.ready) << run.err;
        const std::string base =
            run.out.substr(run.out.find("http://"), run.out.find('\n') - run.out.find("http://"));
        px::APIClient client(base, std::nullopt);
        auto started =
            client.call("POST", "auth/start", {}, nlohmann::json{{"email", "a@example.org"}}, false);
        ASSERT_TRUE(started) << started.error().message;
        EXPECT_EQ(nlohmann::json::parse(*started).contains("devCode"), codes) << *started;
    }
    ServiceRun help({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--codes-in-answers"), std::string::npos) << help.out;
}

// A connection given up before it was taken, or a moment without buffers, is no reason to stop
// serving: accept(2) says to try again.
TEST(ServiceListen, AcceptErrorsOfSingleConnectionsDoNotEndTheService) {
    px::test::TempDir dir("px-listen");
    ::setenv("LD_PRELOAD", PX_BIN_DIR "/libpx_accept_faults.so", 1);
    ::setenv("PX_ACCEPT_FAULTS",
             (std::to_string(ECONNABORTED) + "," + std::to_string(ENOBUFS) + "," + std::to_string(EPROTO) +
              "," + std::to_string(ENOMEM) + "," + std::to_string(EPERM))
                 .c_str(),
             1);
    // The sanitizer's runtime wants to come first; the stand-in does nothing it would check.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string oldAsan = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(),
             1);
    ServiceRun run({"--listen", "127.0.0.1:0", "--db", (dir.path / "service.sqlite").string()});
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("PX_ACCEPT_FAULTS");
    if (asan)
        ::setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    ASSERT_TRUE(run.ready) << run.err;
    const int port = std::stoi(run.out.substr(run.out.rfind(':') + 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tcpStatusLine(port, "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n"),
                  "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(::kill(run.pid, 0), 0) << "the service ended";
}

// Out of descriptors, the service takes no connection it could not give its time limit, and waits
// for descriptors to come free instead of trying again and again; then it serves again.
TEST(ServiceListen, OutOfDescriptorsNoConnectionGoesUnwatchedAndTheServiceWaits) {
    px::test::TempDir dir("px-listen");
    ServiceRun run({"--listen", "127.0.0.1:0", "--db", (dir.path / "service.sqlite").string()});
    ASSERT_TRUE(run.ready) << run.err;
    const int port = std::stoi(run.out.substr(run.out.rfind(':') + 1));
    const std::string request = "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n";
    rlimit original{};
    ASSERT_EQ(::prlimit(run.pid, RLIMIT_NOFILE, nullptr, &original), 0);
    // The limit is on descriptor numbers: it goes just below the (free + 1)th number not in use.
    auto allowFree = [&](int free) {
        // Once the connections before have been closed: only the listening socket is left.
        for (int i = 0; i < 100; ++i) {
            int sockets = 0;
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(run.pid) + "/fd")) {
                std::error_code ec;
                sockets += fs::read_symlink(e.path(), ec).string().starts_with("socket:");
            }
            if (sockets <= 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // And once nothing opens a descriptor for a moment (a thread that starts may).
        auto listing = [&] {
            std::set<int> open;
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(run.pid) + "/fd"))
                open.insert(std::stoi(e.path().filename().string()));
            return open;
        };
        std::set<int> open = listing();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            auto again = listing();
            if (again == open)
                break;
            open = again;
        }
        int limit = 0;
        for (int unused = 0;; ++limit)
            if (!open.contains(limit) && unused++ == free)
                break;
        rlimit r{rlim_t(limit), original.rlim_max};
        return ::prlimit(run.pid, RLIMIT_NOFILE, &r, nullptr) == 0;
    };
    auto connectTcp = [&] {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };

    // One descriptor left: enough to take a connection, not to watch it. A client that trickles its
    // head would be served without a limit for as long as it trickles; it is closed instead.
    ASSERT_TRUE(allowFree(1));
    int trickler = connectTcp();
    bool ended = false;
    const std::string start = "GET /api/me HTTP/1.1\r\n";
    ::send(trickler, start.data(), start.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 120 && !ended; ++i) {
        pollfd p{trickler, POLLIN, 0};
        char buf[64];
        if (::poll(&p, 1, 500) > 0 && ::recv(trickler, buf, sizeof buf, 0) <= 0)
            ended = true;
        else if (::send(trickler, "X", 1, MSG_NOSIGNAL) < 0)
            ended = true;
    }
    ::close(trickler);
    EXPECT_TRUE(ended) << "a connection went without its time limit";

    // None left: a waiting connection stays in the backlog, and the listening thread sleeps between
    // its tries rather than spinning (each try of the library's own loop sleeps once).
    ASSERT_TRUE(allowFree(0));
    int waiting = connectTcp();
    ::send(waiting, request.data(), request.size(), MSG_NOSIGNAL);
    auto switches = [&] {
        std::ifstream status("/proc/" + std::to_string(run.pid) + "/task/" + std::to_string(run.pid) +
                             "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stol(line.substr(line.find(':') + 1));
        return -1L;
    };
    const long before = switches();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long tries = switches() - before;
    EXPECT_LT(tries, 100) << "the listening thread spun";

    // Descriptors free again: the service serves again (the waiting client is answered, or was
    // closed if it was taken while a single descriptor was free).
    rlimit back = original;
    ASSERT_EQ(::prlimit(run.pid, RLIMIT_NOFILE, &back, nullptr), 0);
    pollfd p{waiting, POLLIN, 0};
    EXPECT_GT(::poll(&p, 1, 30'000), 0) << "the waiting client was left hanging";
    ::close(waiting);
    EXPECT_EQ(tcpStatusLine(port, request), "HTTP/1.1 401 Unauthorized");
}

// Answers on a kept-alive TCP connection go out at once: without TCP_NODELAY the second of the
// library's two writes of an answer waited for the client's delayed acknowledgement of the first.
// The test looks at the service's own end of its connection.
TEST(ServiceListen, TcpConnectionsSendWithoutDelay) {
    px::test::TempDir dir("px-listen");
    ServiceRun run({"--listen", "127.0.0.1:0", "--db", (dir.path / "service.sqlite").string()});
    ASSERT_TRUE(run.ready) << run.err;
    const int port = std::stoi(run.out.substr(run.out.rfind(':') + 1));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    sockaddr_in mine{};
    socklen_t mineLength = sizeof mine;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &mineLength);
    const std::string request = "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[512];
    ASSERT_GT(::recv(client, buf, sizeof buf, 0), 0); // the service has taken the connection

    const int service = int(::syscall(SYS_pidfd_open, run.pid, 0));
    ASSERT_GE(service, 0) << std::strerror(errno);
    int nodelay = -1;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(run.pid) + "/fd")) {
        const int theirs =
            int(::syscall(SYS_pidfd_getfd, service, std::stoi(e.path().filename().string()), 0));
        if (theirs < 0)
            continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(theirs, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            peer.sin_family == AF_INET && peer.sin_port == mine.sin_port) {
            socklen_t length = sizeof nodelay;
            ::getsockopt(theirs, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length);
        }
        ::close(theirs);
        if (nodelay >= 0)
            break;
    }
    ::close(service);
    ::close(client);
    EXPECT_GT(nodelay, 0);
}
