// One frame of five pets on a fake desktop of 20 windows: in PetsFrame each pet is given a new
// movement plan (a tour, a climb, a hop, a slide, a leap to an underside, zoomies or a wander) every
// three seconds; in DecidingPetsFrame the pets choose their activities themselves. The pets' share of
// a frame (the world's refresh is its own benchmark). Target: median at most 0.1 ms.
#include "kit/core/Random.h"
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"
#include "tests/common/FakeDesktop.h"
#include "tests/common/MovePlan.h"

#include <benchmark/benchmark.h>

namespace px {
namespace {

// A movement plan of a random kind, planned from where the pet is; a walk when that kind has
// none from here.
Plan somePlan(Cat& c, Random& random) {
    std::optional<Plan> p = test::movePlan(c, int(random.integer(0, test::movePlanKinds - 1)));
    if (p && !p->empty())
        return *p;
    return {step::Walk{random.rnd(100, 2400), random.rnd(0, 1) < 0.3}};
}

// Five pets of the default profiles dropped onto a 2560 x 1440 desktop of 20 windows, landed.
struct Desktop {
    test::FakeDesktop desktop{Screen{{0, 0, 2560, 1440}, {0, 0, 2560, 1415}, 60}};
    Random random{42};
    PetStores stores;
    PetItems items;
    test::FakePets pets{desktop, random, stores, items};

    Desktop() {
        std::vector<WindowInfo> windows;
        for (int i = 0; i < 20; ++i)
            windows.push_back(test::FakeDesktop::win(
                std::uint32_t(100 + i),
                {double(60 + 117 * i), double(80 + 50 * (i % 7)), 500, 300 + 20.0 * (i % 5)}));
        desktop.show(std::move(windows));
        desktop.world->activeWindowID = 105;
        auto profiles = CatProfile::defaults();
        for (int i = 0; i < 5; ++i) {
            auto p = profiles[std::size_t(i) % profiles.size()];
            p.id += std::to_string(i);
            pets.add(p, SpriteFactory::build(p, false)).spawn();
        }
        for (int i = 0; i < 120; ++i)
            pets.frame(1.0 / 30, false);
    }
    // One frame without the world's refresh (that is its own benchmark).
    void frame() {
        pets.frame(1.0 / 30, false);
        pets.overlays.flush();
    }
};

void PetsFrame(benchmark::State& state) {
    Desktop d;
    int n = 0;
    for (auto _ : state) {
        if (++n % 90 == 0)
            for (auto& c : d.pets.roster.cats)
                c->interrupt(somePlan(*c, d.random));
        d.frame();
    }
}
BENCHMARK(PetsFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same desktop with the five pets left to themselves: whenever a pet's plan runs out it chooses
// its next activity (the weighing, the draw and building the drawn plan happen inside the frame).
void DecidingPetsFrame(benchmark::State& state) {
    Desktop d;
    for (auto _ : state)
        d.frame();
}
BENCHMARK(DecidingPetsFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace px

BENCHMARK_MAIN();
