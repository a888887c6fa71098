#pragma once
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "kit/core/Signal.h"
#include "platform/OwnService.h"

#include <functional>
#include <optional>
#include <string>

namespace px {

class AppIdentity;
class AudioOut;
class BannerWatch;
class CaptureDevices;
class CaptureScreens;
class Defaults;
class DefaultsDomains;
class Desktop;
class DockInfo;
class Environment;
class HotKey;
class Keychain;
class MissionControl;
class Whereabouts;
class OverlayHost;
class Pointer;
class Power;
class TextRenderer;
class ContextMenus;
class LoginItem;
class ScreenGrab;
class Screens;
class Session;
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
    OverlayHost* overlays = nullptr;          // the desktop overlay windows
    TextRenderer* textRenderer = nullptr;     // name tags
    ContextMenus* contextMenus = nullptr;     // the pets' and items' menus
    Desktop* desktop = nullptr;               // the clipboard and the file manager; none: neither
    Pointer* pointer = nullptr;               // the mouse pointer, world coordinates
    Power* power = nullptr;                   // the power supply
    const Environment* environment = nullptr; // the test and debug switches; the process's when null
    AudioOut* audio = nullptr;                // the sound output; none: silent
    AppIdentity* appIdentity = nullptr;       // who this copy is (identifier, signing team)
    LoginItem* loginItem = nullptr;           // launch at login
    CaptureDevices* captureDevices = nullptr; // cameras and microphones in use (calls)
    BannerWatch* bannerWatch = nullptr;       // notification banners on screen
    Session* session = nullptr;               // screen lock, sleep, idle time
    Keychain* keychain = nullptr;             // the session token
    HotKey* hotKey = nullptr;                 // the away key; none: no global key
    Whereabouts* places = nullptr;            // where the pets are; none: every pet is at home here
    CaptureScreens* captureScreens = nullptr; // full-screen click captures (treat mode)
    ScreenGrab* screenGrab = nullptr;         // pictures of the screen for the test shots
    // The user's own account service on this machine: the socket it answers on, and a wait until
    // it answers or its start failed (called off the main thread, bounded).
    std::optional<std::string> accountSocket;
    std::function<void()> awaitAccountService;
    // How that service is doing (none: the program keeps no service of its own), and its changes,
    // announced on the main thread.
    std::function<OwnServiceStatus()> accountServiceStatus;
    Signal<> accountServiceChanged;
    // Whether there is no px-service program to start (any thread).
    std::function<bool()> accountServiceMissing;

    // Every way the program ends (the last event-loop turn, a signal, the session closing) announces
    // this first, so that what is kept in memory (the pets' needs) is written before the process goes.
    Signal<> quitting;
};

Services& services();
// The test and debug switches the program reads: the services' environment, or the process's when
// none was given.
const Environment& programEnvironment();

} // namespace px
