// The VapourSynth plugin, loaded by the minimal VapourSynth core: every
// frame of `Ramp` against asking its source for the frames it shows, and
// every audio frame of `RampAudio` against reading, once, every source
// audio frame the ramp plays. Both sides make their frames as a source
// does (the video source fills every pixel, the audio source writes every
// sample) and a consumer reads every byte of what it gets, as vspipe would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clips.h"
#include "figures.h"
#include "velocitor/minimal_vs_host.h"

namespace velocitor::bench {
namespace {

constexpr char kPluginPath[] = VELOCITOR_VS_PLUGIN_PATH;

const VSAPI* Api() { return minivs::Api(); }

// A core with the plugin loaded; nodes must go before it.
class Core {
public:
    Core() : core_(Api()->createCore(0)) { loaded_ = minivs::LoadPlugin(core_, kPluginPath).empty(); }
    ~Core() { Api()->freeCore(core_); }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    VSCore* get() const { return core_; }
    bool Loaded() const { return loaded_; }

    // core.velocitor.<function>(clip, [video,] <the clip's ramp>); null
    // when refused.
    VSNode* Call(const char* function, VSNode* clip, VSNode* video, const BenchClip& ramp) const {
        VSMap* in = Api()->createMap();
        Api()->mapSetNode(in, "clip", clip, maAppend);
        if (video) Api()->mapSetNode(in, "video", video, maAppend);
        Api()->mapSetInt(in, "first_frame", ramp.firstFrame, maAppend);
        Api()->mapSetInt(in, "last_frame", ramp.lastFrame, maAppend);
        Api()->mapSetFloat(in, "full_multiplier", ramp.fullMultiplier, maAppend);
        Api()->mapSetFloat(in, "up_seconds", ramp.upSeconds, maAppend);
        Api()->mapSetFloat(in, "down_seconds", ramp.downSeconds, maAppend);
        VSMap* out = Api()->invoke(Api()->getPluginByNamespace("velocitor", core_), function, in);
        int error = peSuccess;
        VSNode* node = Api()->mapGetError(out) ? nullptr : Api()->mapGetNode(out, "clip", 0, &error);
        Api()->freeMap(out);
        Api()->freeMap(in);
        return node;
    }

private:
    VSCore* core_;
    bool loaded_ = false;
};

// What a consumer does with a frame: reads every byte of every plane.
std::uint64_t Consume(const VSFrame* frame, std::vector<std::uint8_t>& sink) {
    std::uint64_t bytes = 0;
    const int planes = Api()->getFrameType(frame) == mtVideo ? Api()->getVideoFrameFormat(frame)->numPlanes
                                                             : Api()->getAudioFrameFormat(frame)->numChannels;
    for (int plane = 0; plane < planes; ++plane) {
        std::size_t size = 0;
        if (Api()->getFrameType(frame) == mtVideo) {
            size = static_cast<std::size_t>(Api()->getStride(frame, plane)) *
                   static_cast<std::size_t>(Api()->getFrameHeight(frame, plane));
        } else {
            size = static_cast<std::size_t>(Api()->getFrameLength(frame)) *
                   static_cast<std::size_t>(Api()->getAudioFrameFormat(frame)->bytesPerSample);
        }
        if (sink.size() < size) sink.resize(size);
        std::memcpy(sink.data(), Api()->getReadPtr(frame, plane), size);
        bytes += size;
    }
    benchmark::DoNotOptimize(sink.data());
    return bytes;
}

// Seconds to ask `node` for the frames `frames` and consume each.
double SecondsFor(VSNode* node, const std::vector<int>& frames, std::vector<std::uint8_t>& sink, bool& failed) {
    const auto begin = std::chrono::steady_clock::now();
    for (const int n : frames) {
        const VSFrame* frame = Api()->getFrame(n, node, nullptr, 0);
        if (!frame) {
            failed = true;
            return 0;
        }
        Consume(frame, sink);
        Api()->freeFrame(frame);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::vector<int> AllFrames(int count) {
    std::vector<int> frames(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) frames[static_cast<std::size_t>(n)] = n;
    return frames;
}

minivs::VideoSourceOptions VideoSource(const BenchClip& clip, int width, int height) {
    minivs::VideoSourceOptions options;
    options.numFrames = clip.frames;
    options.fpsNum = kFramesPerSecond;
    options.fpsDen = 1;
    options.width = width;
    options.height = height;
    options.formatId = pfYUV420P8;
    return options;
}

// The source frames Ramp shows, in its order, from an untimed pass.
std::vector<int> FramesShown(VSNode* ramp) {
    std::vector<int> shown;
    for (int n = 0; n < Api()->getVideoInfo(ramp)->numFrames; ++n) {
        const VSFrame* frame = Api()->getFrame(n, ramp, nullptr, 0);
        if (!frame) return {};
        shown.push_back(minivs::FrameNumberOf(frame));
        Api()->freeFrame(frame);
    }
    return shown;
}

void VideoThroughRamp(benchmark::State& state, BenchClip clip, int width, int height) {
    double rampSeconds = 0;
    double sourceSeconds = 0;
    std::vector<std::uint8_t> sink;
    std::vector<int> shown;
    {
        const Core probeCore;
        VSNode* probeSource = minivs::MakeVideoSource(probeCore.get(), VideoSource(clip, 16, 4));
        VSNode* probe = probeCore.Loaded() ? probeCore.Call("Ramp", probeSource, nullptr, clip) : nullptr;
        if (probe) shown = FramesShown(probe);
        Api()->freeNode(probe);
        Api()->freeNode(probeSource);
    }
    if (shown.empty()) {
        state.SkipWithError("the plugin did not load or refused the ramp");
        return;
    }
    for (auto _ : state) {
        // A core each for the two sides, so that no frame comes from a cache
        // the other side filled.
        const Core rampCore;
        const Core sourceCore;
        VSNode* rampSource = minivs::MakeVideoSource(rampCore.get(), VideoSource(clip, width, height));
        VSNode* ramp = rampCore.Call("Ramp", rampSource, nullptr, clip);
        VSNode* source = minivs::MakeVideoSource(sourceCore.get(), VideoSource(clip, width, height));
        // The core caches the source behind Ramp (its rpGeneral dependency):
        // the source alone keeps a cache too, so that both sides pay the
        // host's caching alike.
        Api()->setCacheMode(source, cmForceEnable);
        bool failed = !ramp;
        if (!failed) {
            const double timed = SecondsFor(ramp, AllFrames(static_cast<int>(shown.size())), sink, failed);
            sourceSeconds += SecondsFor(source, shown, sink, failed);
            rampSeconds += timed;
            state.SetIterationTime(timed);
        }
        Api()->freeNode(ramp);
        Api()->freeNode(rampSource);
        Api()->freeNode(source);
        if (failed) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    const double ratio = rampSeconds / sourceSeconds;
    state.counters["ramp_over_source"] = ratio;
    RecordFigure(std::string("vs.video.") + clip.name + "." + std::to_string(width) + "x" + std::to_string(height) +
                     ".ramp_over_source",
                 ratio);
}

BENCHMARK_CAPTURE(VideoThroughRamp, typical/1280x720, kTypicalClip, 1280, 720)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

minivs::AudioSourceOptions AudioSource(const BenchClip& clip, const BenchFormat& format, bool keepFrames) {
    minivs::AudioSourceOptions options;
    options.sampleType = format.sampleType == kFloat6.sampleType ? stFloat : stInteger;
    options.bitsPerSample = format.bytesPerChannel * 8;
    options.numChannels = format.channels;
    options.sampleRate = kSampleRate;
    options.numSamples = std::int64_t{clip.frames} * kSamplesPerFrame;
    options.keepFrames = keepFrames;
    return options;
}

// The source audio frames the ramp plays: from the first sample it plays to
// the last.
std::vector<int> SourceFramesPlayed(const BenchClip& clip) {
    const VelocitorCore core = BuildCore(clip);
    const std::int64_t first = core.GetAdjustedSampleNumber(0);
    const std::int64_t last = std::min<std::int64_t>(core.GetAdjustedSampleNumber(core.outputSampleCount - 1),
                                                     std::int64_t{clip.frames} * kSamplesPerFrame - 1);
    std::vector<int> frames;
    for (std::int64_t n = first / VS_AUDIO_FRAME_SAMPLES; n <= last / VS_AUDIO_FRAME_SAMPLES; ++n)
        frames.push_back(static_cast<int>(n));
    return frames;
}

// The source makes every audio frame it is asked for (keepFrames false),
// as a decoder does; or holds them made once, as a cache would.
void AudioThroughRamp(benchmark::State& state, BenchClip clip, BenchFormat format, bool keepFrames) {
    double rampSeconds = 0;
    double sourceSeconds = 0;
    std::vector<std::uint8_t> sink;
    std::vector<double> ratios;
    const std::vector<int> played = SourceFramesPlayed(clip);
    for (auto _ : state) {
        const Core rampCore;
        const Core sourceCore;
        if (!rampCore.Loaded()) {
            state.SkipWithError("the plugin did not load");
            return;
        }
        VSNode* video = minivs::MakeVideoSource(rampCore.get(), VideoSource(clip, 16, 4));
        VSNode* rampSource = minivs::MakeAudioSource(rampCore.get(), AudioSource(clip, format, keepFrames));
        VSNode* ramp = rampCore.Call("RampAudio", rampSource, video, clip);
        VSNode* source = minivs::MakeAudioSource(sourceCore.get(), AudioSource(clip, format, keepFrames));
        Api()->setCacheMode(source, cmForceEnable);
        bool failed = !ramp;
        if (!failed) {
            if (keepFrames) {
                // Held frames are made on first use: make them first.
                SecondsFor(rampSource, played, sink, failed);
                SecondsFor(source, played, sink, failed);
            }
            const double timed = SecondsFor(ramp, AllFrames(Api()->getAudioInfo(ramp)->numFrames), sink, failed);
            const double alone = SecondsFor(source, played, sink, failed);
            sourceSeconds += alone;
            rampSeconds += timed;
            state.SetIterationTime(timed);
            // The figure is the median of the passes' own ratios: a pass of
            // a few milliseconds that another process interrupts on one side
            // moves the sum of all passes, not the median.
            if (!failed) ratios.push_back(timed / alone);
        }
        Api()->freeNode(ramp);
        Api()->freeNode(rampSource);
        Api()->freeNode(source);
        Api()->freeNode(video);
        if (failed) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    state.counters["ramp_over_source"] = rampSeconds / sourceSeconds;
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    state.counters["median_pass_ratio"] = ratio;
    RecordFigure(std::string("vs.audio.") + clip.name + "." + format.name + (keepFrames ? ".held" : ".made") +
                     ".ramp_over_source",
                 ratio);
}

BENCHMARK_CAPTURE(AudioThroughRamp, typical/int16x2/made, kTypicalClip, kInt16Stereo, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(AudioThroughRamp, typical/floatx6/made, kTypicalClip, kFloat6, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(AudioThroughRamp, typical/int16x2/held, kTypicalClip, kInt16Stereo, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(AudioThroughRamp, typical/floatx6/held, kTypicalClip, kFloat6, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace velocitor::bench
