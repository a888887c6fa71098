/*
 * Runs the power monitor against a fake power source, a fake environment and a queue whose time
 * moves only when a test advances it. A test sets the fakes, builds its own monitor on them and
 * starts it. The count of reads then tells when the monitor asked the system.
 */
#include "app/senses/Power.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakePower.h"

#include <gtest/gtest.h>

using namespace px;

namespace {

struct PowerFixture : ::testing::Test {
    FakePower power;
    VirtualMainQueue queue;
    FakeEnvironment env;
};

} // namespace

TEST_F(PowerFixture, PollsAtStartEveryThirtySecondsAndOnAnnouncedChanges) {
    PowerMonitor monitor(power, queue, env);
    power.battery = true;
    EXPECT_FALSE(monitor.onBattery()); // nothing read before start
    monitor.start();
    EXPECT_TRUE(monitor.onBattery());
    EXPECT_FALSE(monitor.lowPower());
    monitor.start(); // once only
    EXPECT_EQ(power.reads, 1);

    // Unplugging is seen at the next poll.
    power.battery = false;
    // 29.9 seconds stop just short of the poll at 30, so the old answer must still stand.
    queue.advance(29.9);
    EXPECT_TRUE(monitor.onBattery());
    queue.advance(0.1);
    EXPECT_FALSE(monitor.onBattery());
    EXPECT_EQ(power.reads, 2);

    // A low-power mode the system announces is seen at once.
    power.lowPower = true;
    power.announce();
    EXPECT_TRUE(monitor.lowPower());
    queue.advance(60);
    // Two reads so far, one for the announcement and two for the polls at 60 and 90 seconds.
    EXPECT_EQ(power.reads, 5);
}

TEST_F(PowerFixture, TestOverrideForcesBatteryOrLowPower) {
    struct Case {
        const char* value;
        bool systemLow;
        bool onBattery, lowPower;
    };
    // Only the exact lower-case words count. "battery" leaves the system's low-power mode in
    // force, while "LOW" or a trailing blank falls back to what the system says.
    const Case cases[] = {
        {"low", false, true, true},        {"battery", false, true, false}, {"battery", true, true, true},
        {"", false, false, false},         {"LOW", true, false, true},      {"ac", false, false, false},
        {"battery ", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        env.values = {{"PX_POWER", c.value}};
        power.battery = false;
        power.lowPower = c.systemLow;
        PowerMonitor monitor(power, queue, env);
        monitor.start();
        EXPECT_EQ(monitor.onBattery(), c.onBattery);
        EXPECT_EQ(monitor.lowPower(), c.lowPower);
    }
}

TEST_F(PowerFixture, AMonitorThatIsGoneIgnoresItsTimerAndTheAnnouncements) {
    {
        PowerMonitor monitor(power, queue, env);
        monitor.start();
    }
    const int reads = power.reads;
    // Long enough for three polls, had the timer still reached the monitor.
    queue.advance(90);
    power.announce();
    EXPECT_EQ(power.reads, reads);
}
