// Ramp configurations, output windows and sample formats shared by the audio
// tests: the worked examples, odd speeds, and clips whose audio timeline is
// empty or reaches far beyond 32-bit sample numbers; for the synced timeline,
// ramps at the common frame and audio rates.
#ifndef VELOCITOR_TESTS_AUDIO_CASES_H
#define VELOCITOR_TESTS_AUDIO_CASES_H

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ramp_config.h"
#include "velocitor/core.h"
#include "velocitor/synced_audio.h"

namespace velocitor::testing {

struct NamedConfig {
    std::string name;
    RampConfig config;
};

inline std::vector<NamedConfig> AudioConfigurations() {
    return {
        {"typical request", TypicalRequest()},
        {"plugin defaults on 300 frames", DefaultsOn300Frames()},
        {"fractional speeds", {240, 48, 191, 24.0, 1.0, 1.0, 0.5, 2.5, 1.5, 2000}},
        {"slow motion with repeats", {240, 40, 200, 24.0, 1.0, 1.0, 0.3, 0.7, 0.25, 1000}},
        {"ramps almost touching", {240, 0, 191, 24.0, 2.0, 2.0, 1.0, 2.5, 2.0, 2000}},
        {"one-sample ramps", {240, 48, 191, 24.0, 0.05, 0.05, 1.0, 2.0, 1.0, 1}},
        {"no ramp up from frame 0", {240, 0, 191, 24.0, 0.0, 1.0, 1.0, 2.0, 1.0, 2000}},
        {"very high full speed", {20000, 10, 19000, 24.0, 0.5, 0.5, 1.0, 1000.0, 3.0, 100}},
        {"clip without audio", {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 0}},
        // Sample numbers around 2^57: beyond the range where a double holds
        // every integer, so the lookups' own saturating arithmetic decides.
        {"huge sample numbers", {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 50}},
        // Smooth ramps: their positions come from the smooth formulas; the
        // steep short ramp down keeps the linear ones in the frame lookup.
        {"smooth typical request", TypicalRequest().With(RampEase::Smooth)},
        {"smooth fractional speeds", RampConfig{240, 48, 191, 24.0, 1.0, 1.0, 0.5, 2.5, 1.5, 2000}.With(RampEase::Smooth)},
        {"smooth slow motion with repeats",
         RampConfig{240, 40, 200, 24.0, 1.0, 1.0, 0.3, 0.7, 0.25, 1000}.With(RampEase::Smooth)},
        {"smooth steep short ramp down",
         RampConfig{400, 48, 210, 24.0, 1.0, 3.0 / 24.0, 1.0, 10.0, 0.1, 2000}.With(RampEase::Smooth)},
        {"smooth huge sample numbers",
         RampConfig{240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 50}.With(RampEase::Smooth)},
    };
}

struct Window {
    std::int64_t start;
    std::int64_t count;
};

inline std::ostream& operator<<(std::ostream& out, const Window& w) {
    return out << "[start " << w.start << ", count " << w.count << "]";
}

// Windows on every section boundary (a few samples each side, and the single
// sample), windows that start before 0 or run past the end, count 0, the
// extremes of the position type, and long windows across several sections.
inline std::vector<Window> AudioWindows(const VelocitorCore& core, std::int64_t longest) {
    const auto& t = core.sampleTimeline;
    const std::int64_t end = core.outputSampleCount;
    std::vector<Window> windows;
    for (std::int64_t b : {std::int64_t{0}, t.upStartOut, t.upEndOut, t.fullStartOut, t.fullEndOut, t.downStartOut,
                           t.downEndOut, end - 1, end}) {
        windows.push_back({b - 3, 7});
        windows.push_back({b, 1});
    }
    windows.push_back({-37, 100});
    windows.push_back({-5000, 3});
    windows.push_back({end - 50, 120});
    windows.push_back({end + 1000, 17});
    windows.push_back({t.fullStartOut, 0});
    windows.push_back({0, -4});
    windows.push_back({INT64_MIN, 9});
    windows.push_back({INT64_MAX - 8, 9});
    // Long windows: through the ramp up into full speed, and over the whole
    // clip with margins (cut to `longest` samples, from the ramp up's start).
    windows.push_back({t.upStartOut - 500, std::min<std::int64_t>(longest, t.fullStartOut - t.upStartOut + 1500)});
    const std::int64_t whole = end + 2000;
    if (whole <= longest) {
        windows.push_back({-1000, whole});
    } else {
        windows.push_back({t.upStartOut - 1000, longest});
    }
    return windows;
}

// A ramp on a clip of the given rates, built as the plugin builds it: the
// core gets the integer frame rate and the host's whole samples per frame,
// the synced timeline the exact rates.
struct SyncedConfig {
    std::string name;
    RampConfig config;
    std::int32_t rate;
    std::uint32_t fpsNumerator;
    std::uint32_t fpsDenominator;

    SyncedAudioTimeline Build(const VelocitorCore& core) const {
        return SyncedAudioTimeline(core, rate, fpsNumerator, fpsDenominator);
    }
};

inline SyncedConfig MakeSyncedConfig(std::string name, std::int32_t frames, std::int32_t first, std::int32_t last,
                                     double up, double down, double S, double F, double E, std::int32_t rate,
                                     std::uint32_t numerator, std::uint32_t denominator) {
    const std::int64_t samplesPerFrame = std::int64_t{rate} * denominator / numerator;
    const auto fps = static_cast<double>(numerator / denominator);
    return {std::move(name), {frames, first, last, fps, up, down, S, F, E, samplesPerFrame}, rate, numerator,
            denominator};
}

inline SyncedConfig Smooth(SyncedConfig c) {
    c.config.ease = RampEase::Smooth;
    return c;
}

inline std::vector<SyncedConfig> SyncedAudioConfigurations() {
    const auto rampSeconds = static_cast<double>(2.5862069f);
    return {
        MakeSyncedConfig("typical request", 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0, 48000, 24, 1),
        MakeSyncedConfig("defaults on 300 frames at 29.97", 300, 0, 299, rampSeconds, rampSeconds, 1.0, 2.0, 1.0,
                         48000, 30000, 1001),
        MakeSyncedConfig("fractional speeds at 23.976, 44.1 kHz", 240, 48, 191, 1.0, 1.0, 0.5, 2.5, 1.5, 44100,
                         24000, 1001),
        MakeSyncedConfig("film at 44.1 kHz", 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0, 44100, 24, 1),
        // Bridges: the picture stands still after the ramp and steps back
        // into a slow full speed.
        MakeSyncedConfig("end speed 0.4 at 59.94", 600, 100, 400, 1.0, 1.0, 1.0, 2.0, 0.4, 48000, 60000, 1001),
        MakeSyncedConfig("full speed 0.25 at 29.97", 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0, 48000, 30000, 1001),
        MakeSyncedConfig("ramp down that falls first", 112, 46, 97, 0.892026186f, 0.122630842f, 2.02790737f,
                         0.113742687f, 0.118331343f, 48000, 25, 1),
        MakeSyncedConfig("one-frame ramps at 96 kHz", 240, 48, 191, 0.05, 0.05, 1.0, 2.0, 1.0, 96000, 24, 1),
        MakeSyncedConfig("very high full speed", 20000, 10, 19000, 0.5, 0.5, 1.0, 1000.0, 3.0, 2400, 24, 1),
        // Smooth ramps, whose pieces follow the smooth formulas.
        Smooth(MakeSyncedConfig("smooth typical request", 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0, 48000, 24, 1)),
        Smooth(MakeSyncedConfig("smooth defaults on 300 frames at 29.97", 300, 0, 299, rampSeconds, rampSeconds,
                                1.0, 2.0, 1.0, 48000, 30000, 1001)),
        Smooth(MakeSyncedConfig("smooth end speed 0.4 at 59.94", 600, 100, 400, 1.0, 1.0, 1.0, 2.0, 0.4, 48000,
                                60000, 1001)),
        Smooth(MakeSyncedConfig("smooth full speed 0.25 at 29.97", 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0, 48000,
                                30000, 1001)),
        Smooth(MakeSyncedConfig("smooth steep short ramp down", 400, 48, 210, 1.0, 3.0 / 24.0, 1.0, 10.0, 0.1,
                                44100, 24000, 1001)),
    };
}

// Windows on every section boundary of the frame timeline (at the first
// output sample of the boundary frame, a few samples each side, and the
// single sample), before 0 and past the end, count 0, the extremes of the
// position type, and long windows across sections.
inline std::vector<Window> SyncedAudioWindows(const VelocitorCore& core, const SyncedAudioTimeline& synced,
                                              std::int64_t longest) {
    const auto& t = core.frameTimeline;
    const std::int64_t end = synced.OutputSampleCount();
    std::vector<Window> windows;
    for (const std::int64_t frame : {std::int64_t{0}, std::int64_t{t.upStartOut}, std::int64_t{t.upEndOut},
                                     std::int64_t{t.fullStartOut}, std::int64_t{t.downStartOut},
                                     std::int64_t{t.downEndOut}, std::int64_t{t.downEndOut} + 1}) {
        const std::int64_t b = synced.AudioSamplesFromFrames(frame);
        windows.push_back({b - 3, 7});
        windows.push_back({b, 1});
    }
    windows.push_back({-37, 100});
    windows.push_back({end - 50, 120});
    windows.push_back({end + 1000, 17});
    windows.push_back({0, 0});
    windows.push_back({INT64_MIN, 9});
    windows.push_back({INT64_MAX - 8, 9});
    const std::int64_t upStart = synced.AudioSamplesFromFrames(t.upStartOut);
    windows.push_back({upStart - 500, std::min<std::int64_t>(longest, end - upStart + 500)});
    windows.push_back({-1000, std::min<std::int64_t>(longest, end + 2000)});
    return windows;
}

struct SampleFormat {
    const char* type;
    int bytesPerChannel;
    int channels;
    int BytesPerSample() const { return bytesPerChannel * channels; }
};

inline std::ostream& operator<<(std::ostream& out, const SampleFormat& f) {
    return out << f.type << " x " << f.channels << " channels";
}

// 8-, 16-, 24- and 32-bit integers and floats, with 0 to 8 channels.
inline std::vector<SampleFormat> AllFormats() {
    struct Type {
        const char* name;
        int bytes;
    };
    const Type types[] = {{"int8", 1}, {"int16", 2}, {"int24", 3}, {"int32", 4}, {"float", 4}};
    std::vector<SampleFormat> formats;
    for (const Type& type : types) {
        for (int channels = 0; channels <= 8; ++channels) formats.push_back({type.name, type.bytes, channels});
    }
    return formats;
}

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_AUDIO_CASES_H
