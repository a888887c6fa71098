// The account tab's models over a real session against px-service: the household section with its
// rollback, the deletion request with its test switch, the device name editor and the tab's texts.
#include "OnboardingFixture.h"
#include "app/settings/AccountTexts.h"
#include "app/settings/DeleteAccountModel.h"
#include "app/settings/HouseholdSettings.h"
#include "app/settings/PresenceSettings.h"
#include "kit/api/DeletionText.h"
#include "kit/onboarding/OnboardingAPI.h"
#include "kit/presence/PetPlaces.h"

namespace px::test {
namespace {

struct AccountSettingsTest : OnboardingFixture {
    std::vector<std::string> noted;
    DeleteAccountModel::TestSwitch noSwitch;
    std::function<void(const std::string&)> note = [this](const std::string& t) { noted.push_back(t); };
};

TEST_F(AccountSettingsTest, HouseholdTicksWriteAndRollBack) {
    signIn();
    HouseholdSettings h(api, *session);
    EXPECT_FALSE(h.kinds());
    h.load();
    queue.runPending();
    // No household yet: cats, the preset, and nothing written.
    ASSERT_TRUE(h.kinds());
    EXPECT_EQ(h.kinds()->ordered(), std::vector<Species>{Species::katze});
    EXPECT_EQ(log.count("household katzen"), 0u);
    EXPECT_FALSE(h.canToggle(Species::katze)); // the last one ticked
    h.toggle(Species::katze);
    EXPECT_TRUE(log.lines == std::vector<std::string>{"status"});

    h.toggle(Species::hund);
    EXPECT_TRUE(h.busy());
    EXPECT_EQ(h.kinds()->ordered(), (std::vector<Species>{Species::katze, Species::hund})); // at once
    EXPECT_FALSE(h.canToggle(Species::hund));
    h.toggle(Species::katze); // while writing: nothing
    queue.runPending();
    EXPECT_EQ(log.count("household beides"), 1u);
    EXPECT_EQ(log.count("household hunde"), 0u);

    // A failing write puts the ticks back and says why; the next toggle clears the line.
    api.failures.push_back(APIError{"Der Server antwortet nicht wie erwartet (500).", 500});
    h.toggle(Species::katze);
    EXPECT_EQ(h.kinds()->ordered(), std::vector<Species>{Species::hund});
    queue.runPending();
    EXPECT_EQ(h.kinds()->ordered(), (std::vector<Species>{Species::katze, Species::hund}));
    EXPECT_EQ(h.message(), "Der Server antwortet nicht wie erwartet (500).");
    EXPECT_FALSE(h.busy());
    h.toggle(Species::katze);
    EXPECT_FALSE(h.message());
    queue.runPending();
    EXPECT_EQ(log.count("household hunde"), 2u);
    EXPECT_FALSE(h.canToggle(Species::hund));
}

TEST_F(AccountSettingsTest, HouseholdAgainstTheServiceAndAnExpiredSession) {
    signIn();
    OnboardingAPI real(*client, background, queue);
    HouseholdSettings h(real, *session);
    h.load();
    queue.runPending();
    h.toggle(Species::hund);
    queue.runPending();
    HouseholdSettings again(real, *session);
    again.load();
    queue.runPending();
    ASSERT_TRUE(again.kinds());
    EXPECT_EQ(again.kinds()->household(), Household::both);

    // A load that finds the session gone signs out and shows the notice text; the ticks stay.
    api.failures.push_back(APIError{"abgelaufen", 401, client->tokenTagInUse()});
    HouseholdSettings stale(api, *session);
    stale.load();
    queue.runPending();
    EXPECT_FALSE(stale.kinds());
    EXPECT_TRUE(stale.message());
    EXPECT_FALSE(session->isSignedIn());
}

TEST_F(AccountSettingsTest, DeletionRequestAndWithdrawalAgainstTheService) {
    signIn("weg@example.org");
    DeleteAccountModel m(*session, noSwitch, note);
    EXPECT_TRUE(m.online());
    m.setAsking(true); // the question alone sends nothing
    EXPECT_FALSE(session->deletion());
    m.setAsking(false);

    m.confirm();
    EXPECT_TRUE(m.busy());
    m.confirm(); // ignored while the first runs
    queue.runPending();
    EXPECT_FALSE(m.busy());
    ASSERT_TRUE(session->deletion());
    EXPECT_EQ(session->deletion()->email, "weg@example.org");
    EXPECT_FALSE(m.message()); // only the pending texts
    EXPECT_EQ(noted, std::vector<std::string>{"delete: request pending"});

    m.withdraw();
    queue.runPending();
    EXPECT_FALSE(session->deletion());
    EXPECT_EQ(m.message(), DeletionText::kept);
    EXPECT_FALSE(m.failed());
    EXPECT_EQ(noted.back(), "delete: no request");

    // Without the service: the error in red, the buttons usable again.
    m.confirm();
    queue.runPending();
    m.reset();
    service.stop(SIGTERM);
    m.withdraw();
    queue.runPending();
    EXPECT_TRUE(m.failed());
    EXPECT_EQ(m.message(), DeletionText::offline);
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(noted.back(), "delete: request pending, failed");

    // Signing out clears the line.
    session->signOut(false);
    m.reset();
    EXPECT_FALSE(m.message());
    EXPECT_FALSE(m.failed());
}

TEST_F(AccountSettingsTest, TheTestSwitchActsOncePerProcess) {
    signIn("schalter@example.org");
    DeleteAccountModel::TestSwitch request{"request"};
    {
        DeleteAccountModel first(*session, request, note);
        EXPECT_TRUE(first.busy());
        queue.runPending();
        EXPECT_TRUE(session->deletion());
    }
    session->withdrawDeletion([](auto) {});
    queue.runPending();
    ASSERT_FALSE(session->deletion());
    // The tab built again: no second request.
    DeleteAccountModel second(*session, request, note);
    EXPECT_FALSE(second.busy());
    queue.runPending();
    EXPECT_FALSE(session->deletion());

    DeleteAccountModel::TestSwitch offline{"offline"};
    for (int i = 0; i < 2; ++i) {
        DeleteAccountModel m(*session, offline, note);
        EXPECT_FALSE(m.online());
        m.setOnline(true); // the network watch cannot bring it back
        EXPECT_FALSE(m.online());
    }
}

TEST(AccountTexts, ProblemLineSyncAndPages) {
    const std::optional<std::string> notice = "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.";
    const std::optional<std::string> error = "Keine Verbindung";
    EXPECT_EQ(AccountTexts::problemLine(false, notice, error), notice);
    EXPECT_EQ(AccountTexts::problemLine(true, notice, error), error);
    EXPECT_EQ(AccountTexts::problemLine(true, notice, std::nullopt), std::nullopt);
    EXPECT_EQ(AccountTexts::problemLine(false, std::nullopt, error), error);
    EXPECT_EQ(AccountTexts::syncButton(true), "Gleicht ab …");
    EXPECT_EQ(AccountTexts::syncButton(false), "Jetzt abgleichen");
    // 2026-12-16 22:05:59 UTC, one hour east.
    EXPECT_EQ(AccountTexts::lastSync(1797458759.9, TimeZone::fixed(3600)), "Zuletzt 23:05");
    EXPECT_EQ(AccountTexts::sitePage("https://purrmanorix.app", "konto/"), "https://purrmanorix.app/konto/");
    EXPECT_EQ(AccountTexts::sitePage("http://127.0.0.1:8741/", "konto/loeschen/"),
              "http://127.0.0.1:8741/konto/loeschen/");
    EXPECT_EQ(AccountTexts::codeSent(" a@b.de "),
              "Wir haben einen Code an  a@b.de  geschickt. Er gilt 15 Minuten.");
}

// While the user's own service does not answer, the account tab says what happened to it, ahead of
// the sync's "antwortet nicht"; a sign-out's notice still comes first.
TEST(AccountTexts, WhatHappenedToTheOwnService) {
    using Phase = OwnServiceStatus::Phase;
    auto status = [](Phase phase, std::string reason = {}, std::optional<int> signal = std::nullopt,
                     std::optional<int> exit = std::nullopt, double pause = 0) {
        OwnServiceStatus s;
        s.phase = phase;
        s.reason = std::move(reason);
        s.signal = signal;
        s.exitStatus = exit;
        s.pause = pause;
        return s;
    };
    const std::string kept = " Was du inzwischen änderst, bleibt erhalten und wird danach abgeglichen.";
    const std::vector<std::pair<OwnServiceStatus, std::optional<std::string>>> cases{
        {status(Phase::answering), std::nullopt},
        {status(Phase::missing, "not found"), std::nullopt},
        {status(Phase::starting), "Der Kontodienst px-service startet."},
        {status(Phase::away, "it ended on signal 9", 9, std::nullopt, 0.5),
         "Der Kontodienst px-service wurde beendet (Signal 9) und wird gleich neu gestartet." + kept},
        {status(Phase::starting, "it ended on signal 9", 9),
         "Der Kontodienst px-service wurde beendet (Signal 9) und startet gerade neu." + kept},
        {status(Phase::failed, "it ended with status 1", std::nullopt, 1, 3.5),
         "Der Kontodienst px-service lässt sich nicht starten (Status 1). Purrmanorix versucht es in 4 "
         "Sekunden wieder." +
             kept},
        {status(Phase::slow),
         "Der Kontodienst px-service antwortet noch nicht. Purrmanorix wartet weiter auf ihn." + kept},
    };
    for (const auto& [s, line] : cases)
        EXPECT_EQ(AccountTexts::serviceLine(s), line) << s.reason;

    const std::optional<std::string> notice = "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.";
    const std::optional<std::string> error = "Keine Verbindung";
    const auto away = AccountTexts::serviceLine(cases[3].first);
    EXPECT_EQ(AccountTexts::problemLine(true, std::nullopt, error, away), away);
    EXPECT_EQ(AccountTexts::problemLine(false, notice, error, away), notice);
}

} // namespace
} // namespace px::test
