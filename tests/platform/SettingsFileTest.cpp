// The settings record stored in the real settings file, as the program keeps it.
#include "app/core/AppSettings.h"
#include "app/settings/RemoveEverything.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/linux/FileDefaults.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <unistd.h>

using namespace px;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct SettingsFile : ::testing::Test {
    test::TempDir dir;
    VirtualMainQueue queue;

    fs::path file() const { return dir.path / "Purrmanorix.json"; }
    void store(const json& record) { std::ofstream(file()) << json{{AppSettings::key, record}}.dump(); }
    json onDisk() const { return json::parse(std::ifstream(file()))[AppSettings::key]; }
};

} // namespace

// A newer version's keys survive this version's saves, wherever they sit in the record.
TEST_F(SettingsFile, UnknownKeysAreKeptOnWrite) {
    const json future = {{"moonPhase", {{"enabled", true}, {"levels", {1, 2, 3}}}}, {"zoomies", 0.25}};
    json record = {{"scale", 2.0}, {"cats", json::array()}};
    record.update(future);
    store(record);
    {
        FileDefaultsDomains domains(dir.path);
        AppSettings s(domains.standard(), queue);
        s.set(&SettingsValues::speed, 1.5);
        queue.runPending();
    }
    json saved = onDisk();
    EXPECT_EQ(saved["speed"], 1.5);
    EXPECT_EQ(saved["scale"], 2.0);
    EXPECT_EQ(saved["moonPhase"], future["moonPhase"]);
    EXPECT_EQ(saved["zoomies"], 0.25);
    EXPECT_FALSE(saved.contains("foodBowl")); // known, read only, still never written
}

// JSON has no form for NaN or infinity: a trait that is not finite would be written as null and
// its cat dropped at the next start. Such a save stores nothing and the file keeps the cat.
TEST_F(SettingsFile, ANonFiniteTraitNeverReplacesTheStoredRecord) {
    CatProfile cat = CatProfile::defaults().front();
    store({{"cats", {toJson(cat)}}});
    const json before = onDisk();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        FileDefaultsDomains domains(dir.path);
        AppSettings s(domains.standard(), queue);
        int changes = 0;
        s.onChange = [&] { ++changes; };
        s.update([&](SettingsValues& v) {
            v.cats.front().personality.curiosity = bad;
            v.scale = 4;
        });
        queue.runPending();
        EXPECT_EQ(changes, 1); // the hook still runs
        EXPECT_EQ(onDisk(), before);
    }
    FileDefaultsDomains domains(dir.path);
    AppSettings s(domains.standard(), queue);
    EXPECT_EQ(s->cats, std::vector<CatProfile>{cat});
}

// Numbers in the file at the edges of what a double holds. The parser refuses one past its range
// (1e999): the file counts as corrupt, is set aside, and the first save starts a fresh one that
// reads back. Everything else is kept as written, in a trait as in a newer version's key.
TEST_F(SettingsFile, OddNumbersInTheFileNeverBlockASave) {
    struct Case {
        const char* number; // as written in the file
        double value;       // as read back (when the file is readable)
    };
    const Case cases[] = {
        {"1e999", 0},
        {"-1e999", 0},
        {"1e308", 1e308},
        {"-0", 0.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"4.9e-324", 4.9e-324},
        {"1e-400", 0.0},
        {"0.25", 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        const bool outOfRange = std::string_view(c.number).ends_with("e999");
        CatProfile cat = CatProfile::defaults().front();
        json record = {{"cats", {toJson(cat)}}, {"scale", 2.0}, {"later", {1, "@"}}};
        record["cats"][0]["personality"]["curiosity"] = "@";
        std::string text = json{{AppSettings::key, record}}.dump();
        for (auto at = text.find("\"@\""); at != std::string::npos; at = text.find("\"@\""))
            text.replace(at, 3, c.number);
        std::ofstream(file()) << text;

        {
            FileDefaultsDomains domains(dir.path);
            AppSettings s(domains.standard(), queue);
            ASSERT_EQ(s->cats.size(), outOfRange ? 0u : 1u);
            if (!outOfRange) {
                EXPECT_EQ(s->cats.front().personality.curiosity, c.value);
            }
            s.set(&SettingsValues::speed, 1.5);
            queue.runPending();
        }
        const json saved = onDisk();
        EXPECT_EQ(saved["speed"], 1.5);
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir.path))
            aside += e.path().filename().string().starts_with("Purrmanorix.json.corrupt-");
        EXPECT_EQ(aside, outOfRange ? 1 : 0);
        if (!outOfRange) {
            EXPECT_EQ(saved["scale"], 2.0);
            EXPECT_EQ(saved["cats"][0]["personality"]["curiosity"], c.value);
            EXPECT_EQ(saved["later"], (json{1, c.value}));
        }
    }
}

// A record that reaches the settings with numbers JSON cannot write (from any store that can hold
// them): a trait read as infinity used to stay in memory and make every later save fail. Such a
// trait takes its default, a newer version's key holding one is dropped, and the save goes through.
TEST(SettingsRecord, NonFiniteNumbersNeverBlockASave) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double fallback = Personality{}.curiosity;
    struct Case {
        double number;
        double curiosity; // read from the trait
        bool kept;        // the unknown key holding the number survives the save
    };
    const Case cases[] = {
        {inf, fallback, false}, {-inf, fallback, false}, {nan, fallback, false},
        {1e308, 1e308, true},   {-0.0, 0.0, true},       {0.75, 0.75, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        MemoryDefaults defaults;
        VirtualMainQueue queue;
        json record = {{"cats", {toJson(CatProfile::defaults().front())}},
                       {"later", {{"deep", {1, c.number}}}},
                       {"laterToo", "kept"}};
        record["cats"][0]["personality"]["curiosity"] = c.number;
        defaults.set(AppSettings::key, record);

        AppSettings s(defaults, queue);
        ASSERT_EQ(s->cats.size(), 1u);
        EXPECT_EQ(s->cats.front().personality.curiosity, c.curiosity);
        s.set(&SettingsValues::speed, 1.5);
        queue.runPending();

        const json saved = *defaults.value(AppSettings::key);
        EXPECT_EQ(saved["speed"], 1.5);
        EXPECT_EQ(saved["laterToo"], "kept");
        EXPECT_EQ(saved.contains("later"), c.kept);
        EXPECT_EQ(saved["cats"][0]["personality"]["curiosity"], c.curiosity);
    }
}

// Removing everything ends with the settings folder gone for good: a settings save still on its
// way to a slow disk lands before the folder goes, never in a new folder after it.
TEST_F(SettingsFile, RemovingEverythingLeavesNoSaveBehind) {
    FileDefaults::setSyncCall([](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return ::fsync(fd);
    });
    const fs::path folder = dir.path / "config" / "Purrmanorix";
    FakeEnvironment environment{{"HOME", dir.path.string()}};
    FakeMediaClock clock{0};
    std::optional<int> status;
    {
        FileDefaultsDomains domains(folder);
        AppSettings s(domains.standard(), queue);
        s.set(&SettingsValues::speed, 1.5);
        queue.runPending();
        EXPECT_TRUE(RemoveEverything::run({
            .queue = queue,
            .clock = clock,
            .environment = environment,
            .ownIdentifier = std::nullopt,
            .testLibrary = std::nullopt,
            .userLibrary = std::nullopt,
            .settingsFolder = folder,
            .settleSettings = [&] { domains.flush(); },
            .signedIn = {},
            .leave = {},
            .signOut = {},
            .signingOut = {},
            .launchAtLoginOff = {},
            .note = {},
            .exit = [&](int code) { status = code; },
        }));
    }
    FileDefaults::setSyncCall({});
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(folder));
}
