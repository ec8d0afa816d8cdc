// One `Velocitor` (or `VelocitorRamps`) call run through a built plugin in
// the minimal host, and
// everything a script or the host can see of it: the refusal, or the clip's
// properties, every frame with its pixels, properties and published
// variable, parities, answers to cache hints, audio windows with guard
// bytes, every request the filter made of its source, and the environment
// services it used. Two plugins that give equal observations for a call are
// indistinguishable on it.
#ifndef VELOCITOR_TESTS_PLUGIN_C_GLUE_OBSERVATION_H
#define VELOCITOR_TESTS_PLUGIN_C_GLUE_OBSERVATION_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "velocitor/minimal_host_c.h"

namespace gluetest {

inline constexpr char kCxxPlugin[] = VELOCITOR_PLUGIN_PATH;
inline constexpr char kCPlugin[] = VELOCITOR_C_PLUGIN_PATH;
// An interface version that makes the host look for avisynth_c_plugin_init2.
inline constexpr int kCurrentInterface = 12;
inline constexpr char kVariable[] = "ramp";

using Arguments = std::vector<minihost::NamedArg>;

struct AudioWindow {
    std::int64_t start;
    std::int64_t count;
};

// A source that fails: its frame `failingFrame` and any audio request that
// reaches source sample `failingSample` raise an AvisynthError.
struct SourceFailure {
    int failingFrame = -1;
    std::int64_t failingSample = -1;
};

struct Call {
    Call(std::string name, minihost::SourceClipOptions clip, Arguments arguments = {})
        : name(std::move(name)), clip(clip), arguments(std::move(arguments)) {}

    std::string name;
    minihost::SourceClipOptions clip;
    Arguments arguments;
    // The script function called.
    std::string function = "Velocitor";
    int interfaceVersion = kCurrentInterface;
    // Behind the host's cache, as the real host puts every filter.
    bool cached = false;
    std::optional<SourceFailure> failure;
};

struct FrameSeen {
    int n;
    std::optional<std::string> error;
    std::optional<int> sourceFrame;
    std::vector<std::uint8_t> pixels;
    std::map<std::string, minihost::PropertyValues> properties;
    std::optional<std::string> variable;

    bool operator==(const FrameSeen& o) const {
        return n == o.n && error == o.error && sourceFrame == o.sourceFrame && pixels == o.pixels &&
               properties == o.properties && variable == o.variable;
    }
};

struct AudioSeen {
    AudioWindow window;
    std::optional<std::string> error;
    std::vector<std::uint8_t> bytes;  // guard bytes included

    bool operator==(const AudioSeen& o) const {
        return window.start == o.window.start && window.count == o.window.count && error == o.error &&
               bytes == o.bytes;
    }
};

struct Observation {
    std::optional<std::string> refusal;
    std::vector<std::int64_t> videoInfo;  // every field, in declared order
    std::vector<FrameSeen> frames;
    std::vector<int> parities;
    std::vector<std::pair<int, int>> hintAnswers;
    std::vector<std::pair<int, int>> cacheChildAnswers;  // what the cache asked when made
    std::vector<AudioSeen> audio;
    std::vector<minihost::RecordingClip::Request> sourceRequests;
    std::vector<std::string> propertyCalls;
    std::vector<int> checkVersionCalls;
};

// Runs `call` through the plugin at `pluginPath`, in an environment of its
// own, and records what it shows.
Observation Observe(const char* pluginPath, const Call& call);

// Every difference between two observations, described; empty when equal.
std::vector<std::string> Differences(const Observation& cxx, const Observation& c);

}  // namespace gluetest

#endif  // VELOCITOR_TESTS_PLUGIN_C_GLUE_OBSERVATION_H
