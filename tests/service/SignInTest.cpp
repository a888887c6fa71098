// Sign-in by e-mail code, restart, sign-out and forced sign-out: the session against px-service.
#include "AccountFixture.h"

#include "kit/api/DeletionText.h"
#include "kit/api/LoginCode.h"

namespace px::test {

using SignIn = AccountFixture;

// Takes the account session through sign-in, restart and sign-out while the real service answers.
// Each test compares up to three places: what the session reports, what lies in the keychain and
// defaults maps, and what the service holds, seen through sql or through a request made with a
// saved token. requestCode and verify are the two steps of a sign-in; makeSession sets the session
// up again over the same maps, as a new start of the app would. Rejected tokens are matched to the
// current one by a tag, so a late answer cannot end a newer session.
TEST_F(SignIn, ByCodeStoresTokenAndTheServicesSpellingOfTheAddress) {
    client->setDeviceName(std::string(70, 'd'));
    auto code = requestCode("  ignored-by-test@example.org  ");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->size(), 6u);
    // The client's own filter for typed codes returns this one unchanged, so a user can enter it
    // as it was sent.
    EXPECT_EQ(LoginCode::digits(*code), *code);

    code = requestCode("Katze@Example.org");
    ASSERT_TRUE(code);
    // The wrong code must differ from the real one even when that happens to be 000000; then
    // 111111 is used.
    auto wrong = *code == "000000" ? std::string("111111") : std::string("000000");
    auto r = verify("Katze@Example.org", wrong);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 400);
    EXPECT_EQ(r.error().message, "Der Code stimmt nicht.");
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(signIns, 0);

    // The wrong try before did not use the code up, and the address comes back in lower case,
    // which is the spelling the session stores.
    ASSERT_TRUE(verify("Katze@Example.org", *code));
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->email(), "katze@example.org");
    EXPECT_EQ(defaults.at(AccountSession::emailKey), "katze@example.org");
    ASSERT_TRUE(keychain[account()].has_value());
    EXPECT_EQ(keychain[account()]->size(), 64u); // 256 random bits as hex
    EXPECT_EQ(signIns, 1);
    ASSERT_TRUE(session->signInStatus());
    EXPECT_FALSE(session->signInStatus()->completed);
    // The service keeps the device's first 60 characters and never the token itself.
    EXPECT_EQ(sqlText("SELECT device FROM sessions"), std::string(60, 'd'));
    EXPECT_EQ(sqlText("SELECT client FROM sessions"), "ios");
    EXPECT_EQ(sqlText("SELECT COUNT(*) FROM sessions WHERE token_hash = '" + *keychain[account()] + "'"),
              "0");

    // A code is good for one sign-in only.
    r = verify("Katze@Example.org", *code);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 400);
}

TEST_F(SignIn, ExpiredCodeAndTooManyTries) {
    auto code = requestCode("maus@example.org");
    ASSERT_TRUE(code);
    // Moves the expiry into the past so that the test need not wait for it.
    sql("UPDATE codes SET expires_ms = 0");
    auto r = verify("maus@example.org", *code);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Der Code ist abgelaufen. Bitte fordere einen neuen an.");

    code = requestCode("maus@example.org");
    ASSERT_TRUE(code);
    auto wrong = *code == "123456" ? std::string("654321") : std::string("123456");
    // Four wrong tries are answered with 400. The fifth, after the loop, gets 429.
    for (int i = 0; i < 4; ++i) {
        r = verify("maus@example.org", wrong);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, 400);
    }
    r = verify("maus@example.org", wrong);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 429);
    // The fifth failure used the code up: even the right one no longer signs in.
    r = verify("maus@example.org", *code);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 429);
    EXPECT_FALSE(session->isSignedIn());

    // An address may ask for five codes in a quarter of an hour.
    APIError error;
    // Two codes were requested above, so these three make five and the next request is the sixth,
    // which is refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(requestCode("maus@example.org"));
    EXPECT_FALSE(requestCode("maus@example.org", &error));
    EXPECT_EQ(error.status, 429);
    EXPECT_EQ(error.message, "Zu viele Versuche. Bitte warte ein wenig.");
    EXPECT_FALSE(requestCode("no-address", &error));
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(error.message, "Bitte gib eine gültige E-Mail-Adresse ein.");
}

TEST_F(SignIn, RestartWithTokenAndAddressStaysSignedIn) {
    signIn();
    makeSession();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->email(), "katze@example.org");
    // Asking for the deletion needs a valid token, so its success shows that the restored session
    // works at the service and not only on the device.
    auto d = requestDeletion();
    EXPECT_TRUE(d) << d.error().message;
}

TEST_F(SignIn, TokenWithoutAddressIsForgottenAndEndedAtTheService) {
    signIn();
    // The token is copied first because the restart below removes it from the keychain, and it is
    // needed to ask the service about it afterwards.
    auto token = *keychain[account()];
    defaults.erase(AccountSession::emailKey);
    makeSession();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(keychain[account()].has_value());
    auto r = with(token, "GET", "me/delete-request");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 401);
}

TEST_F(SignIn, AddressWithoutTokenStartsSignedOutAndKeepsTheEntry) {
    defaults[AccountSession::emailKey] = "katze@example.org";
    makeSession();
    EXPECT_FALSE(session->isSignedIn());
    // The stored address alone is not reported, yet its entry stays in the defaults.
    EXPECT_FALSE(session->email());
    EXPECT_EQ(defaults.count(AccountSession::emailKey), 1u);
}

TEST_F(SignIn, TestTokenAgainstLocalServerSignsInWithTheTestAddress) {
    signIn();
    auto token = *keychain[account()];
    // With both stores emptied, the environment is the one remaining source of the token. It is a
    // real one from the sign-in above, so the service accepts it.
    keychain.clear();
    defaults.clear();
    environment["PX_TEST_TOKEN"] = token;
    makeSession();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->email(), AccountSession::testEmail);
    // Signing out drops the environment's token for the rest of the run; the keychain is untouched.
    session->signOut(false);
    EXPECT_FALSE(client->token());
    EXPECT_TRUE(keychain.empty());
}

TEST_F(SignIn, UserSignOutEndsTheTokenAtTheService) {
    signIn();
    auto token = *keychain[account()];
    session->signOut(false);
    EXPECT_FALSE(session->isSignedIn());
    // A sign-out by the user leaves no notice, unlike one forced by a rejected token.
    EXPECT_FALSE(session->notice());
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(keychain[account()].has_value());
    EXPECT_EQ(defaults.count(AccountSession::emailKey), 0u);
    EXPECT_FALSE(session->signInStatus());
    // The saved copy is tried directly, since the session has already dropped its token. The 401
    // shows that it was ended at the service as well.
    auto r = with(token, "GET", "me/delete-request");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 401);
    EXPECT_EQ(r.error().message, "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.");
}

TEST_F(SignIn, RejectedTokenSignsOutOnceWithTheExpiryNotice) {
    signIn();
    auto token = *keychain[account()];
    ASSERT_TRUE(with(token, "POST", "auth/logout")); // ended elsewhere
    // The session still believes it is signed in; the 401 to this request is what ends it.
    refreshDeletion();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(session->notice(), AccountSession::expiredNotice);
    EXPECT_EQ(signOuts, 1);
    // A second 401 finds the session signed out and changes nothing.
    EXPECT_EQ(session->handle(APIError{"x", 401, APIClient::tokenTag(token)}), "x");
    EXPECT_EQ(signOuts, 1);
    // The next sign-in clears the notice.
    signIn();
    EXPECT_FALSE(session->notice());
}

TEST_F(SignIn, RejectedTokenWhileDeletionIsPendingMeansTheAccountWasDeleted) {
    signIn();
    // The pending deletion is what changes the meaning of the later 401: the session then takes
    // the account as deleted and not the sign-in as expired.
    ASSERT_TRUE(requestDeletion());
    ASSERT_TRUE(with(*keychain[account()], "POST", "auth/logout"));
    auto r = withdrawDeletion();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 401);
    EXPECT_EQ(r.error().message, "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.");
    EXPECT_FALSE(session->isSignedIn());
    // The caller's error keeps the general expiry text, while the notice tells of the deletion.
    // The remembered deletion is cleared in the session and in the defaults, so a restart does not
    // find it.
    EXPECT_EQ(session->notice(), DeletionText::deleted);
    EXPECT_FALSE(session->deletion());
    EXPECT_EQ(defaults.count(AccountSession::deletionKey), 0u);
}

TEST_F(SignIn, LateRejectionOfAnEarlierTokenLeavesTheNewSessionAlone) {
    signIn();
    // The request is prepared while the first token is current and keeps that token. It must be
    // built before the sign-out and sent after the second sign-in to act as a late answer.
    auto early = client->prepare("GET", "me/delete-request");
    session->signOut(false); // ends the first token at the service
    signIn();
    auto late = APIClient::perform(early);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().status, 401);
    // The tag in this error belongs to the first token and does not match the new one, so the
    // session ignores it.
    session->handle(late.error());
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_FALSE(session->notice());
    // A 401 that answers no token at all does not end the session either.
    session->handle(APIError{"x", 401, 0});
    EXPECT_TRUE(session->isSignedIn());
}

} // namespace px::test
