// The plugin built against the stand-in (libvelocitor.standin) loaded into
// the minimal host, and the few things every plugin test asks of it: a
// source clip, a Velocitor call, the ramp the call should have built, and
// the refusal text of a call that fails.
#ifndef VELOCITOR_TESTS_PLUGIN_HOST_H
#define VELOCITOR_TESTS_PLUGIN_HOST_H

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/core.h"
#include "velocitor/minimal_host.h"

namespace plugintest {

inline constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;

using Arguments = std::vector<minihost::NamedArg>;

// An environment with the plugin loaded. The environment unloads the plugin
// when it goes: keep clips the plugin made in objects destroyed before it.
struct LoadedPlugin {
    explicit LoadedPlugin(int interfaceVersion = AVISYNTH_INTERFACE_VERSION)
        : env(std::make_unique<minihost::Environment>(interfaceVersion)),
          description(env->LoadPlugin(kPluginPath)) {}

    std::unique_ptr<minihost::Environment> env;
    std::string description;
};

// A source clip of frames at a rate, with 16-bit stereo audio at a sample
// rate (no audio when it is 0): ClipOptions(frames, fpsNumerator,
// fpsDenominator, sampleRate).
using minihost::ClipOptions;

// 240 frames at 24 fps with 48 kHz stereo 16-bit audio: 2000 samples a frame.
inline minihost::SourceClipOptions TypicalClip() { return ClipOptions(240, 24, 1, 48000); }

// The typical request: ramp up from frame 48 to double speed over one
// second, ramp down to normal speed over one second ending on frame 191.
inline Arguments TypicalArguments(const char* variable = "ramp") {
    Arguments arguments = {{"first_frame", AVSValue(48)},     {"last_frame", AVSValue(191)},
                           {"full_multiplier", AVSValue(2)},  {"up_seconds", AVSValue(1)},
                           {"down_seconds", AVSValue(1)}};
    if (variable) arguments.push_back({"script_variable", AVSValue(variable)});
    return arguments;
}

// The ramp the typical request describes, built by the library directly.
inline VelocitorCore TypicalCore() { return VelocitorCore(240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000); }

inline PClip CallVelocitor(minihost::Environment& env, const PClip& clip, const Arguments& arguments) {
    return env.Call("Velocitor", {AVSValue(clip)}, arguments).AsClip();
}

// The script error of a call that must fail; a failure of the test when the
// call succeeds.
inline std::string RefusalOf(minihost::Environment& env, const PClip& clip, const Arguments& arguments) {
    try {
        CallVelocitor(env, clip, arguments);
    } catch (const AvisynthError& error) {
        return error.msg;
    }
    ADD_FAILURE() << "the call was accepted";
    return {};
}

inline std::optional<std::string> VariableText(const minihost::Environment& env, const std::string& name) {
    const std::optional<AVSValue> value = env.FindVar(name);
    if (!value) return std::nullopt;
    return std::string(value->AsString(""));
}

// Where an output frame comes from, as the frame properties or the library
// tell it.
struct RampPlace {
    std::int64_t sourceFrame = 0;
    double multiplier = 0.0;
    std::string section;

    bool operator==(const RampPlace& o) const {
        return sourceFrame == o.sourceFrame && multiplier == o.multiplier && section == o.section;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RampPlace& place) {
    return out << "{source " << place.sourceFrame << ", multiplier " << testing::PrintToString(place.multiplier)
               << ", section \"" << place.section << "\"}";
}

inline RampPlace PlaceInCore(const VelocitorCore& core, int n) {
    const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(n);
    return {frame, multiplier, section};
}

// The three Velocitor properties of a frame, each of its own type and with one
// value; nothing when any of them is missing or malformed.
inline std::optional<RampPlace> PlaceInProperties(const PVideoFrame& frame) {
    const auto properties = minihost::PropertiesOf(frame);
    const auto source = properties.find("VelocitorSourceFrame");
    const auto multiplier = properties.find("VelocitorMultiplier");
    const auto section = properties.find("VelocitorSection");
    if (source == properties.end() || multiplier == properties.end() || section == properties.end())
        return std::nullopt;
    const auto* sources = std::get_if<std::vector<std::int64_t>>(&source->second);
    const auto* multipliers = std::get_if<std::vector<double>>(&multiplier->second);
    const auto* sections = std::get_if<std::vector<std::string>>(&section->second);
    if (!sources || !multipliers || !sections || sources->size() != 1 || multipliers->size() != 1 ||
        sections->size() != 1)
        return std::nullopt;
    return RampPlace{sources->front(), multipliers->front(), sections->front()};
}

// True when the frame carries none of the Velocitor properties.
inline bool HasNoRampProperties(const PVideoFrame& frame) {
    const auto properties = minihost::PropertiesOf(frame);
    return properties.count("VelocitorSourceFrame") == 0 && properties.count("VelocitorMultiplier") == 0 &&
           properties.count("VelocitorSection") == 0;
}

}  // namespace plugintest

#endif  // VELOCITOR_TESTS_PLUGIN_HOST_H
