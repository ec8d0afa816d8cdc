// The library's entry point: registers the `Velocitor` script function, and
// `VelocitorRamps` in hosts with script arrays, and turns a script call into
// the filter.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <avisynth.h>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/retiming.h"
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

    // A host with script arrays hands an array parameter an array; a single
    // value reads as an array of one.
    std::size_t Count(std::size_t index) const override {
        const AVSValue& value = args[Index(index)];
        return value.IsArray() ? static_cast<std::size_t>(value.ArraySize()) : 1;
    }
    std::int32_t IntAt(std::size_t index, std::size_t element) const override {
        return Element(index, element).AsInt(0);
    }
    double FloatAt(std::size_t index, std::size_t element) const override {
        return Element(index, element).AsFloat(0.0f);
    }
    std::string StringAt(std::size_t index, std::size_t element) const override {
        return Element(index, element).AsString("");
    }

private:
    static int Index(std::size_t index) { return static_cast<int>(index); }
    const AVSValue& Element(std::size_t index, std::size_t element) const {
        const AVSValue& value = args[Index(index)];
        return value.IsArray() ? value[static_cast<int>(element)] : value;
    }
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

// The filter of a call that `resolve` turns into a retiming, or the script
// error of a refused one.
template <typename Resolve>
AVSValue CreateFilter(const AVSValue& args, IScriptEnvironment* env, Resolve resolve) {
    const PClip clip = args[0].AsClip();
    std::string refusal;
    try {
        const velocitor::Retiming retiming = resolve(PropertiesOf(clip->GetVideoInfo()), HostArguments(args));
        // A constructor that throws frees the object again before the error
        // leaves this scope.
        return AVSValue(new Velocitor(clip, retiming, env));
    } catch (const std::invalid_argument& error) {
        refusal = error.what();
    }
    env->ThrowError("%s", velocitor::RefusalMessage(refusal).c_str());
    return AVSValue();
}

AVSValue __cdecl Create(AVSValue args, void* user_data, IScriptEnvironment* env) {
    (void)user_data;
    return CreateFilter(args, env, [](const velocitor::ClipProperties& clip, const HostArguments& arguments) {
        return velocitor::Retiming(velocitor::ResolveArguments(clip, velocitor::ReadScriptArguments(arguments)));
    });
}

AVSValue __cdecl CreateRamps(AVSValue args, void* user_data, IScriptEnvironment* env) {
    (void)user_data;
    return CreateFilter(args, env, [](const velocitor::ClipProperties& clip, const HostArguments& arguments) {
        return velocitor::Retiming(velocitor::ResolveChainArguments(clip, velocitor::ReadChainArguments(arguments)));
    });
}

// Typed array parameters ("[first_frame]i*") mean script arrays from
// interface 8 on; an older host would read them as repeated arguments.
bool HostHasScriptArrays(IScriptEnvironment* env) {
    try {
        env->CheckVersion(velocitor::kScriptArraysInterfaceVersion);
        return true;
    } catch (const AvisynthError&) {
        return false;
    }
}

}  // namespace

extern "C" VELOCITOR_PLUGIN_ENTRY const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env,
                                                                           const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction(velocitor::kFunctionName, velocitor::ParameterString(), Create, nullptr);
    if (HostHasScriptArrays(env))
        env->AddFunction(velocitor::kRampsFunctionName, velocitor::RampsParameterString(), CreateRamps, nullptr);
    return velocitor::kPluginDescription;
}
