/*
 * Gives each test its own service process and database, and keeps in plain maps what an app would
 * hold in its settings and keychain. The helpers turn the session's callback interface into
 * ordinary return values: they start a request, turn the queue once and hand back what the
 * callback received. The maps belong to the fixture and not to the session, so calling
 * makeSession() again shows what survives a restart. Two SQL helpers go past the client, to set up
 * or check the service's own state.
 */
#pragma once
// A session and its client against a real px-service, in virtual main-queue time: requests run
// at once on the test's thread and their results wait on the queue until the test turns it.
#include "ServiceProcess.h"
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>

namespace px::test {

// The order of the members matters: the service opens its database inside dir, and the session,
// declared last of the objects, is destroyed before the client, queue and clock it was built on.
struct AccountFixture : ::testing::Test {
    TempDir dir{"px-account"};
    ServiceProcess service{dir.path / "service.sqlite"};
    VirtualMainQueue queue;
    InlineBackground background;
    FakeWallClock clock{double(std::time(nullptr))};
    std::map<std::string, nlohmann::json> defaults;
    // Counts removals as well as writes, including those made while restoring.
    int defaultsWrites = 0;
    std::map<std::string, std::string> environment;
    // What the client asked the keychain to keep (account -> token, absent = removed).
    std::map<std::string, std::optional<std::string>> keychain;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<AccountSession> session;
    // Not reset by makeSession(), so after a restart compare with a value taken before.
    int signIns = 0, signOuts = 0;

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // service.
        ASSERT_TRUE(service.running());
        makeSession();
    }

    APIClient::Config config() {
        APIClient::Config c;
        // A reserved example name: only configuredBase leads to the running service.
        c.defaultBase = "https://purrmanorix.example";
        c.configuredBase = [this] { return std::optional<std::string>(service.base()); };
        c.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = environment.find(name);
            if (it == environment.end())
                return std::nullopt;
            return it->second;
        };
        return c;
    }

    // A new client and session over the same defaults and keychain, as after a restart.
    void makeSession() {
        // The session was built on the old client, so it must go before the next line destroys
        // that client.
        session.reset();
        client = std::make_unique<APIClient>(config());
        // Runs before the hook below is set, so adopting a token cannot write to the map being
        // walked. Removed entries are handed over too, as empty optionals.
        for (auto& [account, token] : keychain)
            client->adoptStoredToken(account, token);
        client->onTokenStored = [this](const std::string& account, std::optional<std::string> token) {
            // A removed token leaves its key with an empty value, so a test can tell it from one
            // never stored.
            keychain[account] = std::move(token);
        };
        AccountSession::Storage storage{[this](const std::string& key) -> std::optional<nlohmann::json> {
                                            auto it = defaults.find(key);
                                            if (it == defaults.end())
                                                return std::nullopt;
                                            return it->second;
                                        },
                                        [this](const std::string& key, std::optional<nlohmann::json> value) {
                                            ++defaultsWrites;
                                            if (value)
                                                defaults[key] = *value;
                                            else
                                                defaults.erase(key);
                                        }};
        session = std::make_unique<AccountSession>(*client, storage, queue, background, clock);
        session->onSignIn = [this] { ++signIns; };
        session->onSignOut = [this] { ++signOuts; };
        // Comes last, so that a sign-in or sign-out reported while restoring is counted.
        session->restore();
    }

    std::optional<std::string> requestCode(const std::string& email, APIError* error = nullptr) {
        // Three layers: whether the callback ran, whether the request succeeded, and whether the
        // answer held a code. The caller gets an empty result if any layer is missing; `error` is
        // filled only for a failed request.
        std::optional<APIResult<std::optional<std::string>>> got;
        session->requestCode(email, [&](auto r) { got = std::move(r); });
        queue.runPending();
        EXPECT_TRUE(got.has_value());
        if (!got || !*got) {
            if (got && error)
                *error = got->error();
            return std::nullopt;
        }
        return **got;
    }

    APIResult<void> verify(const std::string& email, const std::string& code) {
        std::optional<APIResult<void>> got;
        session->verify(email, code, [&](auto r) { got = std::move(r); });
        queue.runPending();
        EXPECT_TRUE(got.has_value());
        // -99 marks a callback that never ran, apart from the client's own 0 for no connection and
        // -1 for an unreadable answer.
        return got ? *got : std::unexpected(APIError{"no answer", -99});
    }

    // A full sign-in by code.
    void signIn(const std::string& email = "Katze@Example.org") {
        // The ASSERTs here leave only this helper; the calling test goes on.
        auto code = requestCode(email);
        ASSERT_TRUE(code.has_value());
        auto r = verify(email, *code);
        ASSERT_TRUE(r.has_value()) << r.error().message;
        ASSERT_TRUE(session->isSignedIn());
    }

    // A request made with `token` directly, as another device with it would.
    APIResult<std::string> with(const std::string& token, const std::string& method, const char* path) {
        // A separate client, so neither the fixture's client nor its session learns of the
        // outcome.
        APIClient other(service.base(), token);
        return other.call(method, path, {},
                          method == "POST" ? std::optional(nlohmann::json::object()) : std::nullopt);
    }

    APIResult<DeletionRequest> requestDeletion() {
        std::optional<APIResult<DeletionRequest>> got;
        session->requestDeletion([&](auto r) { got = std::move(r); });
        queue.runPending();
        EXPECT_TRUE(got.has_value());
        return got ? *got : std::unexpected(APIError{"no answer", -99});
    }
    APIResult<void> withdrawDeletion() {
        std::optional<APIResult<void>> got;
        session->withdrawDeletion([&](auto r) { got = std::move(r); });
        queue.runPending();
        EXPECT_TRUE(got.has_value());
        return got ? *got : std::unexpected(APIError{"no answer", -99});
    }
    void refreshDeletion() {
        // The callback carries no result, so only its arrival is checked; what changed has to be
        // read from the session.
        bool done = false;
        session->refreshDeletion([&] { done = true; });
        queue.runPending();
        EXPECT_TRUE(done);
    }

    // Runs SQL on the service's database beside it (WAL lets both in).
    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(service.db().c_str(), &db), SQLITE_OK);
        // WAL still allows one writer at a time; this waits up to five seconds for the service to
        // finish instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        // msg is still null after a success, which sqlite3_free accepts.
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    // Gives the first column of the first row as text, so a count is compared with "0", not 0. No
    // row, a NULL and a failed query all give an empty string.
    std::string sqlText(const std::string& query) {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open(service.db().c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                if (auto* t = sqlite3_column_text(st, 0))
                    out = reinterpret_cast<const char*>(t);
            // The column's text belongs to the statement and dies with it, so it has been copied
            // to `out` before this.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    std::string account() const { return "token@127.0.0.1:" + std::to_string(service.port()); }
};

} // namespace px::test
