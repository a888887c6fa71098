/*
 * Polls a monitor that decides when the pets should keep quiet or stay out of sight: while a
 * camera or microphone runs, and on screens that a full-screen window covers. Each poll reads the
 * fake devices, windows and screens, updates the monitor's flags and writes a note where something
 * changed. The tests set the fakes, call poll or advance the virtual queue, and compare flags,
 * notes and the count of calm-downs. Hiding is asked for point by point and uses the screens found
 * by the last poll.
 */
#include "app/senses/QuietMonitor.h"
#include "SensesFixture.h"
#include "app/core/AppSettings.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeCaptureDevices.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeWindowList.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

using namespace px;
using px::test::RecordingPets;

namespace {

// The monitor gets this id as its own, so windows that carry it count as this program's. The other
// two only need to differ from it and from each other.
constexpr std::int32_t myPID = 4242;
constexpr std::int32_t videoPID = 77;
constexpr std::int32_t editorPID = 88;

// Two screens side by side: L (the primary) and R.
const Rect L{0, 0, 1440, 900};
// R begins where L ends, so a point just left of x = 1440 is on L and yet close to R.
const Rect R{1440, 0, 1920, 1080};

// Members are built in the order they stand in. The queue needs the clock, the settings need the
// defaults and the queue, and the monitor takes nearly all of them, so it has to stay last; it is
// then also the first to go.
struct QuietMonitorTest : ::testing::Test {
    FakeEnvironment environment;
    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    FakeCaptureDevices devices;
    FakeScreens screens{{Screen{L, {0, 0, 1440, 875}, 60}, Screen{R, R, 60}}};
    FakeWindowList windows;
    RecordingPets pets;
    std::vector<std::string> notes;
    QuietMonitor monitor{{devices, windows, screens, queue, settings, environment, myPID,
                          [this](std::string_view t) { notes.emplace_back(t); }}};

    QuietMonitorTest() { monitor.setPets(&pets); }

    static WindowInfo fullScreenWindow(std::uint32_t id, std::int32_t pid, Rect bounds) {
        auto w = FakeWindowList::window(id, pid, bounds);
        // The flag is what tells a full-screen window from a maximised one with the same bounds.
        w.fullScreen = true;
        return w;
    }
};

} // namespace

TEST_F(QuietMonitorTest, CallFlagsAndTheirNotes) {
    struct Step {
        bool camera, microphone;
        bool inCall;
        std::vector<std::string> notes; // new ones at this poll
        int calmed;                     // calm-downs so far
    };
    // The steps build on each other, as the monitor compares each poll with the one before. Only
    // the change from no device to some device is a new call: when the camera hands over to the
    // microphone there is neither a note nor a second calm-down.
    std::vector<Step> steps = {
        {false, false, false, {}, 0},
        {true, false, true, {"call true"}, 1},
        {true, true, true, {}, 1},
        {false, true, true, {}, 1}, // the camera stopped, the microphone still runs
        {false, false, false, {"call false"}, 1},
        {false, true, true, {"call true"}, 2},
        {false, false, false, {"call false"}, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto& s = steps[i];
        devices.camera = s.camera;
        devices.microphone = s.microphone;
        // Notes are emptied per step, while the calm-downs keep counting, which is why their
        // expected number never falls.
        notes.clear();
        monitor.poll();
        EXPECT_EQ(monitor.inCall(), s.inCall) << "step " << i;
        EXPECT_EQ(notes, s.notes) << "step " << i;
        EXPECT_EQ(pets.calmed, s.calmed) << "step " << i;
    }
}

TEST_F(QuietMonitorTest, MicrophoneIsAskedOnlyWhenNoCameraRuns) {
    devices.camera = true;
    monitor.poll();
    EXPECT_EQ(devices.microphoneAsks, 0);
    devices.camera = false;
    monitor.poll();
    // The count covers both polls, so the single question comes from the one without a camera.
    EXPECT_EQ(devices.microphoneAsks, 1);
}

TEST_F(QuietMonitorTest, CallStartCalmsThePetsOnlyWithQuietInCalls) {
    // The setting governs only the calming; the flag and the note come all the same.
    settings.set(&SettingsValues::quietInCalls, false);
    devices.microphone = true;
    monitor.poll();
    EXPECT_TRUE(monitor.inCall());
    EXPECT_EQ(pets.calmed, 0);
    EXPECT_EQ(notes, std::vector<std::string>{"call true"});
}

TEST_F(QuietMonitorTest, FakeCallHoldsFromTheFirstPollWithoutAskingDevices) {
    environment.values["PX_FAKE_CALL"] = "";
    monitor.start();
    EXPECT_TRUE(monitor.inCall());
    // Time for five more polls, which must neither end the pretended call nor note it again.
    queue.advance(10);
    EXPECT_TRUE(monitor.inCall());
    EXPECT_EQ(devices.cameraAsks + devices.microphoneAsks, 0);
    EXPECT_EQ(notes, std::vector<std::string>{"call true"});
}

TEST_F(QuietMonitorTest, PollsAtStartAndEveryTwoSeconds) {
    monitor.start();
    EXPECT_EQ(devices.cameraAsks, 1);
    queue.advance(1.9);
    EXPECT_EQ(devices.cameraAsks, 1);
    queue.advance(0.1);
    EXPECT_EQ(devices.cameraAsks, 2);
    monitor.start(); // a second start replaces the timer
    queue.advance(10);
    // Two questions so far, a third from the poll at the second start, then five in ten seconds.
    // If the first timer still ran too, there would be ten instead of five.
    EXPECT_EQ(devices.cameraAsks, 3 + 5);
    devices.camera = true;
    queue.advance(2);
    EXPECT_TRUE(monitor.inCall());
}

TEST_F(QuietMonitorTest, TopmostFullScreenWindowCoversItsScreenOnly) {
    struct Case {
        const char* what;
        std::vector<WindowInfo> windows; // front to back
        std::optional<std::int32_t> front;
        std::vector<Rect> covered;
    };
    auto fs = [](Rect b, std::int32_t pid = videoPID) { return fullScreenWindow(1, pid, b); };
    // Same bounds as the screen but without the flag, so it covers nothing and, in front, even
    // breaks the covering by a window behind it.
    auto maximised = FakeWindowList::window(2, videoPID, R);
    auto editorOver = FakeWindowList::window(4, editorPID, {1600, 200, 600, 400});
    auto editorOnL = FakeWindowList::window(4, editorPID, {100, 200, 600, 400});
    // Reaches from x = 1000 to 1800, so 360 points of it lie over the video on R.
    auto editorAcross = FakeWindowList::window(4, editorPID, {1000, 200, 800, 400});
    auto menu = FakeWindowList::window(5, editorPID, {1600, 200, 200, 300});
    // Windows on this layer are passed over, so an open menu doesn't bring the pets back.
    menu.layer = WindowInfo::popupLayer;
    auto ours = FakeWindowList::window(6, myPID, {1600, 200, 340, 400});
    // Ends at 1440.5 and so laps half a point onto R, too little to count as lying over it.
    auto sliver = FakeWindowList::window(7, editorPID, {1000, 200, 440.5, 400});
    // Edges may be off by less than one point: 1440.9 passes for 1440, 1441 doesn't. The focus
    // doesn't matter, as the video covers R with its own program, another or none in front. This
    // program's windows are skipped both ways: they cover nothing and don't disturb a video behind
    // them.
    std::vector<Case> cases = {
        {"video on the second screen", {fs(R)}, videoPID, {R}},
        {"on the first screen", {fs(L)}, videoPID, {L}},
        {"within 0.9 points", {fs({1440.9, -0.9, 1919.2, 1080.9})}, videoPID, {R}},
        {"off by 1 point", {fs({1441, 0, 1920, 1080})}, videoPID, {}},
        {"1 point narrower", {fs({1440, 0, 1919, 1080})}, videoPID, {}},
        {"shown over everything but not focused", {fs(R)}, editorPID, {R}},
        {"no frontmost application", {fs(R)}, std::nullopt, {R}},
        {"this program's own window full screen", {fs(R, myPID)}, myPID, {}},
        {"this program in front of another's video", {ours, fs(R)}, myPID, {R}},
        {"a maximised window as large as the screen", {maximised}, videoPID, {}},
        {"another window over part of the video", {editorOver, fs(R)}, editorPID, {}},
        {"a window reaching over from the other screen", {editorAcross, fs(R)}, editorPID, {}},
        {"ending within a point of the other screen", {sliver, fs(R)}, editorPID, {R}},
        {"a window on the other screen", {editorOnL, fs(R)}, editorPID, {R}},
        {"a menu over the video", {menu, fs(R)}, videoPID, {R}},
        {"a full-screen window behind a maximised one",
         {maximised, fullScreenWindow(3, editorPID, R)},
         editorPID,
         {}},
        {"two windows on one screen count once", {fs(R), fullScreenWindow(3, videoPID, R)}, videoPID, {R}},
        {"both screens, in list order", {fs(R), fullScreenWindow(3, videoPID, L)}, videoPID, {R, L}},
    };
    // One monitor serves all cases, so each poll has to work out the covered screens afresh.
    for (auto& c : cases) {
        windows.windows = c.windows;
        windows.frontmost = c.front;
        monitor.poll();
        EXPECT_EQ(monitor.fullscreen(), c.covered) << c.what;
    }
}

TEST_F(QuietMonitorTest, HidesPointsOnACoveredScreenWithTwoPointsToSpare) {
    windows.windows = {fullScreenWindow(1, videoPID, R)};
    windows.frontmost = videoPID;
    monitor.poll();
    EXPECT_EQ(notes, std::vector<std::string>{"fullscreen 1"});

    // R grown by 2 points reaches from 1438 to 3362 across and from -2 to 1082 in height. The near
    // edge is inside and the far one outside, so 3361 is hidden and 3362 isn't.
    EXPECT_TRUE(monitor.hides({2000, 500}));
    EXPECT_TRUE(monitor.hides({1439, 500}));  // 1 point outside the covered screen: still hidden
    EXPECT_FALSE(monitor.hides({1437, 500})); // 3 points outside
    EXPECT_FALSE(monitor.hides({700, 500}));  // the pets on the other screen stay
    EXPECT_TRUE(monitor.hides({3361, 1081}));
    EXPECT_FALSE(monitor.hides({3362, 500})); // the far edge of the grown frame is outside

    // No poll follows: the setting is looked up at each question, so a change works at once.
    settings.set(&SettingsValues::hideInFullscreen, false);
    EXPECT_FALSE(monitor.hides({2000, 500}));
    settings.set(&SettingsValues::hideInFullscreen, true);

    // The video goes: the pets show again, and the change is noted once.
    windows.windows.clear();
    monitor.poll();
    monitor.poll();
    EXPECT_FALSE(monitor.hides({2000, 500}));
    EXPECT_EQ(notes, (std::vector<std::string>{"fullscreen 1", "fullscreen 0"}));
}

TEST_F(QuietMonitorTest, NoWindowListMeansNoFullScreen) {
    windows.windows = {fullScreenWindow(1, videoPID, R)};
    windows.frontmost = videoPID;
    monitor.poll();
    // The full-screen window is still in the fake's list. Without access to the list the monitor
    // must drop its earlier finding, not keep it.
    windows.available = false;
    monitor.poll();
    EXPECT_TRUE(monitor.fullscreen().empty());
}

TEST_F(QuietMonitorTest, FakeFullScreenCoversTheMainScreen) {
    environment.values["PX_FAKE_FULLSCREEN"] = "1";
    // The second screen is made the main one, so the result can't come from simply taking the
    // first. Without a main screen the first in the list stands in, and without any screen nothing
    // is covered.
    screens.main = screens.list[1];
    monitor.poll();
    EXPECT_EQ(monitor.fullscreen(), std::vector<Rect>{R});
    screens.main.reset();
    monitor.poll();
    EXPECT_EQ(monitor.fullscreen(), std::vector<Rect>{L});
    screens.list.clear();
    monitor.poll();
    EXPECT_TRUE(monitor.fullscreen().empty());
}
