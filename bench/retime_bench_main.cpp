// Runs the velocitor-retime benchmarks and closes with their targets, judged
// on the ratios measured in this run. Exit status 2 when one is missed.
#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>

#include "figures.h"

using velocitor::bench::Target;

// Status 1 means a bad command line and no benchmark run, while 2 means the run finished but
// PrintTargets returned false, so a calling script can tell them apart.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so anything left after the
    // program name is a mistake, caught before any time is spent measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using Pass = Target::Pass;
    // Each entry gives the printed label, the figure's name, how it is judged and, except for
    // Shown, the bound. With AtMost 1.05, 10.4 processor seconds against 10 for the plain run
    // gives 1.04 and passes, while 10.6 gives 1.06 and misses.
    const std::vector<Target> targets = {
        {"1080p H.264 retime / plain decode-and-encode of as many frames, CPU",
         "retime.hd1080.retime_over_plain_cpu", Pass::AtMost, 1.05},
        {"1080p H.264 retime / plain decode-and-encode, wall clock", "retime.hd1080.retime_over_plain", Pass::Shown},
        {"1080p H.264 retime, processor seconds", "retime.hd1080.retime_cpu_seconds", Pass::Shown},
        {"1080p H.264 plain decode-and-encode, processor seconds", "retime.hd1080.plain_cpu_seconds", Pass::Shown},
        {"1080p H.264 retime, output frames per second", "retime.hd1080.retime_fps", Pass::Shown},
        {"1080p H.264 plain decode-and-encode, frames per second", "retime.hd1080.plain_fps", Pass::Shown},
        {"retimed audio (decode and pick) / decoding it alone, 10 min", "retime.audio.remap_over_decode", Pass::Shown},
        {"peak memory, 10-minute clip / 1-minute clip", "retime.memory.long_over_short", Pass::AtMost, 1.1},
        {"peak memory, 10-minute clip, MiB", "retime.memory.long_peak_mib", Pass::Shown},
        {"peak memory, 1-minute clip, MiB", "retime.memory.short_peak_mib", Pass::Shown},
    };
    return velocitor::bench::PrintTargets(std::cout, targets) ? 0 : 2;
}
