// The batched audio routine's memory must not grow with the request: this
// binary links the allocation counter, which replaces the global allocation
// functions, to see every byte the routine asks for during a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio_cases.h"
#include "velocitor/frontend/audio_remap.h"
#include "support/allocation_counter.h"

namespace velocitor::testing {
namespace {

struct Allocations {
    std::size_t bytes;
    std::size_t count;
};

// Remaps `count` samples of the typical clip's output from `fromRampUp`
// samples after its ramp up starts (1000 before it by default) with a source
// that allocates nothing, and reports what the call allocated.
Allocations MeasureCall(int bytesPerSample, std::int64_t count, std::int64_t fromRampUp = -1000) {
    const VelocitorCore core = TypicalRequest().Build();
    std::vector<unsigned char> out(static_cast<std::size_t>(count) * static_cast<std::size_t>(bytesPerSample));
    const AudioSourceReader read = [](void*, std::int64_t, std::int64_t) {};
    const support::CountedAllocations counted;
    RemapAudio(core, bytesPerSample, out.data(), core.sampleTimeline.upStartOut + fromRampUp, count, read);
    return {counted.Bytes(), counted.Count()};
}

TEST(RemapAudioMemory, ScratchIsBoundedWhateverTheCount) {
    const std::size_t bound = static_cast<std::size_t>(kRemapMaxRequestBytes) +
                              static_cast<std::size_t>(kRemapLookAhead) * sizeof(std::int64_t);
    for (const int bytesPerSample : {0, 1, 4, 24, 32}) {
        SCOPED_TRACE(bytesPerSample);
        const Allocations small = MeasureCall(bytesPerSample, 50000);
        const Allocations large = MeasureCall(bytesPerSample, 2000000);
        EXPECT_LE(large.bytes, bound);
        EXPECT_EQ(large.bytes, small.bytes) << "scratch grew with the request";
        EXPECT_EQ(large.count, small.count) << "allocations grew with the request";
        EXPECT_LE(large.count, 2u);
        EXPECT_EQ(large.bytes, RemapAudioScratchBytes(bytesPerSample, 2000000));
    }
}

TEST(RemapAudioMemory, SmallRequestsGetSmallScratch) {
    // One output sample on the ramp needs a span of one sample and one
    // position; one at speed 1 is read straight into the buffer.
    const Allocations one = MeasureCall(4, 1, 100);
    EXPECT_LE(one.bytes, 2 * sizeof(std::int64_t));
    EXPECT_EQ(one.bytes, RemapAudioScratchBytes(4, 1));
    EXPECT_EQ(MeasureCall(4, 1).bytes, 0u);
}

}  // namespace
}  // namespace velocitor::testing
