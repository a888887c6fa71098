#pragma once
// A desktop of fakes for the pets, shared by the tests and the pet benchmark: the real World on a
// fake screen list and window list, settings in memory, a virtual clock, an overlay host in memory
// and the roster of the pets put on it. No test framework here, so a benchmark can use it as well.
#include "app/core/AppSettings.h"
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/FakeDockInfo.h"
#include "platform/fake/FakeMissionControl.h"
#include "platform/fake/FakeOverlayHost.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeWindowList.h"
#include "platform/fake/MemoryDefaults.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px::test {

// The real World on fakes: one screen (by default F = (0, 0, 1440, 900) whose visible frame reaches
// up to 875), no Dock, no windows until show() lists some.
struct FakeDesktop {
    static constexpr std::int32_t myPID = 4242;
    static constexpr std::int32_t otherPID = 77;

    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    FakeScreens screens;
    FakeWindowList windowList;
    FakeDockInfo dockInfo;
    FakeMissionControl missionControl;
    std::unique_ptr<World> world;

    // `scale`: the pets' size setting (32 x scale points), absent for the settings' own.
    explicit FakeDesktop(Screen main = Screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 60},
                         std::optional<double> scale = std::nullopt)
        : screens{{main}} {
        if (scale)
            settings.set(&SettingsValues::scale, *scale);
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

// The pets of a fake desktop, with the notes they wrote and the effects they asked for.
class FakeRoster final : public PetRoster {
  public:
    struct Cloud {
        Point center;
        double seconds;
    };
    struct Claws {
        PetId pet;
        double x, top;
        std::optional<double> bottom;
        bool left = false;
    };
    std::vector<CatPtr> cats;
    std::vector<std::string> notes;
    std::vector<Cloud> clouds;
    std::vector<Claws> claws;
    // the pets that were petted, in order
    std::vector<PetId> petted;
    bool away = false;

    void someonePetted(const Cat& pet) override { petted.push_back(pet.id); }
    void showFightCloud(Point center, double seconds) override { clouds.push_back({center, seconds}); }
    void startClaws(PetId pet, double x, double top) override { claws.push_back({pet, x, top}); }
    void clawsFollow(PetId pet, double bottom) override {
        if (!claws.empty() && claws.back().pet == pet)
            claws.back().bottom = bottom;
    }
    void clawsLeft(PetId pet) override {
        for (auto& c : claws)
            if (c.pet == pet)
                c.left = true;
    }

    std::vector<Cat*> pets() override {
        std::vector<Cat*> out;
        out.reserve(cats.size());
        for (auto& c : cats)
            out.push_back(c.get());
        return out;
    }
    Cat* find(PetId id) override {
        for (auto& c : cats)
            if (c->id == id)
                return c.get();
        return nullptr;
    }
    bool isAway() const override { return away; }
    void noteEvent(std::string_view text) override { notes.emplace_back(text); }
};

// Monitors a test sets: no call, mains power, noon of a day without a key until it says otherwise.
struct FakeMonitors final : PetMonitors {
    bool call = false;
    bool battery = false;
    bool lowPowerMode = false;
    double hourNow = 12;
    std::string day;

    bool inCall() const override { return call; }
    bool onBattery() const override { return battery; }
    bool lowPower() const override { return lowPowerMode; }
    double hour() const override { return hourNow; }
    std::string dayKey() const override { return day; }
};

// Pets on a fake desktop: their overlays in memory, their roster, monitors the test sets and the
// context they are built on. The random source, the stores and the items are the caller's.
struct FakePets {
    FakeDesktop& desktop;
    FakeOverlayHost overlays;
    FakeRoster roster;
    FakeMonitors monitors;
    PetContext context;
    std::uint64_t nextId = 1;

    FakePets(FakeDesktop& d, Random& random, PetStores& stores, PetItems& items)
        : desktop(d), context{*d.world, d.settings, random, overlays, roster, monitors, stores, items} {
        context.mediaClock = &d.clock;
    }

    // A new pet of `profile` in the roster, not yet spawned.
    Cat& add(const CatProfile& profile, SpriteSetPtr sprites) {
        auto pet = std::make_shared<Cat>(context, PetId{nextId++}, profile, std::move(sprites));
        pet->view().cat = pet;
        roster.cats.push_back(pet);
        return *pet;
    }

    // One frame of `dt`: the clock moves on, the world is refreshed when `refresh`, then every pet
    // inside ticks in roster order.
    void frame(double dt, bool refresh = true) {
        desktop.clock.advance(dt);
        if (refresh)
            desktop.world->refresh();
        for (auto& c : roster.cats)
            if (!c->isOutside)
                c->tick(dt, desktop.clock.now());
    }
};

} // namespace px::test
