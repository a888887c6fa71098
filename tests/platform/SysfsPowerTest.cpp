/*
 * Runs SysfsPower on small trees of power files written under a temporary root, which is handed to
 * its constructor in place of the real one. Two tests are tables: every case builds its own tree,
 * creates the object and compares one answer, onBattery or lowPowerMode. The last test keeps one
 * object alive and plays the event loop by hand: change a file, wait until fd is readable, call
 * dispatch, then count the onChange calls. The files must be in place before the object is
 * created, since its watch depends on the folder being there.
 */
#include "platform/linux/SysfsPower.h"

#include "../common/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <fstream>
#include <map>

using namespace px;
namespace fs = std::filesystem;

namespace {

// A fixture tree of the files the backend reads, under its own root.
struct PowerTree {
    test::TempDir dir{"px-power"};

    // Creates missing parent folders and replaces an existing file. The stream is a temporary that
    // closes at the end of its statement, so the text is complete before anything reads it.
    void write(const std::string& relative, const std::string& text) {
        auto p = dir.path / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // One supply: its attribute files, each with the kernel's line end.
    void supply(const std::string& name, const std::map<std::string, std::string>& attributes) {
        for (auto& [k, v] : attributes)
            write("sys/class/power_supply/" + name + "/" + k, v + "\n");
    }
};

// Waits up to a second for an event to arrive. A timeout gives 0 and an error -1, and both count
// as not readable.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 1000) == 1;
}

} // namespace

TEST(SysfsPower, OnBatteryOnlyWhenASystemBatteryDischargesWithoutExternalPower) {
    using Attrs = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        // Keyed by the supply's folder name; the inner map goes from attribute file name to its
        // text.
        std::map<std::string, Attrs> supplies;
        bool onBattery;
    };
    // An online Mains or USB supply outweighs a discharging battery: AC online 0 with BAT0
    // Discharging gives true, the same battery with AC online 1 gives false. A battery without a
    // scope file counts as the system's, one with scope Device does not, and a missing status is
    // not taken as discharging.
    const Case cases[] = {
        {"desktop without any supply", {}, false},
        {"desktop with mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, false},
        {"laptop unplugged",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}},
         true},
        {"laptop plugged in and charging",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}},
         false},
        {"laptop plugged in, full",
         {{"ADP1", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT1", {{"type", "Battery"}, {"status", "Full"}}}},
         false},
        {"weak charger: still plugged in",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}},
         false},
        {"USB-C power online",
         {{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}},
         false},
        {"battery without a mains entry",
         {{"BAT0", {{"type", "Battery"}, {"scope", "System"}, {"status", "Discharging"}}}},
         true},
        {"only a wireless mouse's battery discharges",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"hid-mouse-battery", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}}},
         false},
        {"a UPS on battery is not the computer's battery",
         {{"ups", {{"type", "UPS"}, {"status", "Discharging"}}}},
         false},
        {"status file missing", {{"BAT0", {{"type", "Battery"}}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PowerTree tree;
        // Writing a file and removing it leaves the power_supply folder empty, so the case without
        // supplies differs from the missing folder tested after the loop.
        tree.write("sys/class/power_supply/.keep", "");
        fs::remove(tree.dir.path / "sys/class/power_supply/.keep");
        for (auto& [name, attrs] : c.supplies)
            tree.supply(name, attrs);
        SysfsPower power(tree.dir.path);
        EXPECT_EQ(power.onBattery(), c.onBattery);
    }
    // No sysfs at all (a container): not on battery.
    PowerTree empty;
    EXPECT_FALSE(SysfsPower(empty.dir.path).onBattery());
}

TEST(SysfsPower, LowPowerFromThePlatformProfileOrThePowerProfilesService) {
    struct Case {
        const char* what;
        // No value means the file is not written at all, which is not the same as an empty file.
        std::optional<std::string> platformProfile;
        std::optional<std::string> serviceState;
        bool low;
    };
    // Either source is enough: platform profile "cool" with a saved power-saver is low power. The
    // Profile key counts only inside [State], and a carriage return before the line end does not
    // spoil the match.
    const Case cases[] = {
        {"nothing to read", {}, {}, false},
        {"platform profile low-power", "low-power\n", {}, true},
        {"platform profile balanced", "balanced\n", {}, false},
        {"platform profile quiet is not low power", "quiet\n", {}, false},
        {"service saved power-saver", {}, "[State]\nDriver=placeholder\nProfile=power-saver\n", true},
        {"service saved balanced", "balanced\n", "[State]\nDriver=platform_profile\nProfile=balanced\n",
         false},
        {"service power-saver mapped to another platform profile", "cool\n", "[State]\nProfile=power-saver\n",
         true},
        {"profile key of another section", {}, "[Other]\nProfile=power-saver\n[State]\nDriver=x\n", false},
        {"line ends of another system", {}, "[State]\r\nProfile=power-saver\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PowerTree tree;
        if (c.platformProfile)
            tree.write("sys/firmware/acpi/platform_profile", *c.platformProfile);
        if (c.serviceState)
            tree.write("var/lib/power-profiles-daemon/state.ini", *c.serviceState);
        EXPECT_EQ(SysfsPower(tree.dir.path).lowPowerMode(), c.low);
    }
}

TEST(SysfsPower, AnnouncesWhenThePowerProfilesServiceSavesANewProfile) {
    PowerTree tree;
    tree.write("var/lib/power-profiles-daemon/state.ini", "[State]\nProfile=balanced\n");
    SysfsPower power(tree.dir.path);
    // Must hold before polling, since poll ignores a negative descriptor and would just time out.
    ASSERT_GE(power.fd(), 0);
    int changes = 0;
    power.onChange = [&] { ++changes; };

    // Some other file in the folder: read, but no announcement.
    tree.write("var/lib/power-profiles-daemon/other", "x");
    // The watch covers the folder, so an unrelated file wakes it too. dispatch has to use up that
    // event, or the later readable check could succeed on a leftover.
    ASSERT_TRUE(readable(power.fd()));
    power.dispatch();
    EXPECT_EQ(changes, 0);

    // The service writes a new file and renames it over the old one.
    tree.write("var/lib/power-profiles-daemon/state.ini.TMP", "[State]\nProfile=power-saver\n");
    fs::rename(tree.dir.path / "var/lib/power-profiles-daemon/state.ini.TMP",
               tree.dir.path / "var/lib/power-profiles-daemon/state.ini");
    ASSERT_TRUE(readable(power.fd()));
    // Writing the .TMP file raises events of its own, and they are pending together with the
    // rename; the count must still rise by just one, from 0 to 1.
    power.dispatch();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(power.lowPowerMode());
    power.dispatch(); // nothing new: no call, no wait
    EXPECT_EQ(changes, 1);

    // Without the service's folder there is nothing to watch.
    PowerTree bare;
    SysfsPower none(bare.dir.path);
    EXPECT_EQ(none.fd(), -1);
    // With fd at -1 the call must simply return, so a caller need not check first.
    none.dispatch();
}
