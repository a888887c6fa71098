// The program as a user meets it: one instance, a second start, quitting, a kill, and the settings
// of an older version.
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"
#include "tests/x11/TestDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using px::test::occurrences;
using px::test::patience;
using px::test::Program;

namespace {

// Starts the real program several times over one temporary home and follows it through its log on
// standard error, its exit status and its settings file. Runs that share a home share the config
// folder, which is how a later start finds the earlier instance or its settings; the name given to
// each Program keeps their output apart. A test waits for the event loop line before it signals a
// program or starts the next one.
fs::path configFolder(const fs::path& home) {
    return home / ".config" / "Purrmanorix";
}

// Parses without exceptions: a missing or broken file gives a discarded value, which is_object()
// reports as false.
nlohmann::json stored(const fs::path& home) {
    std::ifstream in(configFolder(home) / "Purrmanorix.json");
    return nlohmann::json::parse(in, nullptr, false);
}

} // namespace

TEST(Instance, SecondStartHandsOverAndEndsWithStatusZero) {
    px::test::TempDir home("px-home");
    Program first(home.path, {}, "1");
    ASSERT_TRUE(first.waitForErr("event loop running")) << first.err();

    // The first program's log keeps growing, so the count must be exactly 1 after the first round
    // and 2 after the second.
    for (int i = 1; i <= 2; ++i) {
        Program second(home.path, {}, "2");
        auto status = second.waitFor(patience);
        ASSERT_TRUE(status) << "the second start keeps running:\n" << second.err();
        EXPECT_EQ(*status, 0) << second.err();
        EXPECT_EQ(second.err().find("started with"), std::string::npos) << second.err();
        // Polled, because the first program may log the handover only after the second has ended.
        EXPECT_TRUE(px::test::eventually(
            [&] { return occurrences(first.err(), "reopened by a second start") == std::size_t(i); },
            patience))
            << first.err();
    }

    // Offscreen there is no tray: said once, and the program runs on.
    EXPECT_EQ(occurrences(first.err(), "no system tray"), 1u) << first.err();

    // wait() returns minus the signal for a program the signal killed, so 0 means it caught
    // SIGTERM and exited by itself.
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0) << first.err();
}

TEST(Instance, AKilledInstanceDoesNotBlockTheNextStart) {
    px::test::TempDir home("px-home");
    {
        Program killed(home.path, {}, "1");
        ASSERT_TRUE(killed.waitForErr("event loop running")) << killed.err();
        killed.signal(SIGKILL);
        // Reaps the killed program, so it is surely gone before the next one starts in the same
        // home.
        EXPECT_EQ(killed.wait(), -SIGKILL);
    }
    Program next(home.path, {}, "2");
    ASSERT_TRUE(next.waitForErr("event loop running")) << next.err();
    // It is the instance now: a further start hands over to it.
    Program third(home.path, {}, "3");
    EXPECT_EQ(third.wait(), 0) << third.err();
    EXPECT_TRUE(px::test::eventually(
        [&] { return next.err().find("reopened by a second start") != std::string::npos; }, patience))
        << next.err();
    next.signal(SIGINT);
    EXPECT_EQ(next.wait(), 0) << next.err();
}

TEST(Instance, SettingsOfAnOlderVersionAreTakenOverOnce) {
    px::test::TempDir home("px-home");
    fs::create_directories(configFolder(home.path));
    fs::copy_file(fs::path(PX_TEST_DATA) / "migration" / "one.zeq.nelo-trixa-wumbi.json",
                  configFolder(home.path) / "one.zeq.nelo-trixa-wumbi.json");

    // Both runs use the same home: the first finds only the old file, the second also what the
    // first stored.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        Program p(home.path, {}, std::to_string(run));
        ASSERT_TRUE(p.waitForErr("event loop running")) << p.err();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0) << p.err();
        const auto err = p.err();
        EXPECT_EQ(occurrences(err, "took the settings over from one.zeq.nelo-trixa-wumbi"),
                  run == 0 ? 1u : 0u)
            << err;
        EXPECT_NE(err.find("started with 2 cats"), std::string::npos) << err;

        // Read only after wait(), as the program still writes settings while it ends.
        auto j = stored(home.path);
        // Indexing a discarded value would throw; in an object a missing key just reads as null
        // and fails its comparison.
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j["Purrmanorix.migratedFromOldBundleID"], true);
        // Taken over; the running pets write their needs back at the end in the store's own form.
        EXPECT_TRUE(j["Purrmanorix.hunger.v1"].contains("nelo")) << j["Purrmanorix.hunger.v1"].dump();
        EXPECT_EQ(j["Purrmanorix.awayMinutes"], 30);
        EXPECT_EQ(j["Purrmanorix.welcomed"], true);
        EXPECT_EQ(j["SULastCheckTime"], 1700000000);
        EXPECT_FALSE(j.contains("NSWindow Frame SettingsWindow"));
        // The hunger record may exist under the new prefix only.
        EXPECT_FALSE(j.contains("NeloTrixaWumbi.hunger.v1"));
    }
    // The older version's file is read, never changed.
    std::ifstream a(fs::path(PX_TEST_DATA) / "migration" / "one.zeq.nelo-trixa-wumbi.json");
    // Compared after both runs, so neither may have altered the copy.
    std::ifstream b(configFolder(home.path) / "one.zeq.nelo-trixa-wumbi.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}
