// The account deletion request against px-service, and the refusals a service may give.
#include "AccountFixture.h"

#include "kit/api/DeletionText.h"

#include <httplib.h>

#include <thread>

namespace px::test {

using Deletion = AccountFixture;

// Runs account deletion through the session: request, refresh, withdraw and sign out, comparing
// each answer with what session->deletion() and the defaults map hold afterwards. The fixture's
// clock, defaults and keychain are the shared state, and makeSession builds a new session that
// picks up what the defaults kept. The last test puts a local HTTP server and a second session in
// place of the service, so that it can choose the status of each refusal.
TEST_F(Deletion, SignedOutRequestIsRefusedAndWithdrawalDoesNothing) {
    auto r = requestDeletion();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 401);
    EXPECT_EQ(r.error().message, "Du bist nicht angemeldet.");
    EXPECT_TRUE(withdrawDeletion());
    EXPECT_EQ(signOuts, 0);
}

TEST_F(Deletion, RequestRefreshWithdrawAndTooOften) {
    signIn();
    auto before = clock.now() * 1000;
    auto r = requestDeletion();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->email, "katze@example.org");
    // The clock counts seconds and expiresAt milliseconds, hence the factor 1000 in before. The
    // expiry must lie 86,400,000 ms later, give or take 60,000.
    EXPECT_NEAR(double(r->expiresAt) - before, 24 * 3600 * 1000.0, 60 * 1000.0);
    EXPECT_EQ(session->deletion(), *r);
    EXPECT_EQ(defaults.at(AccountSession::deletionKey), r->toJSON());

    // The same pending request from the service writes nothing.
    int writes = defaultsWrites;
    refreshDeletion();
    EXPECT_EQ(defaultsWrites, writes);
    EXPECT_EQ(session->deletion(), *r);

    // It survives a restart, but not once it has expired.
    makeSession();
    EXPECT_EQ(session->deletion(), *r);
    clock.advance(25 * 3600);
    makeSession();
    EXPECT_FALSE(session->deletion());
    // Undoes the advance, so the clock again agrees with the time the first expiry was measured
    // from.
    clock.advance(-25 * 3600);

    // The session made last holds no request, yet withdrawing must still reach the service: the
    // refresh that follows would otherwise bring the request back.
    ASSERT_TRUE(withdrawDeletion());
    EXPECT_FALSE(session->deletion());
    EXPECT_EQ(defaults.count(AccountSession::deletionKey), 0u);
    refreshDeletion();
    EXPECT_FALSE(session->deletion());

    // The service's own pending request is taken over with the session's address.
    ASSERT_TRUE(with(*keychain[account()], "POST", "me/delete-request"));
    refreshDeletion();
    ASSERT_TRUE(session->deletion());
    EXPECT_EQ(session->deletion()->email, "katze@example.org");

    // Three requests an hour (two from here, one from elsewhere); the fourth is refused.
    ASSERT_TRUE(requestDeletion());
    // The withdrawn first request still counts, as does the one posted directly, so this is the
    // fourth.
    auto again = requestDeletion();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().status, 429);
    EXPECT_EQ(again.error().message, DeletionText::tooMany);
    EXPECT_TRUE(session->isSignedIn());
}

TEST_F(Deletion, SignOutForgetsThePendingRequest) {
    signIn();
    ASSERT_TRUE(requestDeletion());
    session->signOut(false);
    EXPECT_FALSE(session->deletion());
    EXPECT_EQ(defaults.count(AccountSession::deletionKey), 0u);
    EXPECT_FALSE(session->notice());
}

// A service that refuses in the ways px-service never does by itself.
TEST_F(Deletion, RefusalsBecomeTheSectionsTexts) {
    httplib::Server stub;
    // Both handlers capture this by reference, so changing it between two requests sets the next
    // answer.
    int status = 503;
    stub.Post("/api/me/delete-request", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(R"({"message":"Mailer kaputt"})", "application/json");
    });
    stub.Delete("/api/me/delete-request", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(R"({"message":"Mailer kaputt"})", "application/json");
    });
    int port = stub.bind_to_any_port("127.0.0.1");
    std::thread t([&] { stub.listen_after_bind(); });
    while (!stub.is_running())
        std::this_thread::yield();

    signIn();
    auto token = *keychain[account()];
    // Talk to the stub with the same token from now on.
    environment["PX_TEST_TOKEN"] = token;
    auto stubBase = "http://127.0.0.1:" + std::to_string(port);
    auto cfg = config();
    cfg.configuredBase = [stubBase] { return std::optional<std::string>(stubBase); };
    APIClient stubClient(cfg);
    // Reads come from the fixture's defaults but writes are dropped, so the second session leaves
    // no trace in them.
    AccountSession::Storage storage{[this](const std::string& k) -> std::optional<nlohmann::json> {
                                        auto it = defaults.find(k);
                                        return it == defaults.end() ? std::nullopt
                                                                    : std::optional(it->second);
                                    },
                                    [](const std::string&, std::optional<nlohmann::json>) {}};
    AccountSession s(stubClient, storage, queue, background, clock);
    s.restore();
    ASSERT_TRUE(s.isSignedIn());

    struct Row {
        int status;
        const char* message;
    };
    // The stub sends "Mailer kaputt" each time. For 503 and 429 a fixed text replaces it, while
    // for 500 it comes through unchanged.
    for (auto row :
         {Row{503, DeletionText::mailFailed}, Row{429, DeletionText::tooMany}, Row{500, "Mailer kaputt"}}) {
        status = row.status;
        std::optional<APIResult<DeletionRequest>> got;
        s.requestDeletion([&](auto r) { got = r; });
        // The callback runs from the queue. Until then got is empty, which the next check tells
        // apart from a refusal.
        queue.runPending();
        ASSERT_TRUE(got && !*got);
        EXPECT_EQ(got->error().status, row.status);
        EXPECT_EQ(got->error().message, row.message);
        std::optional<APIResult<void>> w;
        s.withdrawDeletion([&](auto r) { w = r; });
        queue.runPending();
        ASSERT_TRUE(w && !*w);
        EXPECT_EQ(w->error().message, row.message);
    }
    // listen_after_bind returns only once the server stops, so stop must come before join.
    // Afterwards nothing listens on the port, which the last request relies on.
    stub.stop();
    t.join();

    // No answer at all is "Keine Verbindung".
    std::optional<APIResult<DeletionRequest>> got;
    s.requestDeletion([&](auto r) { got = r; });
    queue.runPending();
    ASSERT_TRUE(got && !*got);
    EXPECT_EQ(got->error().status, 0);
    EXPECT_EQ(got->error().message, DeletionText::offline);
    EXPECT_TRUE(s.isSignedIn());
}

} // namespace px::test
