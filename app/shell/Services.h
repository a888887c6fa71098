#pragma once
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"

namespace px {

class Defaults;
class DefaultsDomains;
class DockInfo;
class MissionControl;
class OverlayHost;
class TextRenderer;
class ContextMenus;
class Screens;
class WindowList;

// The platform services the shared managers are built on. The program fills this in at start;
// a test fills it with fakes. Managers take their collaborators through their constructors;
// only their shared() accessors read from here.
struct Services {
    DefaultsDomains* domains = nullptr;
    Defaults* defaults = nullptr; // the standard domain
    MainQueue* mainQueue = nullptr;
    MediaClock* mediaClock = nullptr;
    WallClock* wallClock = nullptr;
    Random* random = nullptr;
    Screens* screens = nullptr;
    WindowList* windowList = nullptr;
    DockInfo* dockInfo = nullptr;
    MissionControl* missionControl = nullptr;
    OverlayHost* overlays = nullptr;      // the desktop overlay windows
    TextRenderer* textRenderer = nullptr; // name tags
    ContextMenus* contextMenus = nullptr; // the pets' and items' menus
};

Services& services();

} // namespace px
