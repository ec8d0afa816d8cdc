// The library's entry point: registers the `Velocitor` script function and
// turns a script call into the filter.
#include <optional>
#include <stdexcept>
#include <string>

#include <avisynth.h>

#include "argument_resolution.h"
#include "velocitor_filter.h"

// The real header's __declspec(dllexport) expands to nothing on Linux, and the
// library is built with hidden visibility: the entry point is exported here.
#if defined(_WIN32)
#  define VELOCITOR_PLUGIN_ENTRY __declspec(dllexport)
#else
#  define VELOCITOR_PLUGIN_ENTRY __attribute__((visibility("default")))
#endif

// The host's services behind every inline wrapper of the interface header.
// Hidden: exported, it could bind to the host program's own AVS_linkage.
const AVS_Linkage* AVS_linkage = nullptr;

namespace {

constexpr char kFunctionName[] = "Velocitor";
constexpr char kParameters[] =
    "c[first_frame]i[last_frame]i[start_multiplier]f[full_multiplier]f[up_seconds]f[down_seconds]f"
    "[script_variable]s[end_multiplier]f";
constexpr char kDescription[] = "`Velocitor' - Speed ramping effect";
constexpr char kErrorFormat[] = "Velocitor: %s";

// Positions in the argument array, in the order of kParameters.
enum ArgumentIndex {
    kClip,
    kFirstFrame,
    kLastFrame,
    kStartMultiplier,
    kFullMultiplier,
    kUpSeconds,
    kDownSeconds,
    kScriptVariable,
    kEndMultiplier
};

std::optional<std::int32_t> OptionalInt(const AVSValue& value) {
    if (!value.Defined()) return std::nullopt;
    return value.AsInt(0);
}

std::optional<double> OptionalFloat(const AVSValue& value) {
    if (!value.Defined()) return std::nullopt;
    return value.AsFloat(0.0f);
}

velocitor::ClipProperties PropertiesOf(const VideoInfo& vi) {
    velocitor::ClipProperties clip;
    clip.frameCount = vi.num_frames;
    clip.fpsNumerator = vi.fps_numerator;
    clip.fpsDenominator = vi.fps_denominator;
    clip.samplesPerFrame = vi.AudioSamplesFromFrames(1);
    clip.hasAudio = vi.HasAudio();
    return clip;
}

velocitor::ScriptArguments ArgumentsOf(const AVSValue& args) {
    velocitor::ScriptArguments arguments;
    arguments.firstFrame = OptionalInt(args[kFirstFrame]);
    arguments.lastFrame = OptionalInt(args[kLastFrame]);
    arguments.startMultiplier = OptionalFloat(args[kStartMultiplier]);
    arguments.fullMultiplier = OptionalFloat(args[kFullMultiplier]);
    arguments.upSeconds = OptionalFloat(args[kUpSeconds]);
    arguments.downSeconds = OptionalFloat(args[kDownSeconds]);
    arguments.scriptVariable = args[kScriptVariable].AsString("");
    arguments.endMultiplier = OptionalFloat(args[kEndMultiplier]);
    return arguments;
}

AVSValue __cdecl Create(AVSValue args, void* user_data, IScriptEnvironment* env) {
    (void)user_data;
    const PClip clip = args[kClip].AsClip();
    std::string refusal;
    try {
        const velocitor::ResolvedRamp ramp =
            velocitor::ResolveArguments(PropertiesOf(clip->GetVideoInfo()), ArgumentsOf(args));
        // A constructor that throws frees the object again before the error
        // leaves this scope.
        return AVSValue(new Velocitor(clip, ramp, env));
    } catch (const std::invalid_argument& error) {
        refusal = error.what();
    }
    env->ThrowError(kErrorFormat, refusal.c_str());
    return AVSValue();
}

}  // namespace

extern "C" VELOCITOR_PLUGIN_ENTRY const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env,
                                                                           const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction(kFunctionName, kParameters, Create, nullptr);
    return kDescription;
}
