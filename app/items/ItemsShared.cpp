// The program's one prop manager, food manager, treat mode and toy manager, built on the services.
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/EventLog.h"
#include "app/core/GiftCollection.h"
#include "app/core/Services.h"
#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/GiftManager.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "app/senses/DayClock.h"
#include "app/senses/QuietMonitor.h"
#include "app/senses/Sound.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"

namespace px {

namespace {
// Without a display nothing can be captured: the treat mode then only runs out.
class NoCapture final : public CaptureScreens {
  public:
    std::unique_ptr<CaptureSurface> open(const CaptureLook&,
                                         std::function<void(const CaptureEvent&)>) override {
        return nullptr;
    }
};
} // namespace

PropManager& PropManager::shared() {
    // Never destroyed: the prop windows must not outlive the overlay host into the process's exit.
    static PropManager* instance = [] {
        auto& s = services();
        const Environment& env = programEnvironment();
        Collaborators c{*s.overlays, World::shared(), AppSettings::shared(), *s.defaults, *s.random, env};
        c.sounds = &Sound::shared();
        c.menus = s.contextMenus;
        c.dogs = [] { return DogStore::shared().dogs(); };
        if (s.captureDevices && s.windowList && s.screens)
            c.hides = [](Point p) { return QuietMonitor::shared().hides(p); };
        c.syncBall = [] { ToyManager::shared().syncBall(); };
        auto* m = new PropManager(std::move(c));
        // A prop dropped just before quitting stays where it was dropped.
        static Connection quit = s.quitting.connect([m] { m->flushPendingSave(); });
        return m;
    }();
    return *instance;
}

ToyManager& ToyManager::shared() {
    // Never destroyed, like the props, for its windows.
    static ToyManager* instance = [] {
        auto& s = services();
        const Environment& env = programEnvironment();
        Collaborators c{*s.overlays, World::shared(), AppSettings::shared(), *s.defaults, *s.random, env};
        c.sounds = &Sound::shared();
        c.menus = s.contextMenus;
        c.clock = s.mediaClock;
        c.dogs = [] { return DogStore::shared().dogs(); };
        if (s.captureDevices && s.windowList && s.screens) {
            c.hides = [](Point p) { return QuietMonitor::shared().hides(p); };
            c.inCall = [] { return QuietMonitor::shared().inCall(); };
        }
        auto* m = new ToyManager(std::move(c));
        // A toy thrown just before quitting stays where it landed.
        static Connection quit = s.quitting.connect([m] { m->flushPendingSave(); });
        return m;
    }();
    return *instance;
}

FoodManager& FoodManager::shared() {
    static FoodManager* instance = [] {
        auto& s = services();
        return new FoodManager(*s.overlays, World::shared(), AppSettings::shared(), *s.random);
    }();
    return *instance;
}

FeedingController& FeedingController::shared() {
    static FeedingController* instance = [] {
        auto& s = services();
        static NoCapture none;
        CaptureScreens& screens = s.captureScreens ? *s.captureScreens : none;
        return new FeedingController(FoodManager::shared(), screens, *s.mainQueue, *s.overlays,
                                     World::shared(), s.textRenderer, &Sound::shared());
    }();
    return *instance;
}

LaserController& LaserController::shared() {
    static LaserController* instance = [] {
        auto& s = services();
        static NoCapture none;
        CaptureScreens& screens = s.captureScreens ? *s.captureScreens : none;
        Collaborators c{*s.overlays, World::shared(), AppSettings::shared(), *s.random,
                        screens,     *s.mainQueue,    s.textRenderer};
        c.pets = [] { return CatManager::shared().pets(); };
        c.note = [](std::string_view text) { EventLog::note(text); };
        c.endTreatMode = [] { FeedingController::shared().end(); };
        OverlayHost* host = s.overlays;
        c.mouse = [host] { return host->mouseLocation(); };
        auto* laser = new LaserController(std::move(c));
        // The treat mode switches the laser off when it begins.
        FeedingController::shared().stopLaser = [laser] { laser->stop(); };
        return laser;
    }();
    return *instance;
}

GiftManager& GiftManager::shared() {
    // Never destroyed: the gift windows must not outlive the overlay host into the process's exit.
    static GiftManager* instance = [] {
        auto& s = services();
        const Environment& env = programEnvironment();
        Collaborators c{*s.overlays, World::shared(), AppSettings::shared(), *s.random, env};
        c.find = [](PetId id) { return CatManager::shared().find(id); };
        static SystemWallClock systemWall;
        const WallClock* wall = s.wallClock ? s.wallClock : &systemWall;
        c.month = [wall] { return DayClock::local(wall->now()).month; };
        c.collect = [](GiftKind kind) { GiftCollection::shared().add(kind); };
        OverlayHost* host = s.overlays;
        c.mouse = [host] { return host->mouseLocation(); };
        if (s.captureDevices && s.windowList && s.screens)
            c.hides = [](Point p) { return QuietMonitor::shared().hides(p); };
        c.sounds = &Sound::shared();
        return new GiftManager(std::move(c));
    }();
    return *instance;
}

} // namespace px
