// The built plugin, loaded by the minimal host: whole-clip audio through the
// filter's GetAudio against the per-sample reference and a plain read of the
// same child (the minimal host's source clip, and a child copying from
// memory), and GetFrame against asking the child directly.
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
#include "memory_audio_source.h"
#include "render_timing.h"
#include "support/reference_audio.h"
#include "velocitor/minimal_host.h"

namespace velocitor::bench {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;

// An environment with the plugin loaded. Clips the plugin made must go
// before it: the environment unloads the plugin.
struct Host {
    explicit Host(int interfaceVersion = AVISYNTH_INTERFACE_VERSION)
        : env(std::make_unique<minihost::Environment>(interfaceVersion)) {
        env->LoadPlugin(kPluginPath);
    }
    std::unique_ptr<minihost::Environment> env;
};

minihost::SourceClipOptions SourceOptions(const BenchClip& clip, const BenchFormat& format) {
    minihost::SourceClipOptions clipOptions;
    clipOptions.num_frames = clip.frames;
    clipOptions.fps_numerator = kFramesPerSecond;
    clipOptions.fps_denominator = 1;
    clipOptions.audio_samples_per_second = kSampleRate;
    clipOptions.sample_type = format.sampleType;
    clipOptions.nchannels = format.channels;
    return clipOptions;
}

PClip CallVelocitor(minihost::Environment& env, const PClip& child, const BenchClip& clip, const char* variable,
                    bool syncAudio = false) {
    std::vector<minihost::NamedArg> arguments = {
        {"first_frame", AVSValue(clip.firstFrame)},
        {"last_frame", AVSValue(clip.lastFrame)},
        {"full_multiplier", AVSValue(clip.fullMultiplier)},
        {"up_seconds", AVSValue(clip.upSeconds)},
        {"down_seconds", AVSValue(clip.downSeconds)},
    };
    if (variable) arguments.push_back({"script_variable", AVSValue(variable)});
    if (syncAudio) arguments.push_back({"sync_audio", AVSValue(true)});
    return env.Call("Velocitor", {AVSValue(child)}, arguments).AsClip();
}

// A child that copies its audio out of memory, as the host's audio cache
// does once it holds the samples: a request costs little more than the copy.
class MemoryAudioClip final : public IClip {
public:
    MemoryAudioClip(const PClip& source, int bytesPerSample) : vi_(source->GetVideoInfo()), audio_(bytesPerSample) {}

    PVideoFrame __stdcall GetFrame(int, IScriptEnvironment*) override { return PVideoFrame(); }
    bool __stdcall GetParity(int) override { return false; }
    void __stdcall GetAudio(void* buffer, int64_t start, int64_t count, IScriptEnvironment*) override {
        audio_.Read(buffer, start, count);
    }
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    MemoryAudioSource audio_;
};

// The source clip of the minimal host copies its samples from a table of
// one period (16 KiB for 16-bit stereo, 3 MiB for float 6-channel); the
// memory child copies them from a block of 2^18 samples (1 and 6 MiB).
enum class AudioChild { Source, Memory };

void GetAudioWholeClip(benchmark::State& state, BenchClip clip, BenchFormat format, AudioChild kind) {
    Host host;
    IScriptEnvironment* env = host.env.get();
    const PClip source = minihost::MakeSourceClip(SourceOptions(clip, format));
    const PClip child =
        kind == AudioChild::Source ? source : PClip(new MemoryAudioClip(source, format.BytesPerSample()));
    const PClip retimed = CallVelocitor(*host.env, child, clip, nullptr);
    const VelocitorCore core = BuildCore(clip);
    const int bytesPerSample = format.BytesPerSample();
    if (retimed->GetVideoInfo().num_audio_samples != core.outputSampleCount) {
        state.SkipWithError("the plugin's audio length differs from the ramp's");
        return;
    }
    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * bytesPerSample));
    const std::int64_t outputSamples = core.outputSampleCount;
    const std::int64_t sourceFirst = core.GetAdjustedSampleNumber(0);
    const std::int64_t sourceSamples = core.GetAdjustedSampleNumber(outputSamples - 1) - sourceFirst + 1;
    const reference::SourceReader readChild = [&](void* buffer, std::int64_t start, std::int64_t count) {
        child->GetAudio(buffer, start, count, env);
    };

    // Untimed: the source clip copies its samples from a table once it has
    // delivered as many as the table holds; build it before the first render.
    TimeWindows(window, sourceFirst, sourceSamples, [&](void* b, std::int64_t s, std::int64_t n) {
        child->GetAudio(b, s, n, env);
    });

    RenderTimes total;
    for (auto _ : state) {
        const double batched = TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            retimed->GetAudio(b, s, n, env);
        });
        total.batched += batched;
        total.reference += TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            reference::RemapAudioPerSample(core, bytesPerSample, b, s, n, readChild);
        });
        total.plain += TimeWindows(window, sourceFirst, sourceSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            child->GetAudio(b, s, n, env);
        });
        state.SetIterationTime(batched);
    }
    const char* childName = kind == AudioChild::Source ? ".plugin_source" : ".plugin_memory";
    ReportRender(state, total, outputSamples, sourceSamples, bytesPerSample,
                 std::string("audio.") + clip.name + "." + format.name + childName);
}

BENCHMARK_CAPTURE(GetAudioWholeClip, typical/int16x2/source_child, kTypicalClip, kInt16Stereo, AudioChild::Source)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(GetAudioWholeClip, typical/floatx6/source_child, kTypicalClip, kFloat6, AudioChild::Source)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(GetAudioWholeClip, typical/int16x2/memory_child, kTypicalClip, kInt16Stereo, AudioChild::Memory)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(GetAudioWholeClip, typical/floatx6/memory_child, kTypicalClip, kFloat6, AudioChild::Memory)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kTypicalRenders);
BENCHMARK_CAPTURE(GetAudioWholeClip, hour/int16x2/source_child, kHourClip, kInt16Stereo, AudioChild::Source)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GetAudioWholeClip, hour/floatx6/source_child, kHourClip, kFloat6, AudioChild::Source)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GetAudioWholeClip, hour/int16x2/memory_child, kHourClip, kInt16Stereo, AudioChild::Memory)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GetAudioWholeClip, hour/floatx6/memory_child, kHourClip, kFloat6, AudioChild::Memory)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The batched render alone over the source clip, with nothing else in the
// timed loop: the benchmark to run under a profiler (the whole-clip
// benchmarks spend most of their time in the per-sample reference).
void GetAudioBatchedOnly(benchmark::State& state, BenchClip clip, BenchFormat format) {
    Host host;
    IScriptEnvironment* env = host.env.get();
    const PClip source = minihost::MakeSourceClip(SourceOptions(clip, format));
    const PClip retimed = CallVelocitor(*host.env, source, clip, nullptr);
    const std::int64_t outputSamples = retimed->GetVideoInfo().num_audio_samples;
    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * format.BytesPerSample()));
    // Past the source clip's table build (see GetAudioWholeClip).
    TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) { retimed->GetAudio(b, s, n, env); });
    double seconds = 0;
    for (auto _ : state) {
        const double render = TimeWindows(window, 0, outputSamples, [&](void* b, std::int64_t s, std::int64_t n) {
            retimed->GetAudio(b, s, n, env);
        });
        seconds += render;
        state.SetIterationTime(render);
    }
    state.counters["batched_ns_per_sample"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(outputSamples));
}

BENCHMARK_CAPTURE(GetAudioBatchedOnly, typical/int16x2/source_child, kTypicalClip, kInt16Stereo)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetAudioBatchedOnly, typical/floatx6/source_child, kTypicalClip, kFloat6)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same call with sync_audio=true against it without, both rendered in
// every iteration over the same source clip: what following the picture
// costs on top of the default timeline.
void SyncedAgainstDefault(benchmark::State& state, BenchClip clip, BenchFormat format) {
    Host host;
    IScriptEnvironment* env = host.env.get();
    const PClip source = minihost::MakeSourceClip(SourceOptions(clip, format));
    const PClip byDefault = CallVelocitor(*host.env, source, clip, nullptr);
    const PClip synced = CallVelocitor(*host.env, source, clip, nullptr, true);
    const std::int64_t defaultSamples = byDefault->GetVideoInfo().num_audio_samples;
    const std::int64_t syncedSamples = synced->GetVideoInfo().num_audio_samples;
    AlignedBuffer window(static_cast<std::size_t>(kHostWindow * format.BytesPerSample()));
    const auto render = [&](const PClip& clipToRender, std::int64_t samples) {
        return TimeWindows(window, 0, samples, [&](void* b, std::int64_t s, std::int64_t n) {
            clipToRender->GetAudio(b, s, n, env);
        });
    };
    // Past the source clip's table build (see GetAudioWholeClip).
    render(byDefault, defaultSamples);
    double defaultSeconds = 0;
    double syncedSeconds = 0;
    for (auto _ : state) {
        defaultSeconds += render(byDefault, defaultSamples);
        const double seconds = render(synced, syncedSamples);
        syncedSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double runs = static_cast<double>(state.iterations());
    const double defaultNs = defaultSeconds * 1e9 / (runs * static_cast<double>(defaultSamples));
    const double syncedNs = syncedSeconds * 1e9 / (runs * static_cast<double>(syncedSamples));
    state.counters["default_ns_per_sample"] = defaultNs;
    state.counters["synced_ns_per_sample"] = syncedNs;
    state.counters["synced_over_default"] = syncedNs / defaultNs;
    RecordFigure(std::string("audio.") + clip.name + "." + format.name + ".synced_over_default", syncedNs / defaultNs);
}

BENCHMARK_CAPTURE(SyncedAgainstDefault, typical/int16x2/source_child, kTypicalClip, kInt16Stereo)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kTypicalRenders * 5);
BENCHMARK_CAPTURE(SyncedAgainstDefault, typical/floatx6/source_child, kTypicalClip, kFloat6)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kTypicalRenders * 5);

// A child that answers every frame request with the same frame, as a cache
// holding it would: the cost left is the handle's reference count.
class CachedFrameClip final : public IClip {
public:
    CachedFrameClip(const PClip& source, IScriptEnvironment* env)
        : vi_(source->GetVideoInfo()), frame_(source->GetFrame(0, env)) {}

    PVideoFrame __stdcall GetFrame(int, IScriptEnvironment*) override { return frame_; }
    bool __stdcall GetParity(int) override { return false; }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    PVideoFrame frame_;
};

// Each saved variable text lives as long as its environment: a new
// environment (and filter) every this many frames keeps memory flat.
constexpr int kFramesPerEnvironment = 4096;

enum class Variable { None, Published };

double SecondsFor(const PClip& clip, int frameCount, IScriptEnvironment* env) {
    const auto begin = std::chrono::steady_clock::now();
    int n = 0;
    for (int i = 0; i < kFramesPerEnvironment; ++i) {
        PVideoFrame frame = clip->GetFrame(n, env);
        benchmark::DoNotOptimize(frame);
        if (++n == frameCount) n = 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void GetFrameOverCachedChild(benchmark::State& state, int interfaceVersion, Variable variable) {
    double filterSeconds = 0;
    double childSeconds = 0;
    for (auto _ : state) {
        Host host(interfaceVersion);
        IScriptEnvironment* env = host.env.get();
        minihost::SourceClipOptions clipOptions = SourceOptions(kTypicalClip, kInt16Stereo);
        clipOptions.width = 64;
        clipOptions.height = 16;
        const PClip child(new CachedFrameClip(minihost::MakeSourceClip(clipOptions), env));
        const PClip retimed =
            CallVelocitor(*host.env, child, kTypicalClip, variable == Variable::Published ? "ramp" : nullptr);
        const int frames = retimed->GetVideoInfo().num_frames;
        const double filter = SecondsFor(retimed, frames, env);
        childSeconds += SecondsFor(child, frames, env);
        filterSeconds += filter;
        state.SetIterationTime(filter);
    }
    const double calls = static_cast<double>(state.iterations()) * kFramesPerEnvironment;
    const double filterNs = filterSeconds * 1e9 / calls;
    const double childNs = childSeconds * 1e9 / calls;
    state.counters["filter_ns_per_frame"] = filterNs;
    state.counters["child_ns_per_frame"] = childNs;
    state.counters["added_ns"] = filterNs - childNs;
    const std::string host = interfaceVersion >= 9 ? "properties" : "classic";
    const std::string published = variable == Variable::Published ? "variable" : "no_variable";
    RecordFigure("getframe." + published + "." + host + ".added_ns", filterNs - childNs);
}

BENCHMARK_CAPTURE(GetFrameOverCachedChild, classic_host/no_variable, 6, Variable::None)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetFrameOverCachedChild, classic_host/variable, 6, Variable::Published)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetFrameOverCachedChild, properties_host/no_variable, 9, Variable::None)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GetFrameOverCachedChild, properties_host/variable, 9, Variable::Published)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velocitor::bench
