// Timing of a whole-clip render the way a host reads audio: consecutive
// windows of kHostWindow samples, each request into the same buffer.
#ifndef VELOCITOR_BENCH_RENDER_TIMING_H
#define VELOCITOR_BENCH_RENDER_TIMING_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "aligned_buffer.h"
#include "bench_clips.h"
#include "figures.h"

namespace velocitor::bench {

// Renders of the typical clip per benchmark run. A fixed count: left to
// Google Benchmark, the count would follow the batched render's time alone
// (the manual time), some 0.15 ms, while each iteration also runs the
// reference, a hundred times slower.
inline constexpr int kTypicalRenders = 100;

// Seconds taken by read(buffer, start, count) over [first, first + total)
// in host windows.
template <typename Read>
double TimeWindows(AlignedBuffer& buffer, std::int64_t first, std::int64_t total, Read&& read) {
    const auto begin = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < total; done += kHostWindow) {
        read(buffer.data(), first + done, std::min(kHostWindow, total - done));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The three renders of one benchmark and the figures derived from them.
struct RenderTimes {
    double batched = 0;
    double reference = 0;
    double plain = 0;
};

// Reports the batched render as the benchmark's time, the other two and both
// ratios as counters, and records the ratios under `figure` + ".*".
inline void ReportRender(benchmark::State& state, const RenderTimes& total, std::int64_t outputSamples,
                         std::int64_t sourceSamples, int bytesPerSample, const std::string& figure) {
    const double runs = static_cast<double>(state.iterations());
    const double perOutput = 1e9 / (runs * static_cast<double>(outputSamples));
    state.counters["batched_ns_per_sample"] = total.batched * perOutput;
    state.counters["reference_ns_per_sample"] = total.reference * perOutput;
    state.counters["plain_ns_per_source_sample"] = total.plain * 1e9 / (runs * static_cast<double>(sourceSamples));
    state.counters["reference_over_batched"] = total.reference / total.batched;
    state.counters["batched_over_plain"] = total.batched / total.plain;
    state.counters["output_MB_per_s"] =
        runs * static_cast<double>(outputSamples) * bytesPerSample / total.batched / 1e6;
    RecordFigure(figure + ".reference_over_batched", total.reference / total.batched);
    RecordFigure(figure + ".batched_over_plain", total.batched / total.plain);
    RecordFigure(figure + ".batched_ns_per_sample", total.batched * perOutput);
}

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_RENDER_TIMING_H
