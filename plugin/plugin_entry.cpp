// The library's entry point: registers the `Velocitor` script function and
// turns a script call into the filter.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <avisynth.h>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/parameters.h"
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

// The arguments of a call as the host delivers them, by their place in the
// parameter string.
class HostArguments final : public velocitor::ArgumentSource {
public:
    explicit HostArguments(const AVSValue& args) : args(args) {}
    bool Defined(std::size_t index) const override { return args[Index(index)].Defined(); }
    std::int32_t Int(std::size_t index) const override { return args[Index(index)].AsInt(0); }
    double Float(std::size_t index) const override { return args[Index(index)].AsFloat(0.0f); }
    std::string String(std::size_t index) const override { return args[Index(index)].AsString(""); }
    bool Bool(std::size_t index) const override { return args[Index(index)].AsBool(false); }

private:
    static int Index(std::size_t index) { return static_cast<int>(index); }
    const AVSValue& args;
};

velocitor::ClipProperties PropertiesOf(const VideoInfo& vi) {
    velocitor::ClipProperties clip;
    clip.frameCount = vi.num_frames;
    clip.fpsNumerator = vi.fps_numerator;
    clip.fpsDenominator = vi.fps_denominator;
    clip.samplesPerFrame = vi.AudioSamplesFromFrames(1);
    clip.hasAudio = velocitor::HasReadableAudio(vi.audio_samples_per_second, vi.BytesPerAudioSample());
    clip.audioRate = vi.audio_samples_per_second;
    return clip;
}

AVSValue __cdecl Create(AVSValue args, void* user_data, IScriptEnvironment* env) {
    (void)user_data;
    const PClip clip = args[0].AsClip();
    std::string refusal;
    try {
        const velocitor::ResolvedRamp ramp =
            velocitor::ResolveArguments(PropertiesOf(clip->GetVideoInfo()),
                                       velocitor::ReadScriptArguments(HostArguments(args)));
        // A constructor that throws frees the object again before the error
        // leaves this scope.
        return AVSValue(new Velocitor(clip, ramp, env));
    } catch (const std::invalid_argument& error) {
        refusal = error.what();
    }
    env->ThrowError("%s", velocitor::RefusalMessage(refusal).c_str());
    return AVSValue();
}

}  // namespace

extern "C" VELOCITOR_PLUGIN_ENTRY const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env,
                                                                           const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction(velocitor::kFunctionName, velocitor::ParameterString(), Create, nullptr);
    return velocitor::kPluginDescription;
}
