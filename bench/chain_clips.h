// The chains the benchmarks retime: the typical request's ramp (from 48 to
// 191 of each 240 frames, double speed, one second each way) repeated in
// consecutive 240-frame blocks, so that a chain of k ramps has k times the
// typical clip's frames, the same mix of sections and about k times its
// output.
#ifndef VELOCITOR_BENCH_CHAIN_CLIPS_H
#define VELOCITOR_BENCH_CHAIN_CLIPS_H

#include <cstdint>
#include <vector>

#include "bench_clips.h"
#include "velocitor/chain.h"

namespace velocitor::bench {

inline std::vector<ChainedRamp> RepeatedTypicalRamps(int ramps) {
    std::vector<ChainedRamp> chained;
    for (int i = 0; i < ramps; ++i) {
        const std::int32_t block = kTypicalClip.frames * i;
        chained.push_back({block + kTypicalClip.firstFrame, block + kTypicalClip.lastFrame,
                           kTypicalClip.fullMultiplier, kTypicalClip.upSeconds, kTypicalClip.downSeconds, 1.0});
    }
    return chained;
}

inline VelocitorChain RepeatedTypicalChain(int ramps) {
    return VelocitorChain(kTypicalClip.frames * ramps, kFramesPerSecond, 1.0, RepeatedTypicalRamps(ramps),
                          kSamplesPerFrame);
}

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_CHAIN_CLIPS_H
