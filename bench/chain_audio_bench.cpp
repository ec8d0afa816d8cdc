// The audio of a chain through the plugin, against one ramp's with
// sync_audio=true on the same amount of output: the chain's sound is the
// same batched routine on the same kind of timeline, its joins only adding
// a few pieces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aligned_buffer.h"
#include "bench_clips.h"
#include "chain_clips.h"
#include "figures.h"
#include "render_timing.h"
#include "velocitor/minimal_host.h"

namespace velocitor::bench {
namespace {

// Sets the chain's source length and ramp count, and also how often the single ramp is rendered
// and what its time is divided by. The comparison holds only while all of these use the same
// number.
constexpr int kChainedRamps = 10;

minihost::SourceClipOptions Source(std::int32_t frames, const BenchFormat& format) {
    minihost::SourceClipOptions clipOptions;
    clipOptions.num_frames = frames;
    clipOptions.fps_numerator = kFramesPerSecond;
    clipOptions.fps_denominator = 1;
    clipOptions.audio_samples_per_second = kSampleRate;
    clipOptions.sample_type = format.sampleType;
    clipOptions.nchannels = format.channels;
    return clipOptions;
}

// Hands over the vector's own storage as pointer and count. CallRamps keeps its vectors as locals,
// so they outlive the script call that reads them.
AVSValue Array(const std::vector<AVSValue>& values) { return AVSValue(values.data(), static_cast<int>(values.size())); }

// The frame bounds go in as two parallel arrays, entry i of each belonging to ramp i, while speed
// and ramp times are single values for the whole chain. With 240-frame blocks the second ramp runs
// from 240 + 48 = 288 to 240 + 191 = 431.
PClip CallRamps(minihost::Environment& env, const PClip& child, int ramps) {
    std::vector<AVSValue> first;
    std::vector<AVSValue> last;
    for (const ChainedRamp& ramp : RepeatedTypicalRamps(ramps)) {
        first.emplace_back(ramp.firstFrame);
        last.emplace_back(ramp.lastFrame);
    }
    return env
        .Call("VelocitorRamps", {AVSValue(child)},
              {{"first_frame", Array(first)},
               {"last_frame", Array(last)},
               {"full_multiplier", AVSValue(kTypicalClip.fullMultiplier)},
               {"up_seconds", AVSValue(kTypicalClip.upSeconds)},
               {"down_seconds", AVSValue(kTypicalClip.downSeconds)}})
        .AsClip();
}

// Passes the same bounds, speed and ramp times as one block of the chain, so that the two renders
// differ in the chaining and not in the ramp.
PClip CallSyncedVelocitor(minihost::Environment& env, const PClip& child) {
    return env
        .Call("Velocitor", {AVSValue(child)},
              {{"first_frame", AVSValue(kTypicalClip.firstFrame)},
               {"last_frame", AVSValue(kTypicalClip.lastFrame)},
               {"full_multiplier", AVSValue(kTypicalClip.fullMultiplier)},
               {"up_seconds", AVSValue(kTypicalClip.upSeconds)},
               {"down_seconds", AVSValue(kTypicalClip.downSeconds)},
               {"sync_audio", AVSValue(true)}})
        .AsClip();
}

// Both rendered whole in every iteration, in host windows: the chain of ten
// typical ramps once, the typical ramp ten times; per output sample.
void ChainedAgainstOneRamp(benchmark::State& state, BenchFormat format) {
    // Declared before the clips, so it is destroyed after them; the render lambda also calls into
    // it for each window.
    auto env = std::make_unique<minihost::Environment>();
    env->LoadPlugin(VELOCITOR_PLUGIN_PATH);
    // The chain's source has 240 * 10 = 2400 frames, one 240-frame block for each ramp; the single
    // ramp gets one such block.
    const PClip chainSource = minihost::MakeSourceClip(Source(kTypicalClip.frames * kChainedRamps, format));
    const PClip oneSource = minihost::MakeSourceClip(Source(kTypicalClip.frames, format));
    const PClip chained = CallRamps(*env, chainSource, kChainedRamps);
    const PClip single = CallSyncedVelocitor(*env, oneSource);
    // Each clip's own length is read back, because the chain's output need not be exactly ten
    // times the single ramp's. The costs below are divided by these counts.
    const std::int64_t chainedSamples = chained->GetVideoInfo().num_audio_samples;
    const std::int64_t singleSamples = single->GetVideoInfo().num_audio_samples;
    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * format.BytesPerSample()));
    const auto render = [&](const PClip& clip, std::int64_t samples) {
        return TimeWindows(window, 0, samples, [&](void* b, std::int64_t s, std::int64_t n) {
            clip->GetAudio(b, s, n, env.get());
        });
    };
    // Past the source clips' table builds (see plugin_bench.cpp).
    render(chained, chainedSamples);
    render(single, singleSamples);
    double chainedSeconds = 0;
    double singleSeconds = 0;
    for (auto _ : state) {
        const double seconds = render(chained, chainedSamples);
        chainedSeconds += seconds;
        // Ten renders of the single ramp balance one of the chain, so both sides are timed over
        // about the same amount of output.
        for (int i = 0; i < kChainedRamps; ++i) singleSeconds += render(single, singleSamples);
        // Only the chain's render counts as the iteration's time; the single ramp's shows up in
        // the counters and the figure.
        state.SetIterationTime(seconds);
    }
    const double runs = static_cast<double>(state.iterations());
    const double chainedNs = chainedSeconds * 1e9 / (runs * static_cast<double>(chainedSamples));
    // The extra factor matches the inner loop: 3 iterations make 30 single renders but only 3 of
    // the chain.
    const double singleNs = singleSeconds * 1e9 / (runs * kChainedRamps * static_cast<double>(singleSamples));
    state.counters["chained_ns_per_sample"] = chainedNs;
    state.counters["one_ramp_ns_per_sample"] = singleNs;
    // A ratio of per-sample costs, so a small difference in output length cancels out; 1 means
    // that a chained sample costs as much as one from a single ramp.
    RecordFigure(std::string("chain.audio.") + format.name + ".chained_over_one_ramp", chainedNs / singleNs);
}

BENCHMARK_CAPTURE(ChainedAgainstOneRamp, int16x2, kInt16Stereo)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(ChainedAgainstOneRamp, floatx6, kFloat6)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);

}  // namespace
}  // namespace velocitor::bench
