#pragma once
#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XDockInfo.h"
#include "platform/linux/XScreens.h"
#include "platform/linux/XWindowList.h"

#include <cstdint>
#include <unistd.h>

namespace px::test {

// The world over a display's own screens, windows and dock, put together as the program does it
// (the window list and the dock read one listing), at scale 1.
struct XWorld {
    XWorld(XConnection& x, MissionControl& missionControl, MediaClock& clock, AppSettings& settings)
        : screens(x), scan(x), windowList(x, scan), dockInfo(x, scan),
          world(World::Collaborators{screens, windowList, dockInfo, missionControl, clock,
                                     atScaleOne(settings), std::nullopt, std::int32_t(::getpid())}) {}

    XScreens screens;
    XWindowScan scan;
    XWindowList windowList;
    XDockInfo dockInfo;
    World world;

  private:
    static const AppSettings& atScaleOne(AppSettings& settings) {
        settings.set(&SettingsValues::scale, 1.0);
        return settings;
    }
};

} // namespace px::test
