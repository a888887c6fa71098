// One frame of five pets on a fake desktop of 20 windows, each pet given a new movement plan (a tour,
// a climb, a hop, a slide, a leap to an underside, zoomies or a wander) every three seconds: the
// pets' share of a frame (the world's refresh is its own benchmark). Target: median at most 0.1 ms.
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

void PetsFrame(benchmark::State& state) {
    test::FakeDesktop desktop{Screen{{0, 0, 2560, 1440}, {0, 0, 2560, 1415}, 60}};
    std::vector<WindowInfo> windows;
    for (int i = 0; i < 20; ++i)
        windows.push_back(
            test::FakeDesktop::win(std::uint32_t(100 + i), {double(60 + 117 * i), double(80 + 50 * (i % 7)),
                                                            500, 300 + 20.0 * (i % 5)}));
    desktop.show(std::move(windows));

    Random random{42};
    PetStores stores;
    PetItems items;
    test::FakePets pets{desktop, random, stores, items};
    auto profiles = CatProfile::defaults();
    for (int i = 0; i < 5; ++i) {
        auto p = profiles[std::size_t(i) % profiles.size()];
        p.id += std::to_string(i);
        pets.add(p, SpriteFactory::build(p, false)).spawn();
    }
    // let them land, then measure frames of pets that walk, sit and land (the world's refresh is
    // its own benchmark)
    for (int i = 0; i < 120; ++i)
        pets.frame(1.0 / 30, false);
    int n = 0;
    for (auto _ : state) {
        if (++n % 90 == 0)
            for (auto& c : pets.roster.cats)
                c->interrupt(somePlan(*c, random));
        pets.frame(1.0 / 30, false);
        pets.overlays.flush();
    }
}
BENCHMARK(PetsFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace px

BENCHMARK_MAIN();
