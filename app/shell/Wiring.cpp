// The program's shared roster and away mode, built on the services and wired to the subsystems
// around them: the items, the account, the test scenarios and the running program. They are put
// together here, above every subsystem, so that the world and the roster know nothing of what is
// built on them.
#include "app/account/Account.h"
#include "app/automation/TestScenarios.h"
#include "app/core/AffectionStore.h"
#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "app/core/EventLog.h"
#include "app/core/NeedsStore.h"
#include "app/core/Services.h"
#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/GiftManager.h"
#include "app/items/HouseholdItems.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "app/roster/RosterStores.h"
#include "app/senses/DayClock.h"
#include "app/senses/Power.h"
#include "app/senses/QuietMonitor.h"
#include "app/senses/Sound.h"
#include "app/world/AwayController.h"
#include "app/world/SunSpot.h"
#include "app/world/Whereabouts.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "platform/OverlayHost.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace px {

namespace {

class RosterHostPointer final : public Pointer {
  public:
    explicit RosterHostPointer(OverlayHost& host) : host_(host) {}
    PointerState state() override { return {host_.mouseLocation(), 0}; }

  private:
    OverlayHost& host_;
};

} // namespace

namespace {
// What the program's monitors tell the pets: calls and full-screen windows (when the program can
// see them), the power state and the day clock.
class RosterSystemMonitors final : public PetMonitors {
  public:
    RosterSystemMonitors(bool quiet, const PowerMonitor& power) : quiet_(quiet), power_(power) {}
    bool hides(Point at) override { return quiet_ && QuietMonitor::shared().hides(at); }
    bool inCall() const override { return quiet_ && QuietMonitor::shared().inCall(); }
    bool onBattery() const override { return power_.onBattery(); }
    bool lowPower() const override { return power_.lowPower(); }
    double hour() const override { return DayClock::hour(); }
    std::string dayKey() const override { return DayClock::dayKey(); }

  private:
    bool quiet_;
    const PowerMonitor& power_;
};
} // namespace

CatManager& CatManager::shared() {
    // Never destroyed: the pets' windows must not outlive the overlay host into the process's exit.
    static CatManager* instance = [] {
        auto& s = services();
        static RosterStores stores(NeedsStore::shared(), AffectionStore::shared());
        static std::unique_ptr<RosterHostPointer> hostPointer;
        Pointer* pointer = s.pointer;
        if (!pointer) {
            hostPointer = std::make_unique<RosterHostPointer>(*s.overlays);
            pointer = hostPointer.get();
        }
        const Environment& env = programEnvironment();
        Collaborators c{World::shared(), AppSettings::shared(), *s.mainQueue, *s.mediaClock, *s.random,
                        *s.overlays};
        c.text = s.textRenderer;
        c.menus = s.contextMenus;
        c.pointer = pointer;
        c.power = &PowerMonitor::shared();
        c.stores = &stores;
        // Pets on a monitor that a full-screen window covers are not drawn until it goes.
        const bool quietSeen = s.captureDevices && s.windowList && s.screens;
        static RosterSystemMonitors monitors(quietSeen, PowerMonitor::shared());
        c.monitors = &monitors;
        c.dogs = [] { return DogStore::shared().dogs(); };
        c.environment.catchAll = env.isSet("PX_CATCH");
        c.environment.force = env.value("PX_FORCE").value_or("");
        c.environment.picky = env.number("PX_PICKY");
        c.sounds = &Sound::shared();
        static WallClock* wallClock = s.wallClock;
        if (!wallClock) {
            static SystemWallClock systemWallClock;
            wallClock = &systemWallClock;
        }
        // Never destroyed either, for its window.
        SunSpot::Collaborators sun{*s.overlays, World::shared(), AppSettings::shared(), *wallClock,
                                   env,         *s.random};
        sun.power = c.power;
        if (quietSeen)
            sun.hides = [](Point at) { return QuietMonitor::shared().hides(at); };
        sun.note = [](std::string_view text) { EventLog::note(text); };
        c.sun = new SunSpot(std::move(sun));
        c.wall = wallClock;
        c.places = s.places;
        // The roster starts once the sign-in is known (or no longer waited for); a keychain answer
        // that comes only later finds the lock decided already.
        c.locked = [] {
            auto* delegate = RunningApp::current();
            auto& account = Account::shared();
            return delegate && account.known() && delegate->locked();
        };
        c.awayMode = [] { return AwayController::shared().isAway(); };
        c.awayCheck = [] { AwayController::shared().check(); };
        c.refreshStatusIcon = [] { RunningApp::refreshStatusIconIfRunning(); };
        if (auto speed = env.value("PX_TEST_LEAVE_SPEED")) {
            char* end = nullptr;
            double v = std::strtod(speed->c_str(), &end);
            if (end && *end == 0 && end != speed->c_str() && std::isfinite(v) && v > 0)
                Cat::testLeaveSpeed = v;
        }
        // The household's bowls, fountain, litter box and treats.
        static HouseholdItems items(PropManager::shared(), FoodManager::shared(),
                                    &FeedingController::shared(), &ToyManager::shared());
        items.laser = &LaserController::shared();
        // The test script and scenarios that the environment may ask for.
        c.testAt = [](double now) { TestScenarios::shared().testAt(now); };
        c.scenarios = [](double now) { TestScenarios::shared().scenarios(now); };
        items.gifts = &GiftManager::shared();
        c.items = &items;
        c.hooks = &items;
        auto* roster = new CatManager(std::move(c));
        PropManager::shared().attach(roster, &stores);
        FoodManager::shared().attach(roster);
        ToyManager::shared().attach(roster);
        items.sunSpotOf = [roster](PetId pet) { return roster->sunSpotFor(pet); };
        // A purr asks the roster each step whether its pet is still here and purring, and where.
        Sound::shared().setRoster([roster](PetId id) -> std::optional<PurrCheck> {
            const Cat* pet = roster->find(id);
            if (!pet)
                return std::nullopt;
            return PurrCheck{pet->pos.x, roster->world_.screenFor(pet->pos).frame,
                             pet->purrUntil > pet->clock, pet->isOutside};
        });
        roster->connections_.push_back(s.quitting.connect([roster] { roster->saveNeeds(); }));
        roster->connections_.push_back(DogStore::shared().changed.connect([roster] { roster->sync(); }));
        return roster;
    }();
    return *instance;
}

AwayController& AwayController::shared() {
    static AwayController* instance = [] {
        auto& s = services();
        static Whereabouts home;
        return new AwayController(
            Collaborators{*s.defaults, *s.wallClock, *s.mainQueue, s.places ? *s.places : home,
                          [](bool animated) { CatManager::shared().updateAway(animated); },
                          [] {
                              // Only where the pets are on a desktop is there a treat mode to end.
                              if (services().overlays)
                                  FeedingController::shared().end();
                          }});
    }();
    return *instance;
}

} // namespace px
