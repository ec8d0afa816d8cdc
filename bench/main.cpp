// Runs the benchmarks (all of them, or those Google Benchmark's flags select)
// and closes with the targets, judged on the ratios measured in this run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "audio_remap.h"
#include "figures.h"

using velocitor::bench::Target;

namespace {

std::vector<Target> Targets() {
    using Pass = Target::Pass;
    std::vector<Target> targets;
    for (const char* format : {"int16x2", "floatx6"}) {
        for (const char* child : {"memory", "host"}) {
            const std::string figure = std::string("audio.typical.") + format + "." + child;
            targets.push_back({std::string("typical clip, ") + format + ", " + child +
                                   " child: per-sample reference / batched",
                               figure + ".reference_over_batched", Pass::AtLeast, 5.0});
            targets.push_back({std::string("typical clip, ") + format + ", " + child +
                                   " child: batched / plain read of the source span",
                               figure + ".batched_over_plain", Pass::AtMost, 3.0});
        }
    }
    targets.push_back({"lookup per output sample, walk over the typical clip (ns)", "lookup.walk.typical.ns_per_lookup",
                       Pass::AtMost, 3.0});
    targets.push_back({"lookup per output sample, walk over the hour clip (ns)", "lookup.walk.hour.ns_per_lookup",
                       Pass::AtMost, 3.0});
    targets.push_back({"GetFrame over the child, no variable, no frame properties (+ns)",
                       "getframe.no_variable.classic.added_ns", Pass::AtMost, 100.0});
    // The routine's fixed bound: one request's span plus the look-ahead positions.
    const auto scratchBound = velocitor::kRemapMaxRequestBytes +
                              velocitor::kRemapLookAhead * static_cast<std::int64_t>(sizeof(std::int64_t));
    targets.push_back({"scratch bytes per request, one-hour render, any window (bytes)",
                       "scratch.hour.max_bytes_per_request", Pass::AtMost, static_cast<double>(scratchBound)});
    return targets;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool allMet = velocitor::bench::PrintTargets(std::cout, Targets());
    return allMet ? 0 : 2;
}
