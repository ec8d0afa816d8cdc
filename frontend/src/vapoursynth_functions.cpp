/*
 * Builds the names, argument strings and return types that describe the video and audio functions
 * to VapourSynth. One template walks either parameter table, drops the entries whose reach
 * excludes the function, and writes each remaining one as name, type and flags closed by a
 * semicolon. The plain and the ramps variants differ only in the table and the names they use.
 */
#include "velocitor/frontend/vapoursynth_functions.h"

#include <string>

namespace velocitor::vapoursynth {
namespace {

// These overloads let the template read both tables: a RampsParameter wraps a ScriptParameter and
// adds whether it is per ramp.
const ScriptParameter& ParameterOf(const ScriptParameter& parameter) { return parameter; }
const ScriptParameter& ParameterOf(const RampsParameter& parameter) { return parameter.Parameter(); }
bool IsArray(const ScriptParameter&) { return false; }
bool IsArray(const RampsParameter& parameter) { return parameter.PerRamp(); }

// The clip first, then each parameter the function takes; a per-ramp one
// as an array, which a script may also give empty (the layer refuses that
// with its own words).
template <typename Parameters>
std::string BuildArgumentString(Function function, const Parameters& parameters) {
    std::string text;
    for (const auto& entry : parameters) {
        if (!Takes(function, entry)) continue;
        const ScriptParameter& parameter = ParameterOf(entry);
        text += ArgumentName(parameter);
        text += ':';
        // Clips are handled before ArgumentType, which answers "vnode" for a clip whichever
        // function asks; they also get no ":opt", so they stay required.
        if (parameter.Type() == ParameterType::Clip) {
            text += function == Function::Audio ? "anode" : "vnode";
            text += ';';
            // The audio is counted in the frames of a video node.
            if (function == Function::Audio) {
                text += kVideoArgument;
                text += ":vnode;";
            }
            continue;
        }
        text += ArgumentType(parameter);
        // An optional Float named x becomes "x:float:opt;", and per ramp "x:float[]:opt:empty;".
        text += IsArray(entry) ? "[]:opt:empty;" : ":opt;";
    }
    return text;
}

}  // namespace

const char* FunctionName(Function function) {
    return function == Function::Audio ? kAudioFunction : kVideoFunction;
}

const char* RampsFunctionName(Function function) {
    return function == Function::Audio ? kRampsAudioFunction : kRampsVideoFunction;
}

bool Takes(Function function, const RampsParameter& parameter) { return Takes(function, parameter.Parameter()); }

bool Takes(Function function, const ScriptParameter& parameter) {
    switch (parameter.reach) {
        case Reach::Everywhere: return true;
        case Reach::VideoOnly: return function == Function::Video;
        case Reach::AudioOnly: return function == Function::Audio;
        case Reach::AviSynthOnly: return false;
    }
    return false;
}

std::string_view ArgumentName(const ScriptParameter& parameter) {
    return parameter.name.empty() ? std::string_view(kClipArgument) : parameter.name;
}

std::string_view ArgumentType(const ScriptParameter& parameter) {
    switch (parameter.Type()) {
        case ParameterType::Int:
        // VapourSynth has no boolean argument type, so a Bool is passed as an int.
        case ParameterType::Bool: return "int";
        case ParameterType::Float: return "float";
        case ParameterType::String: return "data";
        case ParameterType::Clip: break;
    }
    return "vnode";
}

const char* ArgumentString(Function function) {
    // Static, so the returned pointer stays valid after the call; both strings are built once, on
    // the first call for either function.
    static const std::string video = BuildArgumentString(Function::Video, kScriptParameters);
    static const std::string audio = BuildArgumentString(Function::Audio, kScriptParameters);
    return function == Function::Audio ? audio.c_str() : video.c_str();
}

const char* RampsArgumentString(Function function) {
    static const std::string video = BuildArgumentString(Function::Video, kRampsParameters);
    static const std::string audio = BuildArgumentString(Function::Audio, kRampsParameters);
    return function == Function::Audio ? audio.c_str() : video.c_str();
}

const char* ReturnType(Function function) { return function == Function::Audio ? "clip:anode;" : "clip:vnode;"; }

}  // namespace velocitor::vapoursynth
