/*
 * Drives the watcher with a banner count set by hand and a virtual queue, so each timer tick runs
 * exactly when a test asks for it. A tick goes from the fake banners through the watcher to the
 * recording pets and the notes, and the tests compare what arrived there. Settings and power state
 * are changed between ticks to see when the watcher stops asking or asks less often.
 */
#include "app/senses/NotificationWatcher.h"
#include "SensesFixture.h"
#include "app/core/AppSettings.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeBannerWatch.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

using namespace px;
using px::test::RecordingPets;

namespace {

// Members are built in declaration order, so the watcher stays last: its context is made from the
// members above it.
struct NotificationWatcherTest : ::testing::Test {
    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    FakeBannerWatch banners;
    // the work area ends 40 points before the right edge (a panel there)
    FakeScreens screens{{Screen{{0, 0, 1440, 900}, {0, 0, 1400, 875}, 60}}};
    NotificationWatcher::Power power;
    RecordingPets pets;
    std::vector<std::string> notes;
    // The power lambda reads the fixture's field at the time of the call, so a test can change the
    // power state without building a new watcher.
    NotificationWatcher watcher{{banners, screens, queue, clock, settings, [this] { return power; },
                                 [this](std::string_view t) { notes.emplace_back(t); }}};

    NotificationWatcherTest() { watcher.setPets(&pets); }

    // One tick of the timer with `count` banners on screen.
    void tick(std::optional<int> count) {
        // The count has to be in place before the queue advances, because the timer callback runs
        // inside advance().
        banners.banners = count;
        queue.advance(NotificationWatcher::period);
    }
};

} // namespace

// The expected position is 1400 - 180 = 1220, counted from the right edge of the work area; the
// full screen's edge would give 1260.
TEST_F(NotificationWatcherTest, RisingCountStartlesFromTheBannerSide) {
    watcher.start();
    struct Step {
        std::optional<int> count;
        bool startles;
        const char* note;
    };
    // The steps share one watcher and each depends on the count the step before it left behind, so
    // their order matters.
    std::vector<Step> steps = {
        {0, false, nullptr},
        {1, true, "notification banner (1)"},
        {1, false, nullptr}, // still showing: no second fright
        {2, true, "notification banner (2)"},
        {1, false, nullptr}, // one left: the count only falls
        {0, false, nullptr},
        {1, true, "notification banner (1)"},
        {std::nullopt, false, nullptr}, // the desktop cannot be asked: counts as none
        {1, true, "notification banner (1)"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto& s = steps[i];
        pets.startles.clear();
        notes.clear();
        tick(s.count);
        if (s.startles) {
            EXPECT_EQ(pets.startles, std::vector<double>{1400 - 180}) << "step " << i;
            EXPECT_EQ(notes, std::vector<std::string>{s.note}) << "step " << i;
        } else {
            EXPECT_TRUE(pets.startles.empty()) << "step " << i;
            EXPECT_TRUE(notes.empty()) << "step " << i;
        }
    }
}

// The second screen's work area ends at 1440 + 1920 = 3360, so the fright comes from 3180; the
// first screen would give 1220.
TEST_F(NotificationWatcherTest, BannerSideIsOnTheMainScreen) {
    screens.list.push_back(Screen{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1050}, 60});
    screens.main = screens.list[1];
    watcher.start();
    tick(1);
    EXPECT_EQ(pets.startles, std::vector<double>{3360 - 180});
}

TEST_F(NotificationWatcherTest, SwitchedOffOrPausedItWatchesNothingAndForgetsTheCount) {
    watcher.start();
    tick(1);
    ASSERT_EQ(pets.startles.size(), 1u);

    settings.set(&SettingsValues::startle, false);
    tick(2);
    tick(2);
    EXPECT_EQ(pets.startles.size(), 1u);
    // Zero tells a forgotten count from one that merely stopped at 1 when the setting went off.
    EXPECT_EQ(watcher.lastCount(), 0);
    // switched on again: the banners already on screen count as new
    settings.set(&SettingsValues::startle, true);
    tick(2);
    EXPECT_EQ(pets.startles.size(), 2u);

    settings.set(&SettingsValues::paused, true);
    tick(3);
    EXPECT_EQ(pets.startles.size(), 2u);
    settings.set(&SettingsValues::paused, false);
    tick(3);
    EXPECT_EQ(pets.startles.size(), 3u);
}

// Low power mode halves the asking whatever the setting says; running on battery halves it only
// with saveBattery on.
TEST_F(NotificationWatcherTest, SavingPowerSkipsEveryOtherTick) {
    struct Case {
        bool onBattery, lowPower, saveBattery;
        int asks; // in 10 ticks (7 s)
    };
    for (auto c : {Case{false, false, true, 10}, Case{false, true, false, 5}, Case{true, false, true, 5},
                   Case{true, false, false, 10}}) {
        settings.set(&SettingsValues::saveBattery, c.saveBattery);
        power = {c.onBattery, c.lowPower};
        NotificationWatcher w{{banners, screens, queue, clock, settings, [this] { return power; }, nullptr}};
        w.start();
        banners.asks = 0;
        // The tiny surplus keeps the tenth tick inside the span when ten added periods round to
        // slightly more than 7.
        queue.advance(7 * 1.0000001);
        EXPECT_EQ(banners.asks, c.asks) << c.onBattery << c.lowPower << c.saveBattery;
    }
}
