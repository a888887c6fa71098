// Plain HTTP with the service on this machine: what goes out on the socket, and how every kind of
// answer (and of non-answer) comes back, against a one-connection server on a Unix socket.
#include "kit/api/LocalHttp.h"
#include "kit/api/APIClient.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace px {

namespace {

// Listens on a Unix socket; serve() takes one connection, reads the request (up to the end of its
// body by Content-Length) and writes `reply` back, then closes unless told to stay silent.
class OneShotServer {
  public:
    // Binding and listening happen here, before any thread starts, so a client can connect as soon
    // as the server exists and waits in the backlog until accept(). The zeroed address supplies
    // the closing zero behind the copied path, so the path must be shorter than sun_path.
    explicit OneShotServer(const std::filesystem::path& dir) : path_((dir / "service.sock").string()) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path_.data(), path_.size());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0)
            ADD_FAILURE() << "cannot listen on " << path_;
    }
    // The thread still uses fd_, so it is joined before the descriptor is closed. If serve() was
    // called and nobody ever connects, this waits in accept() without end.
    ~OneShotServer() {
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    const std::string& path() const { return path_; }

    // With `holdFor` the connection stays open, unanswered, until that many seconds have passed.
    void serve(std::string reply, double holdFor = 0) {
        // The previous thread must have been joined through finish() before this assignment, since
        // assigning to a running std::thread ends the program. The reply is moved into the lambda
        // because the parameter is gone once serve() returns.
        thread_ = std::thread([this, reply = std::move(reply), holdFor] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            // bodyAt is the offset of the first body byte, npos until the blank line has been
            // seen. With a length of 15 the loop then reads until 15 bytes lie behind that offset;
            // without the header the length stays 0 and the head alone is enough.
            std::size_t bodyAt = std::string::npos, length = 0;
            while (bodyAt == std::string::npos || request.size() < bodyAt + length) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                // When the client closes or the read fails, the loop ends and the reply still goes
                // out for whatever has arrived.
                if (n <= 0)
                    break;
                request.append(buf, std::size_t(n));
                if (bodyAt == std::string::npos) {
                    // The search covers everything received so far, so a blank line split between
                    // two reads is found as well.
                    if (auto end = request.find("\r\n\r\n"); end != std::string::npos) {
                        bodyAt = end + 4;
                        // Only a match before the end of the head counts, so the same words inside
                        // a body do not set the length. The 16 skips the header's name, colon and
                        // blank.
                        if (auto l = request.find("Content-Length: "); l != std::string::npos && l < end)
                            length = std::stoul(request.substr(l + 16));
                    }
                }
            }
            // When held, the connection is closed without a single byte sent. Otherwise
            // MSG_NOSIGNAL matters: a client that has already hung up, for example because the
            // answer was too large, would raise SIGPIPE and end the test program.
            if (holdFor > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(holdFor));
            else
                ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // Call this before reading request and before the next serve(): it waits until the server
    // thread has written its last byte and leaves thread_ free again.
    void finish() {
        if (thread_.joinable())
            thread_.join();
    }

    // Filled by the server thread, so it is read only after finish(). It is not cleared between
    // calls, so a second request is appended behind the first.
    std::string request;

  private:
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
};

http::LocalRequest post(const std::string& socket, std::optional<std::string> body) {
    http::LocalRequest r;
    r.method = "POST";
    // The address supplies only the Host line and the target here; the connection goes to the Unix
    // socket. The result is used unchecked because this fixed address is one localTarget()
    // accepts.
    r.to = *http::localTarget("http://127.0.0.1:8741/api/auth/start?x=1");
    r.unixSocket = socket;
    r.headers = {{"Accept", "application/json"}};
    r.body = std::move(body);
    return r;
}

} // namespace

TEST(LocalHttp, OnlyPlainHttpToThisMachineIsSpokenDirectly) {
    // Refused rows leave out the last three fields, which are compared only for accepted
    // addresses.
    struct Row {
        const char* url;
        bool local;
        const char* host = "";
        int port = 80;
        const char* target = "/";
    };
    const Row rows[] = {
        {"http://127.0.0.1:8741/api/pets?limit=4#top", true, "127.0.0.1", 8741, "/api/pets?limit=4"},
        {"http://localhost", true, "localhost", 80, "/"},
        {"HTTP://LocalHost:09/x", true, "LocalHost", 9, "/x"},
        {"http://[::1]:8741?q", true, "[::1]", 8741, "/?q"},
        {"https://127.0.0.1:8741/api/", false},
        {"http://127.0.0.2/", false},
        {"http://example.org/", false},
        {"http://localhost.example.org/", false},
        {"http://127.0.0.1:0/", false},
        {"http://127.0.0.1:65536/", false},
        {"http://[::1/", false},
        {"not an address", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        auto t = http::localTarget(row.url);
        ASSERT_EQ(t.has_value(), row.local);
        if (!t)
            continue;
        EXPECT_EQ(t->host, row.host);
        EXPECT_EQ(t->port, row.port);
        EXPECT_EQ(t->target, row.target);
    }
}

TEST(LocalHttp, TheRequestGoesOutWholeWithItsLength) {
    test::TempDir dir("px-local-http");
    // The server is declared after the directory, so it is joined and closed before the directory
    // holding its socket is removed.
    OneShotServer server(dir.path);
    // exchange() blocks until the answer is there, so the serving thread has to be started first.
    server.serve("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    auto answer = http::exchange(post(server.path(), std::string(R"({"email":"a@b"})")));
    server.finish();
    ASSERT_TRUE(answer);
    // The whole text is compared, so the order of the headers counts as well: Host, then the
    // caller's own, then length and Connection. The body {"email":"a@b"} is 15 bytes long.
    EXPECT_EQ(server.request, "POST /api/auth/start?x=1 HTTP/1.1\r\n"
                              "Host: 127.0.0.1:8741\r\n"
                              "Accept: application/json\r\n"
                              "Content-Length: 15\r\n"
                              "Connection: close\r\n\r\n"
                              R"({"email":"a@b"})");
}

TEST(LocalHttp, AnswersAndFailuresOfTheServer) {
    struct Row {
        const char* name;
        std::string reply;
        std::optional<int> status;
        std::string body;
        http::LocalFailure failure = http::LocalFailure::broken;
        std::size_t limit = 32u << 20;
    };
    // The chunked row joins 5 and 7 bytes into "hello, world" and ignores the extension behind the
    // semicolon. An answer that ends before its promised length is broken, while one that cannot
    // be read as HTTP is malformed. The three rows with a limit of 10 carry the 11 bytes of "hello
    // world" by length, in chunks of 6 and 5, and up to the close, so each way of reading must
    // keep count.
    const Row rows[] = {
        {"with a length", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\nX-A: b\r\n\r\nhello", 201, "hello"},
        {"in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;x=y\r\n, world\r\n0\r\n\r\n",
         200, "hello, world"},
        {"until the end", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", 200, "all of it"},
        {"after an interim answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnix", 404, "nix"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", std::nullopt, "",
         http::LocalFailure::broken},
        {"a chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", std::nullopt,
         "", http::LocalFailure::broken},
        {"nothing at all", "", std::nullopt, "", http::LocalFailure::broken},
        {"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", std::nullopt, "", http::LocalFailure::malformed},
        {"a bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", std::nullopt, "",
         http::LocalFailure::malformed},
        {"too long by its length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", std::nullopt,
         "", http::LocalFailure::tooLarge, 10},
        {"too long in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n",
         std::nullopt, "", http::LocalFailure::tooLarge, 10},
        {"too long until the end", "HTTP/1.1 200 OK\r\n\r\nhello world", std::nullopt, "",
         http::LocalFailure::tooLarge, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own directory and server, so the socket path is free to bind and
        // request starts empty.
        test::TempDir dir("px-local-http");
        OneShotServer server(dir.path);
        server.serve(row.reply);
        auto request = post(server.path(), std::nullopt);
        request.maxAnswerBytes = row.limit;
        auto answer = http::exchange(request);
        server.finish();
        // A POST without a body still states a length of 0.
        EXPECT_NE(server.request.find("\r\nContent-Length: 0\r\n"), std::string::npos) << server.request;
        if (row.status) {
            // The streamed text is evaluated only when the check fails, so error() is not called
            // on a good answer; the same goes for the body in the other branch.
            ASSERT_TRUE(answer) << int(answer.error());
            EXPECT_EQ(answer->status, *row.status);
            EXPECT_EQ(answer->body, row.body);
        } else {
            ASSERT_FALSE(answer) << answer->body;
            EXPECT_EQ(answer.error(), row.failure);
        }
    }
}

TEST(LocalHttp, NobodyThereAndNoAnswerInTime) {
    test::TempDir dir("px-local-http");
    // No such file was ever created, so the attempt fails at connecting and not while waiting.
    auto absent = http::exchange(post((dir.path / "nobody.sock").string(), std::nullopt));
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error(), http::LocalFailure::connect);

    OneShotServer server(dir.path);
    // The server holds the connection for 1 second while the client gives up after 200
    // milliseconds; mind the two units. The destructor then waits out the rest of the second.
    server.serve("", 1);
    auto request = post(server.path(), std::nullopt);
    request.timeoutMs = 200;
    auto silent = http::exchange(request);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error(), http::LocalFailure::timeout);
}

// The account's requests to the own service: the answer's body, the service's own message on a
// refusal, and the service named when it does not run.
TEST(LocalHttp, TheClientSpeaksToTheOwnServiceOnItsSocket) {
    test::TempDir dir("px-local-http");
    OneShotServer server(dir.path);
    APIClient::Config config;
    config.defaultBase = "http://127.0.0.1:8741";
    config.localSocket = server.path();
    // Answering none for each variable keeps the settings of the machine running the tests out of
    // the client.
    config.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    APIClient client(config);

    server.serve("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}");
    // The path gets /api/ in front, and the query is percent-encoded in both key and value: the
    // blank becomes %20 and the ampersand %26, which would otherwise start a second parameter.
    auto ok = client.call("GET", "auth/me", {{"a b", "c&d"}}, std::nullopt, false);
    server.finish();
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(*ok, "{\"ok\":true}");
    EXPECT_TRUE(
        server.request.starts_with("GET /api/auth/me?a%20b=c%26d HTTP/1.1\r\nHost: 127.0.0.1:8741\r\n"))
        << server.request;
    // Unlike the POST without a body above, a GET states no length at all.
    EXPECT_EQ(server.request.find("Content-Length"), std::string::npos) << server.request;

    const std::string message = R"({"message":"Bitte anmelden."})";
    server.serve("HTTP/1.1 401 Unauthorized\r\nContent-Length: " + std::to_string(message.size()) +
                 "\r\n\r\n" + message);
    // The body of a refusal is searched for the service's message, and that becomes the error's
    // text beside the status.
    auto refused = client.call("GET", "auth/me", {}, std::nullopt, false);
    server.finish();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 401);
    EXPECT_EQ(refused.error().message, "Bitte anmelden.");

    ::unlink(server.path().c_str());
    // The server still holds its listening descriptor, but with the file unlinked no new client
    // can reach it. No serve() came before, so there is no thread to finish.
    auto gone = client.call("GET", "auth/me", {}, std::nullopt, false);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().localService);
    EXPECT_EQ(gone.error().message,
              "Der Kontodienst px-service auf diesem Rechner antwortet nicht (Verbindung abgelehnt).");
}

} // namespace px
