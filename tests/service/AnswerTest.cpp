// What the client sends and how it reads every kind of answer, against a small server of the
// test's own; and against px-service, that an id from outside stays one path segment.
#include "ServiceProcess.h"
#include "kit/api/APIClient.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace px::test {

namespace {

// Runs an HTTP server on a thread of its own. Server threads append to `seen` while the test reads
// it, so both sides take the mutex.
struct Stub {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<httplib::Request> seen;

    Stub() {
        // Each request is recorded before its answer goes out, so the test sees it once its call
        // returns.
        auto answer = [this](int status, std::string body, std::string type = "application/json") {
            // Status, body and type are captured by copy, because the handler lives on in the
            // server long after answer() has returned.
            return [=, this](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    seen.push_back(req);
                }
                res.status = status;
                // Without a body no content type is set either, which makes the 204 truly empty.
                if (!body.empty())
                    res.set_content(body, type);
            };
        };
        server.Get("/api/ok", answer(200, R"({"a":1})"));
        server.Get("/api/empty", answer(204, ""));
        server.Get("/api/message", answer(500, R"({"message":"Kaputt"})"));
        server.Get("/api/blank", answer(409, R"({"message":""})"));
        server.Get("/api/html", answer(502, "<html>Bad Gateway</html>", "text/html"));
        server.Get("/api/other", answer(404, R"({"error":"nope"})"));
        server.Get("/api/garbage", answer(200, "{not json"));
        // The pattern matches every path, so a POST to any address succeeds, uploads included.
        server.Post(".*", answer(200, "{}"));
        server.Get("/api/echo", answer(200, "{}"));
        // Binding before the thread starts makes the port known at once, and letting the system
        // choose it keeps parallel runs apart.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // A Stub may be destroyed right after it is built, as in NoAnswerNamesTheHostInUse.
        // Without this wait stop() could come before the server runs, and join() would then wait
        // forever.
        while (!server.is_running())
            std::this_thread::yield();
    }
    ~Stub() {
        // Stopping makes listen_after_bind() return, which lets the join end. A thread still
        // joinable when destroyed would terminate the program.
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    httplib::Request last() {
        std::lock_guard lock(mutex);
        // Returns a copy, since a later request may move the vector's elements. At least one
        // request must have been seen.
        return seen.back();
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

} // namespace

TEST(Answers, EveryKindOfAnswerBecomesBodyOrError) {
    Stub stub;
    APIClient client(stub.base(), std::nullopt);
    struct Row {
        const char* path;
        bool ok;
        int status;
        std::string text; // body when ok, else message
    };
    // A "message" in the answer is taken as it stands, even when blank, as the 409 shows. Without
    // one, whether the body is HTML or other JSON, the text is a general one naming the status.
    const Row rows[] = {
        {"ok", true, 200, R"({"a":1})"},
        {"empty", true, 204, ""},
        {"message", false, 500, "Kaputt"},
        {"blank", false, 409, ""},
        {"html", false, 502, "Der Server antwortet nicht wie erwartet (502)."},
        {"other", false, 404, "Der Server antwortet nicht wie erwartet (404)."},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto r = client.call("GET", row.path);
        // Must be fatal: the lines below read either the value or the error, and reading the wrong
        // one is undefined.
        ASSERT_EQ(r.has_value(), row.ok);
        if (row.ok) {
            EXPECT_EQ(*r, row.text);
        } else {
            EXPECT_EQ(r.error().status, row.status);
            EXPECT_EQ(r.error().message, row.text);
        }
    }
    // An answer the caller cannot read: "nicht lesbar" with -1, also for an empty 204.
    auto read = [](const nlohmann::json& j) { return std::optional<int>(j.at("a").get<int>()); };
    for (const char* path : {"garbage", "empty"}) {
        auto body = client.call("GET", path);
        // call() succeeds for both, as it judges by the status and leaves the body unread; only
        // decode() finds that it is not JSON.
        ASSERT_TRUE(body);
        auto v = APIClient::decode<int>(*body, read);
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().status, -1);
        EXPECT_EQ(v.error().message, "Die Antwort des Servers war nicht lesbar.");
    }
    EXPECT_EQ(APIClient::decode<int>(*client.call("GET", "ok"), read), 1);
}

TEST(Answers, NoAnswerNamesTheHostInUse) {
    int port = 0;
    {
        // The inner scope ends the server and frees its port before the client connects, so the
        // connection is refused.
        Stub gone; // a port that was just free, now closed again
        port = gone.port;
    }
    APIClient client("http://127.0.0.1:" + std::to_string(port), std::nullopt);
    auto r = client.call("GET", "ok");
    ASSERT_FALSE(r);
    // Status 0 means that no HTTP answer came at all.
    EXPECT_EQ(r.error().status, 0);
    EXPECT_EQ(r.error().message, "Keine Verbindung zu 127.0.0.1 (Verbindung abgelehnt).");
}

TEST(Answers, HeadersQueryAndBodyAsSent) {
    Stub stub;
    APIClient client(stub.base(), "tok123");
    client.setClientName("mac");

    // The last argument switches authorization off, so the header must be missing although this
    // client has a token.
    ASSERT_TRUE(client.call("GET", "echo", {}, std::nullopt, false));
    auto req = stub.last();
    EXPECT_EQ(req.get_header_value("Accept"), "application/json");
    EXPECT_EQ(req.get_header_value("User-Agent"), "Purrmanorix-mac/?");
    EXPECT_FALSE(req.has_header("Authorization"));
    EXPECT_FALSE(req.has_header("Content-Type"));
    EXPECT_TRUE(req.params.empty());

    // Each special character would damage an unencoded query: & starts another parameter, + reads
    // as a blank and # cuts off the rest. Exactly two parameters arriving shows that none of them
    // did.
    ASSERT_TRUE(client.call("GET", "echo", {{"q", "a&b=c d+e#f/ä"}, {"limit", "40"}}));
    req = stub.last();
    EXPECT_EQ(req.get_header_value("Authorization"), "Bearer tok123");
    ASSERT_EQ(req.params.size(), 2u);
    EXPECT_EQ(req.get_param_value("q"), "a&b=c d+e#f/ä");
    EXPECT_EQ(req.get_param_value("limit"), "40");

    ASSERT_TRUE(client.call("POST", "auth/start", {}, nlohmann::json{{"email", "x@y.de"}}, false));
    req = stub.last();
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(req.body), (nlohmann::json{{"email", "x@y.de"}}));
    // An empty object is still a body and goes out as {}, unlike std::nullopt above, which sends
    // neither body nor content type.
    ASSERT_TRUE(client.call("POST", "auth/start", {}, nlohmann::json::object(), false));
    EXPECT_EQ(stub.last().body, "{}");

    // auth with no token goes out without the header.
    APIClient anonymous(stub.base(), std::nullopt);
    ASSERT_TRUE(anonymous.call("GET", "echo"));
    EXPECT_FALSE(stub.last().has_header("Authorization"));

    // The upload: bytes as given, the file name with only letters and digits left plain.
    auto upload = client.prepareUpload("documents", std::string("\x00\x01pdf", 5), "application/pdf",
                                       "Impf pass.v2.pdf", std::nullopt);
    EXPECT_EQ(upload.timeoutMs, 120'000);
    // Gives the first header of exactly this name, or nothing, so a header left out differs from
    // one that is empty.
    auto header = [&](const char* name) {
        for (auto& [n, v] : upload.headers)
            if (n == name)
                return std::optional<std::string>(v);
        return std::optional<std::string>();
    };
    // (The stub's server decodes header values, so the encoded form is checked as prepared.)
    EXPECT_EQ(header("X-Filename"), "Impf%20pass%2Ev2%2Epdf");
    // No record was given, so the header is left out and not sent empty.
    EXPECT_FALSE(header("X-Record-Id"));
    ASSERT_TRUE(APIClient::perform(upload));
    req = stub.last();
    // The length is needed because the data begins with a zero byte; without it the string would
    // end there and be empty.
    EXPECT_EQ(req.body, std::string("\x00\x01pdf", 5));
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(req.get_header_value("Authorization"), "Bearer tok123");
}

TEST(Answers, HeaderValuesWithControlCharactersAreNeverSent) {
    Stub stub;
    auto before = stub.count();
    // Covers a CR LF pair that would start a header of its own, a zero byte (its length of 5 keeps
    // the x behind it), DEL and a lone line feed.
    for (std::string token : {std::string("tok\r\nX-Evil: 1"), std::string("tok\0x", 5),
                              std::string("tok\x7f"), std::string("tok\nx")}) {
        APIClient client(stub.base(), token);
        auto r = client.call("GET", "echo");
        ASSERT_FALSE(r);
        // This 400 comes from the client itself: the unchanged count at the end shows that the
        // server saw nothing.
        EXPECT_EQ(r.error().status, 400);
        // The message must not repeat the token, which could otherwise end up on a screen or in a
        // log.
        EXPECT_EQ(r.error().message.find("tok"), std::string::npos);
    }
    // This token is harmless, so the refusal below can only come from the record id.
    APIClient client(stub.base(), "tok");
    auto r = APIClient::perform(
        client.prepareUpload("documents", "x", "text/plain", "a.txt", std::string("rec\r\nX-Evil: 1")));
    EXPECT_FALSE(r);
    EXPECT_EQ(stub.count(), before);
    // A tab is a legal part of a header value.
    EXPECT_TRUE(APIClient::safeHeaderValue("a\tb"));
}

TEST(Answers, AnIdFromOutsideStaysOneSegmentAtTheService) {
    TempDir dir{"px-segment"};
    ServiceProcess service(dir.path / "s.sqlite");
    ASSERT_TRUE(service.running());
    // An invalid token makes the two outcomes differ: an id that escaped to me/delete-request
    // would give 401, one that stays a segment gives 404.
    APIClient client(service.base(), "not-a-token");
    // One id with plain slashes, one already percent-encoded, which must not be decoded into
    // slashes, and one whose question mark would start a query.
    for (std::string id : {"x/../../me/delete-request", "..%2Fme%2Fdelete-request", "me?x=1"}) {
        SCOPED_TRACE(id);
        // "samples" has no route below it: whatever the id holds, nothing else may answer.
        auto r = client.call("GET", APIPath("samples") / id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, 404); // not the 401 of me/delete-request
    }
    // Encoding cannot help with these: dots need no escaping and dot segments are resolved away,
    // while an empty id would leave just the collection's path. They are refused with 400 instead.
    for (std::string id : {"..", ".", ""}) {
        auto r = client.call("GET", APIPath("pets") / id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, 400);
        EXPECT_EQ(r.error().message, "Die Anfrage enthält eine ungültige Kennung.");
    }
}

} // namespace px::test
