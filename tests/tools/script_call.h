// The script arguments of a Velocitor call as the tool tests write them, and
// the same call in both forms a test hands over: options for a tool's
// command line and named arguments for the plugin through the minimal host.
// The floating arguments are floats, the values a script delivers; each is
// written as the shortest text that reads back as that float, so both sides
// get exactly the same value.
#ifndef VELOCITOR_TESTS_SCRIPT_CALL_H
#define VELOCITOR_TESTS_SCRIPT_CALL_H

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velocitor/minimal_host.h"

namespace tooltest {

// An argument left empty is left out of the call, and takes its default.
struct ScriptCall {
    std::optional<std::int32_t> firstFrame;
    std::optional<std::int32_t> lastFrame;
    std::optional<float> startMultiplier;
    std::optional<float> fullMultiplier;
    std::optional<float> upSeconds;
    std::optional<float> downSeconds;
    std::optional<float> endMultiplier;
    std::optional<bool> syncAudio;
    std::optional<bool> blendFrames;
    const char* ease = nullptr;  // a string literal; nullptr: left out
};

// The README's typical request: double speed from source frame 48 to 191,
// one second up and one second down.
inline ScriptCall TypicalCall() {
    ScriptCall call;
    call.firstFrame = 48;
    call.lastFrame = 191;
    call.fullMultiplier = 2;
    call.upSeconds = 1;
    call.downSeconds = 1;
    return call;
}

// The shortest text that reads back as the same float: what a script author
// types, and what narrows back to exactly this float on both sides.
inline std::string FloatText(float value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// The call's given arguments as tool options under their script names.
inline std::vector<std::string> ToolOptions(const ScriptCall& call) {
    std::vector<std::string> options;
    auto add = [&options](const char* option, const std::string& value) {
        options.push_back(option);
        options.push_back(value);
    };
    if (call.firstFrame) add("--first_frame", std::to_string(*call.firstFrame));
    if (call.lastFrame) add("--last_frame", std::to_string(*call.lastFrame));
    if (call.startMultiplier) add("--start_multiplier", FloatText(*call.startMultiplier));
    if (call.fullMultiplier) add("--full_multiplier", FloatText(*call.fullMultiplier));
    if (call.upSeconds) add("--up_seconds", FloatText(*call.upSeconds));
    if (call.downSeconds) add("--down_seconds", FloatText(*call.downSeconds));
    if (call.endMultiplier) add("--end_multiplier", FloatText(*call.endMultiplier));
    if (call.syncAudio) add("--sync_audio", *call.syncAudio ? "true" : "false");
    if (call.blendFrames) add("--blend-frames", *call.blendFrames ? "true" : "false");
    if (call.ease) add("--ease", call.ease);
    return options;
}

// The call's given arguments as the plugin's named arguments.
inline std::vector<minihost::NamedArg> NamedArguments(const ScriptCall& call) {
    std::vector<minihost::NamedArg> arguments;
    if (call.firstFrame) arguments.push_back({"first_frame", AVSValue(*call.firstFrame)});
    if (call.lastFrame) arguments.push_back({"last_frame", AVSValue(*call.lastFrame)});
    if (call.startMultiplier) arguments.push_back({"start_multiplier", AVSValue(*call.startMultiplier)});
    if (call.fullMultiplier) arguments.push_back({"full_multiplier", AVSValue(*call.fullMultiplier)});
    if (call.upSeconds) arguments.push_back({"up_seconds", AVSValue(*call.upSeconds)});
    if (call.downSeconds) arguments.push_back({"down_seconds", AVSValue(*call.downSeconds)});
    if (call.endMultiplier) arguments.push_back({"end_multiplier", AVSValue(*call.endMultiplier)});
    if (call.syncAudio) arguments.push_back({"sync_audio", AVSValue(*call.syncAudio)});
    if (call.blendFrames) arguments.push_back({"blend_frames", AVSValue(*call.blendFrames)});
    if (call.ease) arguments.push_back({"ease", AVSValue(call.ease)});
    return arguments;
}

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_SCRIPT_CALL_H
