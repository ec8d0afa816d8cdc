// Frame lookups of a long chain against a chain of one ramp: finding the
// ramp of an output frame must cost little next to the ramp's own lookup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "chain_clips.h"
#include "figures.h"
#include "velocitor/chain.h"

namespace velocitor::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The lookups a glue makes for one output frame: its place, and the ramp's
// number. Every output frame in turn, `laps` times.
double SecondsPerFrame(const VelocitorChain& chain, int laps) {
    const std::int32_t frames = chain.OutputFrameCount();
    const auto begin = Clock::now();
    for (int lap = 0; lap < laps; ++lap) {
        for (std::int32_t n = 0; n < frames; ++n) {
            benchmark::DoNotOptimize(chain.GetAdjustedFrameProperties(n));
            benchmark::DoNotOptimize(chain.GetRampNumber(n));
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return seconds / (static_cast<double>(laps) * frames);
}

// Both chains looked up in every iteration, over about the same number of
// frames: the 50-ramp chain once, the one-ramp chain 50 times.
void ChainFrameLookups(benchmark::State& state, int ramps) {
    const VelocitorChain longChain = RepeatedTypicalChain(ramps);
    const VelocitorChain oneRamp = RepeatedTypicalChain(1);
    double longSeconds = 0;
    double oneSeconds = 0;
    for (auto _ : state) {
        longSeconds += SecondsPerFrame(longChain, 1);
        oneSeconds += SecondsPerFrame(oneRamp, ramps);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["long_ns_per_frame"] = longSeconds * 1e9 / runs;
    state.counters["one_ramp_ns_per_frame"] = oneSeconds * 1e9 / runs;
    RecordFigure("chain.frames.ramps_" + std::to_string(ramps) + "_over_1", longSeconds / oneSeconds);
}

BENCHMARK_CAPTURE(ChainFrameLookups, ramps_50, 50)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
}  // namespace velocitor::bench
