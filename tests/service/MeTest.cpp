// The account's onboarding state on "me": read, the household and completion written, each answer
// the state after the change; the next sign-in reports the same.
#include "AccountFixture.h"

namespace px::test {

using nlohmann::json;

struct Me : AccountFixture {
    APIResult<json> call(const std::string& method, std::optional<json> body = std::nullopt) {
        auto r = APIClient(service.base(), client->token()).call(method, "me", {}, body);
        if (!r)
            return std::unexpected(r.error());
        return json::parse(*r);
    }
};

TEST_F(Me, HouseholdAndCompletion) {
    EXPECT_EQ(call("GET").error().status, 401);
    signIn();
    auto fresh = call("GET");
    ASSERT_TRUE(fresh) << fresh.error().message;
    EXPECT_EQ((*fresh)["user"]["household"], nullptr);
    EXPECT_EQ((*fresh)["user"]["onboarded"], false);

    auto household = call("PATCH", json{{"household", "beides"}});
    ASSERT_TRUE(household);
    EXPECT_EQ((*household)["user"]["household"], "beides");
    EXPECT_EQ((*household)["user"]["onboarded"], false);
    auto done = call("PATCH", json{{"onboarded", true}});
    ASSERT_TRUE(done);
    EXPECT_EQ((*done)["user"]["household"], "beides");
    EXPECT_EQ((*done)["user"]["onboarded"], true);
    EXPECT_EQ(*call("GET"), *done);

    // Refused, and nothing changes: an unknown word, the service's words in another spelling, a
    // string for the flag, undoing the completion, nothing to change.
    for (const json& body :
         {json{{"household", "Katzen"}}, json{{"household", 3}}, json{{"onboarded", "yes"}},
          json{{"onboarded", false}}, json::object(), json{{"household", "hunde"}, {"onboarded", 1}}}) {
        auto r = call("PATCH", body);
        ASSERT_FALSE(r) << body.dump();
        EXPECT_EQ(r.error().status, 400) << body.dump();
    }
    EXPECT_EQ(*call("GET"), *done);

    // The next sign-in carries the same state.
    signIn();
    ASSERT_TRUE(session->signInStatus());
    EXPECT_EQ(session->signInStatus()->household, Household::both);
    EXPECT_TRUE(session->signInStatus()->completed);
}

} // namespace px::test
