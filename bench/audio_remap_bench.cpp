// Whole-clip audio renders through the host-free routine, over a source
// that answers almost for free: the batched RemapAudio, the per-sample
// reference, and a plain read of the source span the clip covers, timed in
// the same benchmark so that their ratios come from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "aligned_buffer.h"
#include "velocitor/frontend/audio_remap.h"
#include "bench_clips.h"
#include "memory_audio_source.h"
#include "render_timing.h"
#include "support/reference_audio.h"

namespace velocitor::bench {
namespace {

// Each iteration makes three timed passes through one shared window buffer: the batched render,
// the per-sample reference, then a plain read of the source. Both renders pull from the same
// reader, so they differ only in the routine called.
void RemapWholeClip(benchmark::State& state, BenchClip clip, BenchFormat format) {
    const VelocitorCore core = BuildCore(clip);
    const int bytesPerSample = format.BytesPerSample();
    const MemoryAudioSource source(bytesPerSample);
    const AudioSourceReader read = [&source](void* buffer, std::int64_t start, std::int64_t count) {
        source.Read(buffer, start, count);
    };
    // One host window of whole samples: 4096 * 4 = 16384 bytes for int16x2, 4096 * 24 = 98304 for
    // floatx6.
    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * bytesPerSample));
    const std::int64_t outputSamples = core.outputSampleCount;
    const std::int64_t sourceFirst = core.GetAdjustedSampleNumber(0);
    // Both ends are inclusive, hence the + 1: source positions 0 to 9 make 10 samples. Needs at
    // least one output sample, since the last one is looked up at outputSamples - 1.
    const std::int64_t sourceSamples = core.GetAdjustedSampleNumber(outputSamples - 1) - sourceFirst + 1;

    RenderTimes total;
    for (auto _ : state) {
        const double batched = TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            RemapAudio(core, bytesPerSample, b, s, n, read);
        });
        total.batched += batched;
        total.reference += TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            reference::RemapAudioPerSample(core, bytesPerSample, b, s, n, read);
        });
        total.plain += TimeWindows(window, sourceFirst, sourceSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            read(b, s, n);
        });
        // With UseManualTime this is the time the benchmark reports, so the reference and plain
        // passes lengthen the run but stay out of it.
        state.SetIterationTime(batched);
    }
    ReportRender(state, total, outputSamples, sourceSamples, bytesPerSample,
                 std::string("audio.") + clip.name + "." + format.name + ".remap_memory");
}

BENCHMARK_CAPTURE(RemapWholeClip, typical/int16x2, kTypicalClip, kInt16Stereo)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(RemapWholeClip, typical/floatx6, kTypicalClip, kFloat6)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
// One iteration is enough here: 86400 frames at 2000 samples each are 172.8 million source
// samples, and an iteration already makes three passes.
BENCHMARK_CAPTURE(RemapWholeClip, hour/int16x2, kHourClip, kInt16Stereo)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RemapWholeClip, hour/floatx6, kHourClip, kFloat6)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velocitor::bench
