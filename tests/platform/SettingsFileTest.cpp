// The settings record stored in the real settings file, as the program keeps it.
#include "app/shell/AppSettings.h"
#include "kit/core/MainQueue.h"
#include "platform/linux/FileDefaults.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>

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
