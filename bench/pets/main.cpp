// One frame of five pets on a fake desktop of 20 windows, each pet given a new movement plan (a tour,
// a climb, a hop, a slide, a leap to an underside, zoomies or a wander) every three seconds: the
// pets' share of a frame (the world's refresh is its own benchmark). Target: median at most 0.1 ms.
#include "app/pet/Cat.h"
#include "app/shell/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"
#include "platform/fake/FakeDockInfo.h"
#include "platform/fake/FakeMissionControl.h"
#include "platform/fake/FakeOverlayHost.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeWindowList.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/MovePlan.h"

#include <benchmark/benchmark.h>

namespace px {
namespace {

class BenchRoster final : public PetRoster {
  public:
    std::vector<CatPtr> cats;
    std::vector<Cat*> pets() override {
        std::vector<Cat*> out;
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
    bool isAway() const override { return false; }
    void noteEvent(std::string_view) override {}
};

// A movement plan of a random kind, planned from where the pet is; a walk when that kind has
// none from here.
Plan somePlan(Cat& c, Random& random) {
    std::optional<Plan> p = test::movePlan(c, int(random.integer(0, test::movePlanKinds - 1)));
    if (p && !p->empty())
        return *p;
    return {step::Walk{random.rnd(100, 2400), random.rnd(0, 1) < 0.3}};
}

void PetsFrame(benchmark::State& state) {
    MemoryDefaults defaults;
    FakeMediaClock clock{1000};
    VirtualMainQueue queue{&clock};
    AppSettings settings{defaults, queue};
    FakeScreens screens{{Screen{{0, 0, 2560, 1440}, {0, 0, 2560, 1415}, 60}}};
    FakeWindowList windowList;
    FakeDockInfo dockInfo;
    FakeMissionControl missionControl;
    World world({screens, windowList, dockInfo, missionControl, clock, settings, std::nullopt, 1});
    for (int i = 0; i < 20; ++i)
        windowList.windows.push_back(FakeWindowList::window(
            std::uint32_t(100 + i), 77,
            {double(60 + 117 * i), double(80 + 50 * (i % 7)), 500, 300 + 20.0 * (i % 5)}));
    world.refresh();

    FakeOverlayHost overlays;
    Random random{42};
    BenchRoster roster;
    PetMonitors monitors;
    PetStores stores;
    PetItems items;
    PetContext ctx{world, settings, random, overlays, roster, monitors, stores, items};
    auto profiles = CatProfile::defaults();
    for (int i = 0; i < 5; ++i) {
        auto p = profiles[std::size_t(i) % profiles.size()];
        p.id += std::to_string(i);
        auto pet = std::make_shared<Cat>(ctx, PetId{std::uint64_t(i + 1)}, p, SpriteFactory::build(p, false));
        pet->view().cat = pet;
        pet->spawn();
        roster.cats.push_back(pet);
    }
    // let them land, then measure frames of pets that walk, sit and land
    for (int i = 0; i < 120; ++i) {
        clock.advance(1.0 / 30);
        for (auto& c : roster.cats)
            c->tick(1.0 / 30, clock.now());
    }
    int n = 0;
    for (auto _ : state) {
        clock.advance(1.0 / 30);
        if (++n % 90 == 0)
            for (auto& c : roster.cats)
                c->interrupt(somePlan(*c, random));
        for (auto& c : roster.cats)
            c->tick(1.0 / 30, clock.now());
        overlays.flush();
    }
}
BENCHMARK(PetsFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace px

BENCHMARK_MAIN();
