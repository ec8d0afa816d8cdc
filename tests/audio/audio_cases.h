// Ramp configurations and output windows shared by the audio tests: the
// worked examples, odd speeds, and clips whose audio timeline is empty or
// reaches far beyond 32-bit sample numbers.
#ifndef VELOCITOR_TESTS_AUDIO_CASES_H
#define VELOCITOR_TESTS_AUDIO_CASES_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/ramp_config.h"
#include "velocitor/core.h"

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

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_AUDIO_CASES_H
