/*
 * Checks the one-time takeover of settings from an install under an older identifier, and the copy
 * of its sprite folder. A test fills in-memory domains and a temporary folder, calls run() and
 * looks at what arrived in the standard domain; run() returns the identifier it took over, or
 * nothing. A flag in the standard domain records that the search is over, so a second run takes
 * nothing. The folder follows its own rule and depends on whether the new one exists, not on the
 * settings.
 */
#include "app/core/DefaultsMigration.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace px;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string own = "one.zeq.purrmanorix";

struct Migration : ::testing::Test {
    std::unique_ptr<MemoryDefaultsDomains> domainsOwned = std::make_unique<MemoryDefaultsDomains>();
    MemoryDefaultsDomains& domains() { return *domainsOwned; }
    // Drops all domains together with the done flag, so run() starts afresh. References from
    // standard() or suite() end here and have to be fetched again; the temporary folder keeps its
    // files.
    void freshDomains() { domainsOwned = std::make_unique<MemoryDefaultsDomains>(); }
    test::TempDir data{"px-migration"};

    Defaults& standard() { return domains().standard(); }
    // An older version's domain with its settings record and a few more keys.
    void olderInstall(const std::string& domain, double scale) {
        auto& d = domains().suite(domain);
        d.set("NeloTrixaWumbi.settings.v1", json{{"scale", scale}});
        d.set("NeloTrixaWumbi.hunger.v1", json{{"nelo", 0.4}});
        d.set("NeloTrixaWumbi.someKeyNoVersionReads", "kept");
        d.set("SUEnableAutomaticChecks", false);
        d.set("SUx", 1); // not the updater's: no capital after "SU"
        d.set("AppleLanguages", json::array({"de"}));
    }
    std::optional<std::string> run(const std::optional<std::string>& id = own) {
        return DefaultsMigration::run(domains(), id, data.path);
    }
};

} // namespace

TEST_F(Migration, TakesEveryOldKeyOverUnderTheNewNameOnce) {
    olderInstall("one.zeq.nelotrixawumbi", 2.5);
    EXPECT_EQ(run(), "one.zeq.nelotrixawumbi");
    // The extra parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ(standard().value("Purrmanorix.settings.v1"), (json{{"scale", 2.5}}));
    EXPECT_EQ(standard().value("Purrmanorix.hunger.v1"), (json{{"nelo", 0.4}}));
    // Keys are matched by prefix and not from a fixed list, so one that nothing reads is still
    // carried over.
    EXPECT_EQ(standard().string("Purrmanorix.someKeyNoVersionReads"), "kept");
    // Updater keys keep their name, as they have no prefix to replace.
    EXPECT_EQ(standard().value("SUEnableAutomaticChecks"), json(false));
    EXPECT_FALSE(standard().contains("SUx"));
    EXPECT_FALSE(standard().contains("AppleLanguages"));
    EXPECT_FALSE(standard().contains("NeloTrixaWumbi.settings.v1"));
    EXPECT_TRUE(standard().boolean(DefaultsMigration::doneKey));

    // Never twice, even when the settings are gone again and another old install shows up.
    standard().remove("Purrmanorix.settings.v1");
    olderInstall("one.zeq.nelo-trixa-wumbi", 1.5);
    // With the settings removed this looks like a first start with an install waiting; only the
    // flag holds the takeover back.
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_FALSE(standard().contains("Purrmanorix.settings.v1"));
}

TEST_F(Migration, WhichOlderInstallIsTakenOver) {
    struct Case {
        const char* name;
        std::string ownId;
        std::vector<std::string> installs;     // older domains holding settings, in this order
        std::vector<std::string> emptyDomains; // older domains with keys but no settings record
        bool currentSettings;
        std::optional<std::string> taken;
        bool flagSet;
    };
    // The order of the known identifiers decides, not the order of creation, so the second case
    // creates the winner last. A build whose identifier ends in ".dev" looks only at installs with
    // that ending and passes over the plain one. If the own identifier is itself an older one,
    // nothing is searched and the flag stays unset; a search that finds nothing, or current
    // settings, does set it.
    const Case cases[] = {
        {"none found", own, {}, {}, false, std::nullopt, true},
        {"first in the list wins",
         own,
         {"one.zeq.nelo-trixa-wumbi", "one.zeq.nelotrixawumbi"},
         {},
         false,
         "one.zeq.nelotrixawumbi",
         true},
        {"the oldest one",
         own,
         {"io.github.zeq.nelotrixawumbi"},
         {},
         false,
         "io.github.zeq.nelotrixawumbi",
         true},
        {"a domain without settings is skipped",
         own,
         {"one.zeq.nelo-trixa-wumbi"},
         {"one.zeq.nelotrixawumbi"},
         false,
         "one.zeq.nelo-trixa-wumbi",
         true},
        {"current settings are never overwritten",
         own,
         {"one.zeq.nelotrixawumbi"},
         {},
         true,
         std::nullopt,
         true},
        {"never from itself",
         "one.zeq.nelotrixawumbi",
         {"one.zeq.nelo-trixa-wumbi"},
         {},
         false,
         std::nullopt,
         false},
        {"a development build reads development installs",
         own + ".dev",
         {"one.zeq.nelotrixawumbi", "one.zeq.nelo-trixa-wumbi.dev"},
         {},
         false,
         "one.zeq.nelo-trixa-wumbi.dev",
         true},
        {"a development build never from itself",
         "one.zeq.nelotrixawumbi.dev",
         {"one.zeq.nelo-trixa-wumbi.dev"},
         {},
         false,
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the flag from one case would stop the takeover in the next.
        freshDomains();
        for (std::size_t i = 0; i < c.installs.size(); ++i)
            olderInstall(c.installs[i], 1.0 + double(i));
        for (const auto& d : c.emptyDomains)
            domains().suite(d).set("NeloTrixaWumbi.hunger.v1", json{{"x", 1}});
        // The scale of 4.0 differs from the 1.0 of the old install, so an overwrite would show.
        if (c.currentSettings)
            standard().set("Purrmanorix.settings.v1", json{{"scale", 4.0}});
        EXPECT_EQ(run(c.ownId), c.taken);
        EXPECT_EQ(standard().boolean(DefaultsMigration::doneKey), c.flagSet);
        if (c.currentSettings) {
            EXPECT_EQ(standard().value("Purrmanorix.settings.v1"), (json{{"scale", 4.0}}));
        }
        // Each older install also holds a hunger record, so its absence shows that nothing at all
        // was copied, not just that the settings were spared.
        if (!c.taken) {
            EXPECT_FALSE(standard().contains("Purrmanorix.hunger.v1"));
        }
    }
}

TEST_F(Migration, WithoutAnIdentifierNothingHappens) {
    olderInstall("one.zeq.nelotrixawumbi", 2.0);
    EXPECT_EQ(run(std::nullopt), std::nullopt);
    // Not even the done flag is written.
    EXPECT_TRUE(standard().keys().empty());
}

TEST_F(Migration, SpriteFolderIsCopiedOnlyWhenTheNewOneIsMissing) {
    const fs::path old = data.path / "Nelo Trixa Wumbi";
    fs::create_directories(old / "Sprites" / "nelo");
    // The folders are created first because a stream does not create them. The temporary stream
    // closes at the end of the statement, so the file is complete before run() copies it.
    std::ofstream(old / "Sprites" / "nelo" / "idle.png") << "png";

    // Also when the settings are current already: the folder is separate.
    standard().set("Purrmanorix.settings.v1", json::object());
    run();
    EXPECT_TRUE(fs::exists(data.path / "Purrmanorix" / "Sprites" / "nelo" / "idle.png"));
    EXPECT_TRUE(fs::exists(old / "Sprites" / "nelo" / "idle.png")); // left in place
    // Nothing half-done lies beside.
    for (auto& e : fs::directory_iterator(data.path))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();

    // Both exist: the new one stays as it is.
    freshDomains();
    // The old folder now has two files that the new one lacks. Since neither arrives, the
    // existence of the new folder decides, not its contents: a sprite the user deleted does not
    // come back, and the folders are not merged.
    fs::remove(data.path / "Purrmanorix" / "Sprites" / "nelo" / "idle.png");
    std::ofstream(old / "Sprites" / "extra.png") << "png";
    run();
    EXPECT_FALSE(fs::exists(data.path / "Purrmanorix" / "Sprites" / "nelo" / "idle.png"));
    EXPECT_FALSE(fs::exists(data.path / "Purrmanorix" / "Sprites" / "extra.png"));
}
