// Band-limited sound (SmoothAudio) of stereo float at 48 kHz over a source
// in memory, in the host's windows, on processor time of the one thread it
// runs on: how many times faster than real time it renders, and what it
// costs per source sample read, at steady speeds, inside ramps and through
// the typical request. The cost per source sample at 32x and at 2x is
// measured in one benchmark, the two renders taking turns, so that their
// ratio comes from the same conditions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "bench_clips.h"
#include "figures.h"
#include "velocitor/frontend/smooth_audio.h"
#include "velocitor/synced_audio.h"

namespace velocitor::bench {
namespace {

constexpr int kChannels = 2;

// Stereo float sines, repeating every kPeriod samples: any position reads
// without holding the whole clip (denormals and NaNs, which the memory
// source's raw bytes would hold, are no sound and cost extra).
class ToneSource {
public:
    static constexpr std::int64_t kPeriod = std::int64_t{1} << 18;

    ToneSource() : samples_(static_cast<std::size_t>(kPeriod) * kChannels) {
        for (std::int64_t i = 0; i < kPeriod; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                samples_[static_cast<std::size_t>(i * kChannels + c)] =
                    static_cast<float>(0.5 * std::sin(0.0123 * static_cast<double>(i) * (c + 1)));
            }
        }
    }

    void Read(void* buffer, std::int64_t start, std::int64_t count) const {
        auto* out = static_cast<float*>(buffer);
        while (count > 0) {
            const std::int64_t offset = start & (kPeriod - 1);
            const std::int64_t piece = std::min(count, kPeriod - offset);
            std::copy_n(samples_.data() + offset * kChannels, piece * kChannels, out);
            out += piece * kChannels;
            start += piece;
            count -= piece;
        }
    }

private:
    std::vector<float> samples_;
};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A stretch of output samples of one clip, and the source samples it reads.
struct Stretch {
    const char* name;
    SyncedAudioTimeline timeline;
    std::int64_t first;
    std::int64_t count;

    double SourceSamples() const {
        return static_cast<double>(timeline.GetAdjustedSampleNumber(first + count - 1) -
                                   timeline.GetAdjustedSampleNumber(first) + 1);
    }
};

struct Clip {
    VelocitorCore core;
    SyncedAudioTimeline timeline;
};

Clip MakeClip(std::int32_t frames, std::int32_t first, std::int32_t last, double up, double down, double start,
              double full, double end, std::uint32_t fpsNumerator = 24, std::uint32_t fpsDenominator = 1) {
    const VelocitorCore core(frames, first, last, static_cast<double>(fpsNumerator / fpsDenominator), up, down, start,
                             full, end, std::int64_t{kSampleRate} * fpsDenominator / fpsNumerator);
    return {core, SyncedAudioTimeline(core, kSampleRate, fpsNumerator, fpsDenominator)};
}

// Ten seconds at one speed, from the middle of a long clip.
Stretch Steady(const char* name, double speed) {
    const Clip clip = MakeClip(24000, 100, 23900, 1.0, 1.0, speed, speed, speed);
    const std::int64_t first = clip.timeline.OutputSampleCount() / 2;
    return {name, clip.timeline, first, 10 * kSampleRate};
}

// The ramp up of a clip, `seconds` long, from `from` to `to`.
Stretch RampUp(const char* name, double from, double to, double seconds) {
    const Clip clip = MakeClip(60000, 1000, 59000, seconds, 1.0, from, to, from);
    const std::int64_t first = clip.timeline.AudioSamplesFromFrames(clip.core.frameTimeline.upStartOut);
    return {name, clip.timeline, first, static_cast<std::int64_t>(seconds * kSampleRate)};
}

// Seconds of processor time for one render of the stretch in host windows.
double Render(const Stretch& s, const ToneSource& source, std::vector<float>& window) {
    const SmoothAudioSource format{SampleFormat::Float32, kChannels, INT64_MAX};
    const AudioSourceReader read = [&source](void* buffer, std::int64_t start, std::int64_t count) {
        source.Read(buffer, start, count);
    };
    const double begin = ThreadSeconds();
    for (std::int64_t done = 0; done < s.count; done += kHostWindow) {
        SmoothAudio(s.timeline, format, window.data(), s.first + done, std::min(kHostWindow, s.count - done), read);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    return ThreadSeconds() - begin;
}

void Report(benchmark::State& state, const Stretch& s, double seconds, const std::string& figure) {
    const double runs = static_cast<double>(state.iterations());
    const double realTime = static_cast<double>(s.count) / kSampleRate * runs / seconds;
    const double perSource = seconds * 1e9 / (runs * s.SourceSamples());
    state.counters["times_real_time"] = realTime;
    state.counters["ns_per_source_sample"] = perSource;
    RecordFigure(figure + ".times_real_time", realTime);
    RecordFigure(figure + ".ns_per_source_sample", perSource);
}

void SmoothStretch(benchmark::State& state, Stretch (*make)()) {
    const Stretch s = make();
    const ToneSource source;
    std::vector<float> window(static_cast<std::size_t>(kHostWindow) * kChannels);
    double seconds = 0;
    for (auto _ : state) {
        const double once = Render(s, source, window);
        seconds += once;
        state.SetIterationTime(once);
    }
    Report(state, s, seconds, std::string("smooth.floatx2.") + s.name);
}

Stretch Half() { return Steady("speed_50", 0.5); }
Stretch OneAndAHalf() { return Steady("speed_150", 1.5); }
Stretch Double() { return Steady("speed_200", 2.0); }
// Speed 1 between source samples: after a ramp at 29.97 fps.
Stretch BetweenSamples() {
    const Clip clip = MakeClip(3000, 30, 150, 1.0, 1.0, 1.0, 2.0, 1.0, 30000, 1001);
    return {"speed_100_between_samples", clip.timeline, clip.timeline.AudioSamplesFromFrames(200), 10 * kSampleRate};
}
// Inside the ramp up from 1x to 2x: every output sample at its own speed
// and offset, so no weights are shared.
Stretch RampToDouble() { return RampUp("ramp_100_to_200", 1.0, 2.0, 10.0); }
// The whole typical request, 7.5 s.
Stretch Typical() {
    const Clip clip = MakeClip(240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0);
    return {"typical", clip.timeline, 0, clip.timeline.OutputSampleCount()};
}

BENCHMARK_CAPTURE(SmoothStretch, speed_0.5, Half)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothStretch, speed_1_between_samples, BetweenSamples)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothStretch, speed_1.5, OneAndAHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothStretch, speed_2, Double)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothStretch, ramp_1_to_2, RampToDouble)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothStretch, typical, Typical)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same source span at 2x and at 32x (steady, and ramping around each
// speed), rendered in turns: the cost per source sample at 32x over that at
// 2x.
void SmoothSpeedCost(benchmark::State& state, Stretch (*slow)(), Stretch (*fast)(), const std::string& figure) {
    const Stretch a = slow();
    const Stretch b = fast();
    const ToneSource source;
    std::vector<float> window(static_cast<std::size_t>(kHostWindow) * kChannels);
    double slowSeconds = 0;
    double fastSeconds = 0;
    for (auto _ : state) {
        const double once = Render(a, source, window);
        slowSeconds += once;
        fastSeconds += Render(b, source, window);
        state.SetIterationTime(once);
    }
    const double runs = static_cast<double>(state.iterations());
    const double slowCost = slowSeconds * 1e9 / (runs * a.SourceSamples());
    const double fastCost = fastSeconds * 1e9 / (runs * b.SourceSamples());
    state.counters["ns_per_source_sample_2x"] = slowCost;
    state.counters["ns_per_source_sample_32x"] = fastCost;
    state.counters["32x_over_2x"] = fastCost / slowCost;
    RecordFigure(figure, fastCost / slowCost);
}

// Steady: 20 s of output at 2x, 1.25 s at 32x, 40 s of source each.
Stretch SteadyDouble() {
    Stretch s = Steady("speed_200", 2.0);
    s.count = 20 * kSampleRate;
    return s;
}
Stretch SteadyThirtyTwo() {
    Stretch s = Steady("speed_3200", 32.0);
    s.count = kSampleRate * 5 / 4;
    return s;
}
// Ramping: 1.5x to 2.5x over 20 s, 24x to 40x over 1.25 s.
Stretch RampAroundDouble() { return RampUp("ramp_150_to_250", 1.5, 2.5, 20.0); }
Stretch RampAroundThirtyTwo() { return RampUp("ramp_2400_to_4000", 24.0, 40.0, 1.25); }

BENCHMARK_CAPTURE(SmoothSpeedCost, steady, SteadyDouble, SteadyThirtyTwo,
                  std::string("smooth.floatx2.steady.cost_32x_over_2x"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SmoothSpeedCost, ramping, RampAroundDouble, RampAroundThirtyTwo,
                  std::string("smooth.floatx2.ramping.cost_32x_over_2x"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velocitor::bench
