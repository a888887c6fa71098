// Where the client sends requests and under which keychain account it keeps the token.
#include "kit/api/APIClient.h"

#include <gtest/gtest.h>

#include <map>

namespace px {

namespace {

struct ClientSetup {
    std::optional<std::string> configured;
    std::map<std::string, std::string> env;
};

APIClient::Config config(ClientSetup& s, const char* defaultBase = "https://purrmanorix.example",
                         std::optional<std::string> defaultAPI = "https://api.purrmanorix.example/") {
    APIClient::Config c;
    c.defaultBase = defaultBase;
    c.defaultAPIBase = defaultAPI;
    c.configuredBase = [&s] { return s.configured; };
    c.environment = [&s](const char* name) -> std::optional<std::string> {
        auto it = s.env.find(name);
        return it == s.env.end() ? std::nullopt : std::optional(it->second);
    };
    return c;
}

} // namespace

TEST(APIClientBase, RulesForTheConfiguredAddress) {
    struct Row {
        std::optional<std::string> configured;
        std::string base, api, account;
        bool local;
    };
    const Row rows[] = {
        {std::nullopt, "https://purrmanorix.example", "https://api.purrmanorix.example/", "token", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "http://127.0.0.1:8080/api/",
         "token@127.0.0.1:8080", true},
        {"http://localhost:9/x", "http://localhost:9/x", "http://localhost:9/x/api/", "token@localhost:9",
         true},
        {"http://[::1]:8741", "http://[::1]:8741", "http://[::1]:8741/api/", "token@::1:8741", true},
        {"https://staging.example.org", "https://staging.example.org", "https://staging.example.org/api/",
         "token@staging.example.org", false},
        // Same host in other letters: the default API host, but an account of its own.
        {"https://PurrManorix.example", "https://PurrManorix.example", "https://api.purrmanorix.example/",
         "token@PurrManorix.example", false},
        // Plain http only on this machine; other schemes and non-addresses fall back to the default.
        {"http://staging.example.org", "https://purrmanorix.example", "https://api.purrmanorix.example/",
         "token", false},
        {"ftp://127.0.0.1/", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token",
         false},
        {"file:///etc/passwd", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token",
         false},
        {"not an address", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token", false},
        {"", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token", false},
        {"http://127.0.0.2:80", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token",
         false},
        // The account names the host and port as libcurl reads them: no user, no leading zeros.
        {"https://kim:geheim@staging.example.org:0443/", "https://kim:geheim@staging.example.org:0443/",
         "https://kim:geheim@staging.example.org:443/api/", "token@staging.example.org:443", false},
        {"HTTPS://staging.example.org?x#y", "HTTPS://staging.example.org?x#y",
         "https://staging.example.org/api/", "token@staging.example.org", false},
        {"http://[::1]/", "http://[::1]/", "http://[::1]/api/", "token@::1", true},
        {"https://staging.example.org:99999", "https://purrmanorix.example",
         "https://api.purrmanorix.example/", "token", false},
        {"https://staging example.org", "https://purrmanorix.example", "https://api.purrmanorix.example/",
         "token", false},
        {"https://staging.exa%6Dple.org", "https://purrmanorix.example", "https://api.purrmanorix.example/",
         "token", false},
        {"https://[::1", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token", false},
        {"https://:443", "https://purrmanorix.example", "https://api.purrmanorix.example/", "token", false},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.configured.value_or("(none)"));
        ClientSetup s{row.configured, {}};
        APIClient client(config(s));
        EXPECT_EQ(client.base(), row.base);
        EXPECT_EQ(client.apiBase(), row.api);
        EXPECT_EQ(client.keychainAccount(), row.account);
        EXPECT_EQ(client.isLocal(), row.local);
    }
}

TEST(APIClientBase, LocalDefaultKeepsOneAccountPerPort) {
    ClientSetup s;
    APIClient client(config(s, "http://127.0.0.1:8741", std::nullopt));
    EXPECT_EQ(client.apiBase(), "http://127.0.0.1:8741/api/");
    EXPECT_EQ(client.keychainAccount(), "token");
    s.configured = "http://127.0.0.1:40000";
    EXPECT_EQ(client.apiBase(), "http://127.0.0.1:40000/api/");
    EXPECT_EQ(client.keychainAccount(), "token@127.0.0.1:40000");
    EXPECT_EQ(client.host(), "127.0.0.1");
}

TEST(APIClientEndpoint, IdsStayOneSegmentAndQueriesAreEncodedStrictly) {
    ClientSetup s{"http://127.0.0.1:8741", {}};
    APIClient client(config(s));
    struct Row {
        APIPath path;
        QueryItems query;
        std::string url;
    };
    const Row rows[] = {
        {"auth/start", {}, "http://127.0.0.1:8741/api/auth/start"},
        {APIPath("pets") / "x/../../me/delete-request",
         {},
         "http://127.0.0.1:8741/api/pets/x%2f..%2f..%2fme%2fdelete-request"},
        {APIPath("pets") / "a b?c#d%2F", {}, "http://127.0.0.1:8741/api/pets/a%20b%3fc%23d%252F"},
        {APIPath("pets") / "Kätzchen", {}, "http://127.0.0.1:8741/api/pets/K%c3%a4tzchen"},
        {"vets",
         {{"limit", "40"}, {"q", "a&b=c d+e"}},
         "http://127.0.0.1:8741/api/vets?limit=40&q=a%26b%3dc%20d%2be"},
        {"vets", {{"k&x", "#"}}, "http://127.0.0.1:8741/api/vets?k%26x=%23"},
    };
    for (auto& row : rows) {
        auto url = client.endpoint(row.path, row.query);
        ASSERT_TRUE(url) << row.url;
        EXPECT_EQ(*url, row.url);
    }
    for (auto id : {".", "..", ""}) {
        auto url = client.endpoint(APIPath("pets") / id);
        ASSERT_FALSE(url) << id;
        EXPECT_EQ(url.error().status, 400);
    }
}

TEST(APIClientHeaders, ControlCharactersAreRefused) {
    struct Row {
        std::string value;
        bool safe;
    };
    const Row rows[] = {{"Bearer abc", true},
                        {"a\tb", true},
                        {"Grüße", true},
                        {"a\r\nX-Evil: 1", false},
                        {"a\nb", false},
                        {"a\rb", false},
                        {std::string("a\0b", 3), false},
                        {"a\x7f", false},
                        {"a\x1b[31m", false}};
    for (auto& row : rows)
        EXPECT_EQ(APIClient::safeHeaderValue(row.value), row.safe) << row.value;
}

TEST(APIClientToken, EnvironmentTokenOnlyForLocalServersAndUntilDropped) {
    ClientSetup s{"http://127.0.0.1:8080", {{"PX_TEST_TOKEN", "envtok"}}};
    APIClient client(config(s));
    std::vector<std::pair<std::string, std::optional<std::string>>> stored;
    client.onTokenStored = [&](const std::string& a, std::optional<std::string> t) {
        stored.emplace_back(a, t);
    };
    EXPECT_EQ(client.token(), "envtok");
    EXPECT_TRUE(client.usesTestToken());
    auto p = client.prepare("GET", "me/delete-request");
    EXPECT_EQ(p.tokenTag, APIClient::tokenTag(std::string("envtok")));
    EXPECT_EQ(p.headers.back(), (std::pair<std::string, std::string>("Authorization", "Bearer envtok")));

    // Not for another server.
    s.configured = "https://staging.example.org";
    EXPECT_FALSE(client.token());
    EXPECT_FALSE(client.usesTestToken());

    // Forgetting drops it for the rest of the run and leaves the keychain alone.
    s.configured = "http://127.0.0.1:8080";
    client.storeToken(std::nullopt);
    EXPECT_FALSE(client.token());
    EXPECT_TRUE(stored.empty());

    // A kept token goes to the account of the base in use.
    client.storeToken("kept");
    EXPECT_EQ(client.token(), "kept");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, "token@127.0.0.1:8080");
    s.configured = "https://staging.example.org";
    EXPECT_FALSE(client.token());
    client.adoptStoredToken("token@staging.example.org", "other");
    EXPECT_EQ(client.token(), "other");
    EXPECT_NE(APIClient::tokenTag(std::string("kept")), APIClient::tokenTag(std::string("other")));
    EXPECT_EQ(APIClient::tokenTag(std::nullopt), 0u);
}

TEST(APIClientToken, FixedTokenClientNeverTouchesEnvironmentOrKeychain) {
    APIClient client("http://127.0.0.1:1", "fixed");
    bool told = false;
    client.onTokenStored = [&](const std::string&, std::optional<std::string>) { told = true; };
    EXPECT_EQ(client.token(), "fixed");
    EXPECT_TRUE(client.usesTestToken());
    client.storeToken(std::nullopt);
    EXPECT_FALSE(client.token());
    EXPECT_FALSE(told);
    // No token: no header, and nothing refused before the service answers.
    auto p = client.prepare("GET", "me/delete-request");
    EXPECT_FALSE(p.refused);
    for (auto& [name, value] : p.headers)
        EXPECT_NE(name, "Authorization");
    EXPECT_EQ(client.userAgent(), "Purrmanorix-ios/?");
}

} // namespace px

namespace px {

TEST(APIClientLocalService, AMissingServiceIsNamedAsMissingNotAsSilent) {
    // Nothing listens on this socket: the service is either not installed or not answering.
    const std::string socket = "/nonexistent-px-test/service.sock";
    for (bool missing : {true, false}) {
        ClientSetup s;
        auto c = config(s, "http://127.0.0.1:8741", std::nullopt);
        c.localSocket = socket;
        c.localServiceMissing = [missing] { return missing; };
        APIClient client(std::move(c));
        auto r = client.call("GET", "samples", {}, std::nullopt, false);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, APIError::offline);
        EXPECT_TRUE(r.error().localService);
        if (missing)
            EXPECT_EQ(r.error().message,
                      "Der Kontodienst px-service wurde auf diesem Computer nicht gefunden.");
        else
            EXPECT_EQ(
                r.error().message,
                "Der Kontodienst px-service auf diesem Rechner antwortet nicht (Verbindung abgelehnt).");
    }
}

} // namespace px
