// Builds the full generated sprite set of one default cat: what the roster pays when a pet appears
// or its look changes.
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"

#include <benchmark/benchmark.h>

namespace {

void buildDefaultCat(benchmark::State& state) {
    const px::CatProfile& cat = px::CatProfile::defaults().front();
    for (auto _ : state) {
        auto set = px::SpriteFactory::build(cat, false);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(buildDefaultCat)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
