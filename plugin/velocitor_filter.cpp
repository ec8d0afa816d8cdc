#include "velocitor_filter.h"

#include <tuple>

#include "velocitor/retime/audio_remap.h"
#include "velocitor/retime/frame_annotation.h"

namespace {

// First interface version with frame properties and MakePropertyWritable.
constexpr int kFramePropertiesInterfaceVersion = 9;

bool HostHasFrameProperties(IScriptEnvironment* env) {
    try {
        env->CheckVersion(kFramePropertiesInterfaceVersion);
        return true;
    } catch (const AvisynthError&) {
        return false;
    }
}

}  // namespace

Velocitor::Velocitor(PClip child, const velocitor::ResolvedRamp& ramp, IScriptEnvironment* env)
    : GenericVideoFilter(child),
      scriptVariable(ramp.scriptVariable),
      publishVariable(!scriptVariable.empty()),
      core(ramp.core),
      savedVariableName(publishVariable ? env->SaveString(scriptVariable.c_str(), -1) : nullptr),
      hostHasFrameProperties(HostHasFrameProperties(env)) {
    vi.num_frames = core.outputFrameCount;
    vi.num_audio_samples = ramp.audioSampleCount;
}

PVideoFrame __stdcall Velocitor::GetFrame(int n, IScriptEnvironment* env) {
    const auto [sourceFrame, multiplier, section] = core.GetAdjustedFrameProperties(n);
    // Set before the child runs, so whatever the child's frame request
    // triggers already sees this frame's text.
    if (publishVariable) PublishVariable(sourceFrame, multiplier, section, env);
    PVideoFrame frame = child->GetFrame(sourceFrame, env);
    if (hostHasFrameProperties) SetFrameProperties(frame, sourceFrame, multiplier, section, env);
    return frame;
}

void Velocitor::PublishVariable(int sourceFrame, double multiplier, const std::string& section,
                                IScriptEnvironment* env) const {
    const std::string text = velocitor::FrameVariableText(sourceFrame, multiplier, section);
    const char* saved = env->SaveString(text.c_str(), -1);
    env->SetVar(savedVariableName, AVSValue(saved));
}

// The child's frame may be shared with its cache: writable properties give
// this handle its own property set, without copying the pixels.
void Velocitor::SetFrameProperties(PVideoFrame& frame, int sourceFrame, double multiplier,
                                   const std::string& section, IScriptEnvironment* env) {
    env->MakePropertyWritable(&frame);
    AVSMap* properties = env->getFramePropsRW(frame);
    env->propSetInt(properties, velocitor::kSourceFrameProperty, sourceFrame, PROPAPPENDMODE_REPLACE);
    env->propSetFloat(properties, velocitor::kMultiplierProperty, multiplier, PROPAPPENDMODE_REPLACE);
    env->propSetData(properties, velocitor::kSectionProperty, section.c_str(), -1, PROPAPPENDMODE_REPLACE);
}

void __stdcall Velocitor::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
    if (count <= 0) return;
    velocitor::RemapAudio(core, vi.BytesPerAudioSample(), buf, start, count,
                          [this, env](void* source, std::int64_t sourceStart, std::int64_t sourceCount) {
                              child->GetAudio(source, sourceStart, sourceCount, env);
                          });
}

int __stdcall Velocitor::SetCacheHints(int cachehints, int frame_range) {
    (void)frame_range;
    switch (cachehints) {
        case CACHE_GETCHILD_AUDIO_MODE:
            return CACHE_AUDIO;
        case CACHE_GETCHILD_COST:
            return CACHE_COST_LOW;
        case CACHE_GETCHILD_THREAD_MODE:
            return CACHE_THREAD_SAFE;
        case CACHE_GETCHILD_ACCESS_COST:
            // The published variable follows the order frames are asked in.
            return publishVariable ? CACHE_ACCESS_SEQ1 : CACHE_ACCESS_RAND;
        case CACHE_GET_MTMODE:
            return MT_NICE_FILTER;
        default:
            return 0;
    }
}
