// The script arguments of a VelocitorRamps call as the tool tests write
// them, in both forms a test hands over: comma lists for a tool's command
// line and script arrays for the plugin through the minimal host. A list of
// one value is given as a single value to the plugin, as a script writes it.
#ifndef VELOCITOR_TESTS_CHAIN_CALL_H
#define VELOCITOR_TESTS_CHAIN_CALL_H

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "script_call.h"
#include "velocitor/minimal_host.h"

namespace tooltest {

// An empty list is left out of the call, and takes its default.
struct ChainCall {
    std::vector<std::int32_t> firstFrame;
    std::vector<std::int32_t> lastFrame;
    std::optional<float> startMultiplier;
    std::vector<float> fullMultiplier;
    std::vector<float> upSeconds;
    std::vector<float> downSeconds;
    std::vector<float> endMultiplier;
    std::vector<std::string> ease;
    std::optional<bool> smoothAudio;
    std::optional<bool> blendFrames;
};

// Double speed and more from frame 48 to 191, then half speed from 300 to
// 500, one-second ramps: the README's two-ramp example on a 600-frame clip.
inline ChainCall TwoRampCall() {
    ChainCall call;
    call.firstFrame = {48, 300};
    call.lastFrame = {191, 500};
    call.fullMultiplier = {4, 0.5f};
    call.upSeconds = {1};
    call.downSeconds = {1};
    return call;
}

inline std::string Listed(const std::vector<std::int32_t>& values) {
    std::string text;
    for (std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}
inline std::string Listed(const std::vector<float>& values) {
    std::string text;
    for (float v : values) text += (text.empty() ? "" : ",") + FloatText(v);
    return text;
}
inline std::string Listed(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ",") + values[i];
    return text;
}

// The call's given lists as tool options under their script names.
inline std::vector<std::string> ToolOptions(const ChainCall& call) {
    std::vector<std::string> options;
    auto add = [&options](const char* option, const auto& values) {
        if (values.empty()) return;
        options.push_back(option);
        options.push_back(Listed(values));
    };
    add("--first_frame", call.firstFrame);
    add("--last_frame", call.lastFrame);
    if (call.startMultiplier) {
        options.push_back("--start_multiplier");
        options.push_back(FloatText(*call.startMultiplier));
    }
    add("--full_multiplier", call.fullMultiplier);
    add("--up_seconds", call.upSeconds);
    add("--down_seconds", call.downSeconds);
    add("--end_multiplier", call.endMultiplier);
    add("--ease", call.ease);
    if (call.blendFrames) {
        options.push_back("--blend-frames");
        options.push_back(*call.blendFrames ? "true" : "false");
    }
    return options;
}

// The call's given lists as the plugin's named arguments.
inline std::vector<minihost::NamedArg> NamedArguments(const ChainCall& call) {
    std::vector<minihost::NamedArg> arguments;
    auto add = [&arguments](const char* name, const auto& values) {
        if (values.empty()) return;
        std::vector<AVSValue> elements;
        for (const auto& v : values) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                elements.emplace_back(v.c_str());
            } else {
                elements.emplace_back(v);
            }
        }
        arguments.push_back({name, elements.size() == 1
                                       ? elements[0]
                                       : AVSValue(elements.data(), static_cast<int>(elements.size()))});
    };
    add("first_frame", call.firstFrame);
    add("last_frame", call.lastFrame);
    if (call.startMultiplier) arguments.push_back({"start_multiplier", AVSValue(*call.startMultiplier)});
    add("full_multiplier", call.fullMultiplier);
    add("up_seconds", call.upSeconds);
    add("down_seconds", call.downSeconds);
    add("end_multiplier", call.endMultiplier);
    add("ease", call.ease);
    if (call.smoothAudio) arguments.push_back({"smooth_audio", AVSValue(*call.smoothAudio)});
    if (call.blendFrames) arguments.push_back({"blend_frames", AVSValue(*call.blendFrames)});
    return arguments;
}

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_CHAIN_CALL_H
