// Synthesis of every voice of one pet: what the first voices of a newly arrived pet cost, on the
// main thread, before they can sound.
#include "app/senses/Voice.h"
#include "app/senses/VoiceSynth.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void allEightVoices(benchmark::State& state) {
    std::uint64_t seed = 1;
    for (auto _ : state) {
        for (px::Voice v : px::voice::allCases) {
            auto s = px::synth::voice(v, 1.0, seed++);
            benchmark::DoNotOptimize(s.data());
        }
    }
}
BENCHMARK(allEightVoices)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void purrLoop(benchmark::State& state) {
    for (auto _ : state) {
        auto s = px::synth::purrLoop(1.0);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(purrLoop)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
