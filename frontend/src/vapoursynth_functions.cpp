#include "velocitor/frontend/vapoursynth_functions.h"

#include <string>

namespace velocitor::vapoursynth {
namespace {

std::string BuildArgumentString(Function function) {
    std::string text;
    for (const ScriptParameter& parameter : kScriptParameters) {
        if (!Takes(function, parameter)) continue;
        text += ArgumentName(parameter);
        text += ':';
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
        text += ":opt;";
    }
    return text;
}

}  // namespace

const char* FunctionName(Function function) {
    return function == Function::Audio ? kAudioFunction : kVideoFunction;
}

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
        case ParameterType::Bool: return "int";
        case ParameterType::Float: return "float";
        case ParameterType::String: return "data";
        case ParameterType::Clip: break;
    }
    return "vnode";
}

const char* ArgumentString(Function function) {
    static const std::string video = BuildArgumentString(Function::Video);
    static const std::string audio = BuildArgumentString(Function::Audio);
    return function == Function::Audio ? audio.c_str() : video.c_str();
}

const char* ReturnType(Function function) { return function == Function::Audio ? "clip:anode;" : "clip:vnode;"; }

}  // namespace velocitor::vapoursynth
