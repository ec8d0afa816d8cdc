// The library's entry point for VapourSynth: registers `Ramp` and
// `RampAudio`, and the chains of ramps `Ramps` and `RampsAudio`, in the
// namespace `velocitor`.
#include <VapourSynth4.h>

#include "audio_ramp.h"
#include "velocitor/frontend/vapoursynth_functions.h"
#include "video_ramp.h"

namespace {

namespace vs = velocitor::vapoursynth;

// Declared literally as API 4.0, not as the header's current version: a
// core loads a plugin only when its own API minor is at least the plugin's,
// and every API-4 core has 4.0.
constexpr int kApiVersion = VS_MAKE_VERSION(4, 0);

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    vspapi->configPlugin(vs::kIdentifier, vs::kNamespace, vs::kPluginName,
                         VS_MAKE_VERSION(vs::kPluginVersionMajor, vs::kPluginVersionMinor), kApiVersion, 0, plugin);
    vspapi->registerFunction(vs::kVideoFunction, vs::ArgumentString(vs::Function::Video),
                             vs::ReturnType(vs::Function::Video), velocitor_vs::CreateVideoRamp, nullptr, plugin);
    vspapi->registerFunction(vs::kAudioFunction, vs::ArgumentString(vs::Function::Audio),
                             vs::ReturnType(vs::Function::Audio), velocitor_vs::CreateAudioRamp, nullptr, plugin);
    vspapi->registerFunction(vs::kRampsVideoFunction, vs::RampsArgumentString(vs::Function::Video),
                             vs::ReturnType(vs::Function::Video), velocitor_vs::CreateVideoRamps, nullptr, plugin);
    vspapi->registerFunction(vs::kRampsAudioFunction, vs::RampsArgumentString(vs::Function::Audio),
                             vs::ReturnType(vs::Function::Audio), velocitor_vs::CreateAudioRamps, nullptr, plugin);
}
