// px-service against clients that do not play fair: bodies nested too deep, bodies and heads
// beyond any size a request of the app has, and clients that trickle their requests in.
#include "ServiceProcess.h"
#include "ServiceSignIn.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace px::test {

namespace {

using namespace std::chrono_literals;

int connectTo(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `head`, then `body` as long as the service reads it (and, when `keepSending`, filler after
// it for up to a minute), and returns the status line of the answer ("" when the connection ended
// without one).
std::string exchange(int port, const std::string& head, const std::string& body = {},
                     bool keepSending = false) {
    int fd = connectTo(port);
    if (fd < 0)
        return "no connection";
    std::string out = head + body;
    std::size_t sent = 0;
    std::string answer;
    const std::string filler(64 * 1024, 'x');
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (answer.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        const bool more = sent < out.size() || keepSending;
        pollfd p{fd, short(POLLIN | (more ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 1000) < 0)
            break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[512];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            answer.append(buf, std::size_t(n));
        } else if (p.revents & POLLOUT) {
            const std::string& from = sent < out.size() ? out : filler;
            const std::size_t at = sent < out.size() ? sent : 0;
            ssize_t n = ::send(fd, from.data() + at, from.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                keepSending = false, sent = out.size();
            else if (n > 0 && sent < out.size())
                sent += std::size_t(n);
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

std::string chunked(std::size_t bytes) {
    std::string out;
    const std::string piece(8 * 1024, 'a');
    for (std::size_t done = 0; done < bytes; done += piece.size())
        out += "2000\r\n" + piece + "\r\n";
    return out + "0\r\n\r\n";
}

// {"a":{"a":...{}...}} nested `depth` objects deep.
std::string nested(int depth) {
    std::string s;
    for (int i = 1; i < depth; ++i)
        s += "{\"a\":";
    s += "{}";
    s.append(std::size_t(depth - 1), '}');
    return s;
}

struct Hostile : ::testing::Test {
    TempDir dir{"px-hostile"};
    std::unique_ptr<ServiceProcess> started;
    std::string token;

    // The seconds a request may take to arrive; 0: the service's own limit.
    virtual int requestLimit() const { return 0; }

    void SetUp() override {
        started = std::make_unique<ServiceProcess>(dir.path / "service.sqlite", 0, requestLimit());
        ASSERT_TRUE(service().running());
        token = signInOnService(service().base(), "katze@example.org", "mac");
        ASSERT_FALSE(token.empty());
    }
    std::string head(const std::string& method, const std::string& path, const std::string& headers,
                     bool signedIn = true) {
        return method + " /api/" + path + " HTTP/1.1\r\nHost: x\r\n" +
               (signedIn ? "Authorization: Bearer " + token + "\r\n" : std::string()) + headers + "\r\n";
    }
    std::string send(const std::string& method, const std::string& path, const std::string& body,
                     bool signedIn = true) {
        return exchange(
            service().port(),
            head(method, path, "Content-Length: " + std::to_string(body.size()) + "\r\n", signedIn), body);
    }
    bool answers() { return send("GET", "me", "") == "HTTP/1.1 200 OK"; }
    ServiceProcess& service() { return *started; }
};

// Slow clients hold the service until their request's limit. On a busy machine taking in a few
// hundred of them can take longer than the usual ten seconds; with a longer limit the test still
// sees every one of them held while an ordinary client is answered, whatever the machine's load.
struct HostileWithTime : Hostile {
    int requestLimit() const override { return 40; }
};

} // namespace

// Writing a value out recurses once a level: a body nested tens of thousands of levels deep (still
// small) would take the service down. Every route refuses nesting beyond what the app sends.
TEST_F(Hostile, DeeplyNestedBodiesAreRefusedOnEveryRoute) {
    const std::string pet =
        R"({"id":"cat-1","updatedAt":1,"profile":{"name":"Minka","appearance":)" + nested(20) + "}}";
    EXPECT_EQ(send("PUT", "sync/pets", R"({"pets":[)" + pet + "]}"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(send("PUT", "sync/pets",
                   R"({"pets":[{"id":"cat-1","updatedAt":1,"profile":)" + nested(65000) + "}]}"),
              "HTTP/1.1 400 Bad Request");
    ASSERT_TRUE(answers()) << "the service died";
    const struct {
        const char* method;
        const char* path;
        bool signedIn;
    } routes[] = {{"POST", "auth/start", false}, {"POST", "auth/verify", false},
                  {"PATCH", "me", true},         {"POST", "pets", true},
                  {"POST", "home/call", true},   {"POST", "vets/search", true}};
    for (const auto& r : routes) {
        // Bodies without a token are far smaller.
        const std::string deep = nested(r.signedIn ? 65000 : 8000);
        EXPECT_EQ(send(r.method, r.path, R"({"x":)" + deep + "}", r.signedIn), "HTTP/1.1 400 Bad Request")
            << r.path;
        EXPECT_TRUE(answers()) << r.path;
    }
    // What the app itself sends still goes through: strings that look like nesting do not count.
    const std::string name = std::string(200, '{') + "\\\"[[";
    EXPECT_EQ(
        send(
            "PUT", "sync/pets",
            R"({"pets":[{"id":"cat-1","updatedAt":1,"profile":{"name":")" + name +
                R"(","appearance":{"colors":[["a",["b"]]]},"personality":{"shy":0.5}},"state":{"hunger":0.2}}]})"),
        "HTTP/1.1 200 OK");
}

// The token is checked before a body larger than a sign-in needs is read; no body is read beyond
// its limit however it comes (with a length far beyond it, chunked, or compressed); heads have a
// limit on their lines and their size.
TEST_F(Hostile, SizesBeyondTheLimitsAreRefusedUnread) {
    const std::string twoMegabytes = std::to_string(2 * 1024 * 1024);
    const struct {
        const char* what;
        std::string head;
        std::string body;
        std::string status;
    } cases[] = {
        {"a length of 10^20, not signed in",
         head("PUT", "sync/pets", "Content-Length: 100000000000000000000\r\n", false), "",
         "HTTP/1.1 413 Payload Too Large"},
        {"a length of 10^20 with a token",
         head("PUT", "sync/pets", "Content-Length: 100000000000000000000\r\n"), "",
         "HTTP/1.1 413 Payload Too Large"},
        {"a large body with a wrong token",
         head("POST", "pets/p/documents",
              "Authorization: Bearer nope\r\nContent-Length: " + twoMegabytes + "\r\n", false),
         "", "HTTP/1.1 401 Unauthorized"},
        {"a chunked body of 4 MB, not signed in",
         head("PUT", "sync/pets", "Transfer-Encoding: chunked\r\n", false), chunked(4 * 1024 * 1024),
         "HTTP/1.1 413 Payload Too Large"},
        {"a chunked body of 4 MB with a token", head("PUT", "sync/pets", "Transfer-Encoding: chunked\r\n"),
         chunked(4 * 1024 * 1024), "HTTP/1.1 413 Payload Too Large"},
        {"a chunked body within the limit",
         head("POST", "auth/start", "Transfer-Encoding: chunked\r\n", false),
         "19\r\n{\"email\":\"a@example.org\"}\r\n0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"a compressed body", head("PUT", "sync/pets", "Content-Encoding: gzip\r\nContent-Length: 10\r\n"),
         "0123456789", "HTTP/1.1 415 Unsupported Media Type"},
        {"two lengths that differ", head("PUT", "sync/pets", "Content-Length: 2\r\nContent-Length: 3\r\n"),
         "{}", "HTTP/1.1 400 Bad Request"},
        {"200 header lines",
         head("GET", "me",
              [] {
                  std::string h;
                  for (int i = 0; i < 200; ++i)
                      h += "X-Many-" + std::to_string(i) + ": yes\r\n";
                  return h;
              }()),
         "", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"a header line of 20 KB", head("GET", "me", "X-Long: " + std::string(20 * 1024, 'x') + "\r\n"), "",
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto& c : cases) {
        // The client keeps sending after its body, as one that ignores the answer would.
        EXPECT_EQ(exchange(service().port(), c.head, c.body, true), c.status) << c.what;
        EXPECT_TRUE(answers()) << c.what;
    }
}

// Large bodies take memory while they are read and parsed: a signed-in client that sends many at
// once is told that the service is busy beyond a few, and the room comes back as they end.
TEST_F(Hostile, ManyLargeBodiesAtOnceAreAnsweredBusy) {
    const std::string large = head("PUT", "sync/pets", "Content-Length: 1500000\r\n");
    std::vector<int> held;
    for (int i = 0; i < 12; ++i) {
        int fd = connectTo(service().port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, large.data(), large.size(), MSG_NOSIGNAL), ssize_t(large.size()));
        held.push_back(fd);
    }
    // 16 MB hold eleven bodies of 1.5 MB; the service waits for those and answers the twelfth.
    int busy = 0;
    std::vector<bool> answered(held.size());
    for (auto until = std::chrono::steady_clock::now() + 30s;
         busy < 1 && std::chrono::steady_clock::now() < until;) {
        for (std::size_t i = 0; i < held.size(); ++i) {
            pollfd p{held[i], POLLIN, 0};
            char buf[64] = {};
            if (!answered[i] && ::poll(&p, 1, 10) > 0) {
                answered[i] = true;
                busy += ::recv(held[i], buf, sizeof buf - 1, 0) > 0 &&
                        std::string(buf).starts_with("HTTP/1.1 503");
            }
        }
    }
    EXPECT_EQ(busy, 1);
    for (int fd : held)
        ::close(fd);
    std::string status;
    for (int i = 0; i < 100 && status != "HTTP/1.1 400 Bad Request"; ++i) {
        status = exchange(service().port(), large, std::string(1500000, ' '));
        if (status != "HTTP/1.1 400 Bad Request")
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, "HTTP/1.1 400 Bad Request") << "the room of the ended requests did not come back";
}

// A few hundred clients that send their heads or their bodies a byte at a time each hold the
// service only until their request's time limit, and meanwhile everyone else is served.
TEST_F(HostileWithTime, SlowClientsAreCutAndOthersServedMeanwhile) {
    struct Slow {
        int fd = -1;
        std::string start;
        std::string trickle;
        bool cut = false;
    };
    std::vector<Slow> slow;
    for (int i = 0; i < 200; ++i)
        slow.push_back({-1, "GET /api/me HTTP/1.1\r\n", "X", false});
    for (int i = 0; i < 200; ++i)
        slow.push_back(
            {-1, "PUT /api/sync/pets HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{", " ", false});
    for (auto& s : slow) {
        s.fd = connectTo(service().port());
        ASSERT_GE(s.fd, 0);
        ASSERT_EQ(::send(s.fd, s.start.data(), s.start.size(), MSG_NOSIGNAL), ssize_t(s.start.size()));
    }
    auto trickleAndCount = [&] {
        int cut = 0;
        for (auto& s : slow) {
            if (!s.cut) {
                pollfd p{s.fd, POLLIN, 0};
                char buf[256];
                if ((::poll(&p, 1, 0) > 0 && ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) ||
                    ::send(s.fd, s.trickle.data(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
                    s.cut = true;
            }
            cut += s.cut;
        }
        return cut;
    };

    // An ordinary client is answered while every slow one is still connected.
    int normal = connectTo(service().port());
    ASSERT_GE(normal, 0);
    const std::string request = head("GET", "me", "");
    ASSERT_EQ(::send(normal, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string answer;
    int cutBeforeAnswer = 0;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         answer.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < until;) {
        cutBeforeAnswer = trickleAndCount();
        pollfd p{normal, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char buf[512];
            ssize_t n = ::recv(normal, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            answer.append(buf, std::size_t(n));
        }
    }
    ::close(normal);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_EQ(cutBeforeAnswer, 0) << "the answer waited for slow clients to be cut";

    // And every slow one is cut by its limit however long it keeps trickling, slow bodies too.
    int cut = 0;
    for (auto until = std::chrono::steady_clock::now() + 120s;
         cut < int(slow.size()) && std::chrono::steady_clock::now() < until;) {
        cut = trickleAndCount();
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(cut, int(slow.size()));
    for (auto& s : slow)
        ::close(s.fd);
}

} // namespace px::test
