/*
 * Checks against in-memory fakes when updates are available and when the program offers to start
 * at login. The tests fill a fake identity, login item or defaults store, hand it to the class
 * under test and compare the answers. The updater takes its go-ahead from the identity's team and
 * its feed address from the defaults. The login side weighs the system's registration, a stored
 * answer and the dry-run switch.
 */
#include "app/core/LaunchAtLogin.h"
#include "app/core/Updater.h"
#include "kit/core/Environment.h"
#include "platform/fake/FakeAppIdentity.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

using namespace px;

TEST(Updater, AnUnsignedCopyNeverStartsAndExplainsWhyWhenAsked) {
    struct Case {
        std::optional<std::string> team;
        bool starts;
        std::optional<UpdateAlert> answer;
    };
    const UpdateAlert unsignedAnswer{"Updates nicht verfügbar",
                                     "Diese Version wurde selbst gebaut und nicht signiert. Updates gibt es "
                                     "für die Version von purrmanorix.app."};
    // Having a team is the only difference between the rows: without one start() refuses and the
    // check returns the alert, with one there is no alert.
    for (const auto& c :
         {Case{std::nullopt, false, unsignedAnswer}, Case{"TEAM123456", true, std::nullopt}}) {
        FakeAppIdentity id;
        id.team = c.team;
        MemoryDefaults d;
        Updater u(id, d);
        EXPECT_EQ(u.start(), c.starts);
        EXPECT_EQ(u.checkForUpdates(), c.answer);
        // The answer does not depend on whether the updater was started.
        Updater fresh(id, d);
        EXPECT_EQ(fresh.checkForUpdates(), c.answer);
    }
}

TEST(Updater, FeedAddressComesFromTheDefaultsWhenSet) {
    FakeAppIdentity id;
    MemoryDefaults d;
    // One updater lives through the set and the remove, so feedURL() has to look in the defaults
    // on every call; an address kept from construction would fail here.
    Updater u(id, d);
    EXPECT_EQ(u.feedURL(), std::nullopt);
    d.set(Updater::feedURLKey, "https://example.org/feed.xml");
    EXPECT_EQ(u.feedURL(), "https://example.org/feed.xml");
    d.remove(Updater::feedURLKey);
    EXPECT_EQ(u.feedURL(), std::nullopt);
}

TEST(LaunchAtLogin, SwitchingAndAsking) {
    struct Case {
        const char* name;
        bool dryRun;
        bool registered;
        bool asked;
        bool shouldAsk;
    };
    // The rows fit dryRun || (!registered && !asked). The third gives false || (true && false), so
    // a login item removed in the system does not bring the question back.
    const Case cases[] = {
        {"never answered, not registered", false, false, false, true},
        {"registered in the system", false, true, false, false},
        {"answered, later removed in the system", false, false, true, false},
        {"automated onboarding always asks", true, true, true, true},
    };
    for (const auto& c : cases) {
        FakeLoginItem item;
        item.on = c.registered;
        MemoryDefaults d;
        if (c.asked)
            d.set(LaunchAtLogin::askedKey, true);
        EXPECT_EQ(LaunchAtLogin(item, d, c.dryRun).shouldAsk(), c.shouldAsk) << c.name;
    }
    EXPECT_TRUE(LaunchAtLogin::dryRunFrom(FakeEnvironment{{"PX_TEST_ONBOARDING_SHOTS", ""}}));
    EXPECT_TRUE(LaunchAtLogin::dryRunFrom(FakeEnvironment{{"PX_TEST_ONBOARDING_AUTO", "1"}}));
    // This name is a prefix of the two above, so matching by prefix would wrongly turn the dry run
    // on.
    EXPECT_FALSE(LaunchAtLogin::dryRunFrom(FakeEnvironment{{"PX_TEST_ONBOARDING", "1"}}));
}

TEST(LaunchAtLogin, SetRegistersUnregistersAndPassesErrorsOn) {
    FakeLoginItem item;
    MemoryDefaults d;
    LaunchAtLogin login(item, d, false);

    // Off while never on: nothing happens, nothing fails.
    EXPECT_TRUE(login.set(false));
    EXPECT_EQ(item.unregisters, 0);

    EXPECT_TRUE(login.set(true));
    EXPECT_TRUE(item.on);
    EXPECT_TRUE(login.set(false));
    EXPECT_FALSE(item.on);
    EXPECT_EQ(item.unregisters, 1);

    // The item is off again by now, so set(true) has to reach the failing registration.
    item.failure = Error{"LoginItem", 3, "kaputt"};
    auto r = login.set(true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "kaputt");

    // The automated onboarding never touches the login items.
    FakeLoginItem untouched;
    LaunchAtLogin dry(untouched, d, true);
    EXPECT_TRUE(dry.set(true));
    EXPECT_TRUE(dry.set(false));
    EXPECT_EQ(untouched.registers + untouched.unregisters, 0);
}
