// Audio at full speeds from 0.25 to 100 through the minimal host's cache,
// which costs per request what the real host's does: the plugin's GetAudio
// in both modes (the default timeline and sync_audio=true) against the two
// floors of reading what that output needs, all timed in the same iteration:
//  - the whole source span, read in requests of the most a request holds
//    (kRemapMaxRequestBytes);
//  - one request per needed sample (every distinct source sample the output
//    copies, one sample each).
// Each render covers the same stretch of output at full speed; the source
// clip behind the cache copies its samples from a table of one period.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aligned_buffer.h"
#include "bench_clips.h"
#include "figures.h"
#include "render_timing.h"
#include "velocitor/minimal_host.h"
#include "velocitor/frontend/audio_remap.h"

namespace velocitor::bench {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;
// Output samples of the stretch each render covers: about two seconds.
constexpr std::int64_t kStretchSamples = 100000;

double Seconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void SpeedSweep(benchmark::State& state, double speed, BenchFormat format) {
    auto env = std::make_unique<minihost::Environment>();
    env->LoadPlugin(kPluginPath);
    // The full-speed section covers all but the ends of the clip: 60 output
    // frames at 24 fps and more.
    const auto sourceFrames = static_cast<int>(60.0 * speed) + 40;
    minihost::SourceClipOptions clipOptions;
    clipOptions.num_frames = sourceFrames + 40;
    clipOptions.fps_numerator = kFramesPerSecond;
    clipOptions.fps_denominator = 1;
    clipOptions.audio_samples_per_second = kSampleRate;
    clipOptions.sample_type = format.sampleType;
    clipOptions.nchannels = format.channels;
    const PClip child = minihost::Cache(minihost::MakeSourceClip(clipOptions));
    const auto call = [&](bool sync) {
        return env
            ->Call("Velocitor", {AVSValue(child)},
                   {{"first_frame", AVSValue(10)},
                    {"last_frame", AVSValue(sourceFrames + 20)},
                    {"full_multiplier", AVSValue(speed)},
                    {"up_seconds", AVSValue(0.1)},
                    {"down_seconds", AVSValue(0.1)},
                    {"sync_audio", AVSValue(sync)}})
            .AsClip();
    };
    const PClip byDefault = call(false);
    const PClip synced = call(true);
    IScriptEnvironment* ienv = env.get();
    const int bytesPerSample = format.BytesPerSample();
    const VelocitorCore core(clipOptions.num_frames, 10, sourceFrames + 20, kFramesPerSecond, 0.1f, 0.1f, 1.0,
                             static_cast<float>(speed), 1.0, kSamplesPerFrame);
    const std::int64_t start = core.sampleTimeline.fullStartOut + 2 * kSamplesPerFrame;
    const std::int64_t spanFirst = core.GetAdjustedSampleNumber(start);
    const std::int64_t spanLast = core.GetAdjustedSampleNumber(start + kStretchSamples - 1);
    if (spanLast > core.sampleTimeline.fullEndIn) {
        state.SkipWithError("the stretch leaves full speed");
        return;
    }
    std::vector<std::int64_t> needed;
    for (std::int64_t s = start; s < start + kStretchSamples; ++s) {
        const std::int64_t p = core.GetAdjustedSampleNumber(s);
        if (needed.empty() || p != needed.back()) needed.push_back(p);
    }

    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * bytesPerSample));
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(bytesPerSample);
    AlignedBuffer large(static_cast<std::size_t>(maxRequest * bytesPerSample));
    const auto render = [&](const PClip& clip) {
        return TimeWindows(window, start, kStretchSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            clip->GetAudio(b, s, n, ienv);
        });
    };
    const auto wholeSpan = [&] {
        const auto begin = std::chrono::steady_clock::now();
        for (std::int64_t p = spanFirst; p <= spanLast; p += maxRequest) {
            child->GetAudio(large.data(), p, std::min(maxRequest, spanLast - p + 1), ienv);
            benchmark::ClobberMemory();
        }
        return Seconds(begin);
    };
    const auto eachNeeded = [&] {
        const auto begin = std::chrono::steady_clock::now();
        std::size_t at = 0;
        for (const std::int64_t p : needed) {
            child->GetAudio(large.data() + at, p, 1, ienv);
            at = at + static_cast<std::size_t>(bytesPerSample) < large.size() ? at + static_cast<std::size_t>(bytesPerSample) : 0;
        }
        benchmark::ClobberMemory();
        return Seconds(begin);
    };
    // Past the source clip's table build.
    wholeSpan();
    render(byDefault);

    double defaultSeconds = 0, syncedSeconds = 0, spanSeconds = 0, neededSeconds = 0;
    bool defaultFirst = true;
    for (auto _ : state) {
        // Each mode goes first every other iteration, so neither always
        // finds the caches as the floors left them.
        double seconds = 0;
        if (defaultFirst) {
            seconds = render(byDefault);
            syncedSeconds += render(synced);
        } else {
            syncedSeconds += render(synced);
            seconds = render(byDefault);
        }
        defaultFirst = !defaultFirst;
        defaultSeconds += seconds;
        spanSeconds += wholeSpan();
        neededSeconds += eachNeeded();
        state.SetIterationTime(seconds);
    }
    const double floor = std::min(spanSeconds, neededSeconds);
    const double perOutput = 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(kStretchSamples));
    state.counters["default_ns_per_sample"] = defaultSeconds * perOutput;
    state.counters["synced_ns_per_sample"] = syncedSeconds * perOutput;
    state.counters["span_floor_ns_per_sample"] = spanSeconds * perOutput;
    state.counters["needed_floor_ns_per_sample"] = neededSeconds * perOutput;
    state.counters["default_over_floor"] = defaultSeconds / floor;
    state.counters["synced_over_floor"] = syncedSeconds / floor;
    const std::string figure = std::string("sweep.") + format.name + ".speed_" + SpeedName(speed);
    RecordFigure(figure + ".default_over_floor", defaultSeconds / floor);
    RecordFigure(figure + ".synced_over_floor", syncedSeconds / floor);
}

// What one audio request through the minimal host's cache costs on top of
// its sample: one-sample requests through the cache against the same
// requests of the source clip itself.
void CacheRequestCost(benchmark::State& state) {
    minihost::SourceClipOptions clipOptions;
    clipOptions.num_frames = 240;
    clipOptions.audio_samples_per_second = kSampleRate;
    clipOptions.sample_type = kInt16Stereo.sampleType;
    clipOptions.nchannels = kInt16Stereo.channels;
    const PClip source = minihost::MakeSourceClip(clipOptions);
    const PClip cached = minihost::Cache(source);
    minihost::Environment env;
    constexpr int kRequests = 100000;
    unsigned char sample[4];
    const auto time = [&](const PClip& clip) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i) {
            clip->GetAudio(sample, i % 100000, 1, &env);
            benchmark::DoNotOptimize(sample);
        }
        return Seconds(begin);
    };
    time(source);
    double direct = 0, throughCache = 0;
    for (auto _ : state) {
        direct += time(source);
        const double seconds = time(cached);
        throughCache += seconds;
        state.SetIterationTime(seconds);
    }
    const double added = (throughCache - direct) * 1e9 / (static_cast<double>(state.iterations()) * kRequests);
    state.counters["added_ns_per_request"] = added;
    RecordFigure("cache.added_ns_per_request", added);
}

BENCHMARK(CacheRequestCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

const int kRegistered = [] {
    for (const BenchFormat& format : {kInt16Stereo, kFloat6}) {
        for (const double speed : kSweepSpeeds) {
            benchmark::RegisterBenchmark(
                ("SpeedSweep/" + std::string(format.name) + "/speed_" + SpeedName(speed)).c_str(),
                [speed, format](benchmark::State& state) { SpeedSweep(state, speed, format); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(20);
        }
    }
    return 0;
}();

}  // namespace
}  // namespace velocitor::bench
