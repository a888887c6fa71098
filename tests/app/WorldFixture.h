#pragma once
#include "app/shell/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeDockInfo.h"
#include "platform/fake/FakeMissionControl.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeWindowList.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace px::test {

// A world on fakes: one screen F = (0, 0, 1440, 900) whose visible frame reaches up to 875,
// scale 1 (pets 32 points), no Dock, no windows.
struct WorldFixture : ::testing::Test {
    static constexpr std::int32_t myPID = 4242;
    static constexpr std::int32_t otherPID = 77;

    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    FakeScreens screens{{Screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 60}}};
    FakeWindowList windowList;
    FakeDockInfo dockInfo;
    FakeMissionControl missionControl;
    std::unique_ptr<World> world;

    WorldFixture() {
        settings.set(&SettingsValues::scale, 1.0);
        makeWorld();
    }

    void makeWorld(std::optional<std::string> dockOverride = std::nullopt) {
        world = std::make_unique<World>(World::Collaborators{
            screens, windowList, dockInfo, missionControl, clock, settings, std::move(dockOverride), myPID});
    }

    // A screen without panels: the visible frame is the frame.
    static Screen screenAt(Rect f) { return Screen{f, f, 60}; }
    // An ordinary window of another process.
    static WindowInfo win(std::uint32_t id, Rect bounds, std::int32_t pid = otherPID) {
        return FakeWindowList::window(id, pid, bounds);
    }
    // Lists `windows` (front to back) and refreshes.
    void show(std::vector<WindowInfo> windows) {
        windowList.windows = std::move(windows);
        world->refresh();
    }
    void bottomDock(Rect rect) { dockInfo.dock = DockPlacement{DockEdge::bottom, rect}; }
};

} // namespace px::test
