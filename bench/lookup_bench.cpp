// Lookups per second: the core's two lookups one position at a time, and the
// walk that the audio routine uses for a block of consecutive samples.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_clips.h"
#include "figures.h"
#include "sample_walk.h"
#include "velocitor/core.h"

namespace velocitor::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Items per second as the benchmark's rate; the cost of one lookup from the
// loop's own clock, also kept as a figure.
void ReportLookups(benchmark::State& state, std::int64_t lookups, Clock::time_point begin,
                   const std::string& figure) {
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double nanoseconds = seconds * 1e9 / static_cast<double>(lookups);
    state.SetItemsProcessed(lookups);
    state.counters["ns_per_lookup"] = nanoseconds;
    RecordFigure(figure + ".ns_per_lookup", nanoseconds);
}

void GetAdjustedSampleNumber(benchmark::State& state, BenchClip clip) {
    const VelocitorCore core = BuildCore(clip);
    const std::int64_t end = core.outputSampleCount;
    std::int64_t s = 0;
    const auto begin = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(core.GetAdjustedSampleNumber(s));
        if (++s == end) s = 0;
    }
    ReportLookups(state, state.iterations(), begin, std::string("lookup.sample.") + clip.name);
}

void GetAdjustedFrameProperties(benchmark::State& state, BenchClip clip) {
    const VelocitorCore core = BuildCore(clip);
    const std::int32_t end = core.outputFrameCount;
    std::int32_t n = 0;
    const auto begin = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(core.GetAdjustedFrameProperties(n));
        if (++n == end) n = 0;
    }
    ReportLookups(state, state.iterations(), begin, std::string("lookup.frame.") + clip.name);
}

// Blocks of kHostWindow consecutive output samples across the whole clip.
void SampleWalkFill(benchmark::State& state, BenchClip clip) {
    const VelocitorCore core = BuildCore(clip);
    const SampleWalk walk(core);
    std::vector<std::int64_t> positions(static_cast<std::size_t>(kHostWindow));
    const std::int64_t end = core.outputSampleCount;
    std::int64_t s = 0;
    const auto begin = Clock::now();
    for (auto _ : state) {
        walk.Fill(s, kHostWindow, positions.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
        s += kHostWindow;
        if (s >= end) s = 0;
    }
    ReportLookups(state, state.iterations() * kHostWindow, begin, std::string("lookup.walk.") + clip.name);
}

// The dearest section for the walk: on the ramps each position costs a
// division and two roundings.
void SampleWalkRampUp(benchmark::State& state, BenchClip clip) {
    const VelocitorCore core = BuildCore(clip);
    const SampleWalk walk(core);
    std::vector<std::int64_t> positions(static_cast<std::size_t>(kHostWindow));
    const std::int64_t first = core.sampleTimeline.upStartOut;
    const std::int64_t length = core.sampleTimeline.upEndOut - first + 1 - kHostWindow;
    std::int64_t offset = 0;
    const auto begin = Clock::now();
    for (auto _ : state) {
        walk.Fill(first + offset, kHostWindow, positions.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
        offset += kHostWindow;
        if (offset >= length) offset = 0;
    }
    ReportLookups(state, state.iterations() * kHostWindow, begin, std::string("lookup.walk_ramp_up.") + clip.name);
}

BENCHMARK_CAPTURE(GetAdjustedSampleNumber, typical, kTypicalClip);
BENCHMARK_CAPTURE(GetAdjustedSampleNumber, hour, kHourClip);
BENCHMARK_CAPTURE(GetAdjustedFrameProperties, typical, kTypicalClip);
BENCHMARK_CAPTURE(SampleWalkFill, typical, kTypicalClip);
BENCHMARK_CAPTURE(SampleWalkFill, hour, kHourClip);
BENCHMARK_CAPTURE(SampleWalkRampUp, typical, kTypicalClip);

}  // namespace
}  // namespace velocitor::bench
