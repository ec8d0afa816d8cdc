/*
 * Answers an AviSynth host's requests for video frames, audio samples and cache hints with
 * material retimed from a child clip. The constructor rewrites the clip description from the
 * retiming, and the request methods only read what it has set. A frame request finds its place in
 * the retiming, publishes the script variable if one is named, then takes one child frame or mixes
 * several, and finally attaches frame properties where the host has them. An audio request hands
 * the retiming layer a callback that reads the child's samples.
 */
#include "velocitor_filter.h"

#include <array>
#include <cstddef>
#include <tuple>

#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/host_arithmetic.h"
#include "velocitor/frontend/retimed_audio.h"
#include "velocitor/frontend/cache_hints.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/frame_blend.h"
#include "velocitor/frontend/source_frames.h"

namespace {

// The layer answers the host's hints by number; they are the header's.
static_assert(velocitor::cache_hint::kGetChildAudioMode == CACHE_GETCHILD_AUDIO_MODE);
static_assert(velocitor::cache_hint::kAudio == CACHE_AUDIO);
static_assert(velocitor::cache_hint::kGetChildCost == CACHE_GETCHILD_COST);
static_assert(velocitor::cache_hint::kCostLow == CACHE_COST_LOW);
static_assert(velocitor::cache_hint::kGetChildThreadMode == CACHE_GETCHILD_THREAD_MODE);
static_assert(velocitor::cache_hint::kThreadSafe == CACHE_THREAD_SAFE);
static_assert(velocitor::cache_hint::kGetChildAccessCost == CACHE_GETCHILD_ACCESS_COST);
static_assert(velocitor::cache_hint::kAccessRandom == CACHE_ACCESS_RAND);
static_assert(velocitor::cache_hint::kAccessSequential == CACHE_ACCESS_SEQ1);
static_assert(velocitor::cache_hint::kGetMtMode == CACHE_GET_MTMODE);
static_assert(velocitor::cache_hint::kMtNice == MT_NICE_FILTER);

// First interface version with frame properties and MakePropertyWritable.
constexpr int kFramePropertiesInterfaceVersion = 9;

// The switch has no default label, so a compiler that warns about unhandled enumerators points at
// a role added later. The return after it covers values outside the enumeration.
int PlaneName(velocitor::PlaneRole role) {
    switch (role) {
        case velocitor::PlaneRole::Packed: return DEFAULT_PLANE;
        case velocitor::PlaneRole::Y: return PLANAR_Y;
        case velocitor::PlaneRole::U: return PLANAR_U;
        case velocitor::PlaneRole::V: return PLANAR_V;
        case velocitor::PlaneRole::G: return PLANAR_G;
        case velocitor::PlaneRole::B: return PLANAR_B;
        case velocitor::PlaneRole::R: return PLANAR_R;
        case velocitor::PlaneRole::A: return PLANAR_A;
    }
    return DEFAULT_PLANE;
}

// CheckVersion reports a host that is too old by throwing, so the exception itself is the answer
// "no". The constructor asks once and keeps the result.
bool HostHasFrameProperties(IScriptEnvironment* env) {
    try {
        env->CheckVersion(kFramePropertiesInterfaceVersion);
        return true;
    } catch (const AvisynthError&) {
        return false;
    }
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list:
// scriptVariable must be declared before publishVariable, and both before savedVariableName,
// because each is computed from the earlier ones. SaveString keeps the name in the environment's
// storage; -1 takes the length from the terminator.
Velocitor::Velocitor(PClip child, const velocitor::Retiming& retiming, IScriptEnvironment* env)
    : GenericVideoFilter(child),
      scriptVariable(retiming.ScriptVariable()),
      publishVariable(!scriptVariable.empty()),
      retiming(retiming),
      savedVariableName(publishVariable ? env->SaveString(scriptVariable.c_str(), -1) : nullptr),
      hostHasFrameProperties(HostHasFrameProperties(env)) {
    vi.num_frames = retiming.OutputFrameCount();
    vi.num_audio_samples = retiming.AudioSampleCount();
    // The rate and channel count passed in are still the child's; vi takes the new ones only after
    // this call.
    const velocitor::AudioFormat audio =
        velocitor::RetimedAudioFormat(retiming, {vi.audio_samples_per_second, vi.nchannels});
    vi.audio_samples_per_second = audio.samplesPerSecond;
    vi.nchannels = audio.channels;
    // Without blending, GetFrame returns before anything reads planes, so they stay at their
    // default.
    if (retiming.BlendFrames())
        planes = velocitor::PlanesOf({vi.IsPlanar(), vi.IsRGB(), vi.NumComponents(), vi.ComponentSize()});
}

PVideoFrame __stdcall Velocitor::GetFrame(int n, IScriptEnvironment* env) {
    const velocitor::FramePlace place = retiming.PlaceOf(n);
    // Set before the child runs, so whatever the child's frame request
    // triggers already sees this frame's text.
    if (publishVariable) PublishVariable(place, env);
    if (!retiming.BlendFrames()) {
        // The clamp affects the request only; the variable and the frame properties carry
        // place.sourceFrame as PlaceOf gave it.
        PVideoFrame frame =
            child->GetFrame(velocitor::ClampedSourceFrame(place.sourceFrame, retiming.SourceFrameCount()), env);
        if (hostHasFrameProperties) SetFrameProperties(frame, place, env);
        return frame;
    }
    const velocitor::BlendWeights weights =
        velocitor::BlendWeightsOf(retiming.Curve(), n, retiming.SourceFrameCount());
    PVideoFrame frame = BlendedFrame(weights, env);
    if (hostHasFrameProperties) {
        // This has to come first: it makes the property set writable, which the getFramePropsRW
        // call below needs. A pass-through frame is the child's own and may be shared.
        SetFrameProperties(frame, place, env);
        env->propSetInt(env->getFramePropsRW(frame), velocitor::kBlendFramesProperty,
                        static_cast<int64_t>(weights.count), PROPAPPENDMODE_REPLACE);
    }
    return frame;
}

// Returns the child's own frame when the weights pass one through; otherwise mixes the weighted
// sources plane by plane into a new frame.
PVideoFrame Velocitor::BlendedFrame(const velocitor::BlendWeights& weights, IScriptEnvironment* env) {
    if (weights.PassThrough()) return child->GetFrame(weights.frames[0].frame, env);

    // These handles keep the source frames alive while described points into their pixels. Index k
    // means the same source in sources, q and described.
    std::array<PVideoFrame, velocitor::kMaxBlendFrames> sources;
    std::array<std::int32_t, velocitor::kMaxBlendFrames> q{};
    for (std::size_t k = 0; k < weights.count; ++k) {
        sources[k] = child->GetFrame(weights.frames[k].frame, env);
        q[k] = weights.frames[k].weight;
    }
    // NewVideoFrameP also copies the frame properties of the source it is given, here the one at
    // weights.largest.
    PVideoFrame out = hostHasFrameProperties ? env->NewVideoFrameP(vi, &sources[weights.largest])
                                             : env->NewVideoFrame(vi);
    std::array<velocitor::PlaneDescription, velocitor::kMaxBlendFrames> described;
    for (std::size_t p = 0; p < planes.count; ++p) {
        const int plane = PlaneName(planes.roles[p]);
        const velocitor::WritablePlane target{out->GetWritePtr(plane), out->GetPitch(plane), out->GetRowSize(plane),
                                              out->GetHeight(plane), planes.type};
        if (!target.data) continue;
        for (std::size_t k = 0; k < weights.count; ++k) {
            const VideoFrame* source = sources[k].operator->();
            // A child whose frames are smaller than its clip says would be
            // read past their end.
            if (source->GetRowSize(plane) < target.rowSize || source->GetHeight(plane) < target.height)
                env->ThrowError("Velocitor: source frame %d is smaller than the clip's frame size",
                                weights.frames[k].frame);
            // Each source keeps its own pitch but takes the target's row size and height: with a
            // target row of 1920 bytes and a source row of 2048, only the first 1920 are
            // described.
            described[k] = {source->GetReadPtr(plane), source->GetPitch(plane), target.rowSize, target.height,
                            planes.type};
        }
        velocitor::BlendPlanes(target, described.data(), q.data(), weights.count);
    }
    return out;
}

// Call only when publishVariable is set; savedVariableName is null otherwise.
void Velocitor::PublishVariable(const velocitor::FramePlace& place, IScriptEnvironment* env) const {
    const std::string text = velocitor::FrameVariableText(place.sourceFrame, place.multiplier, place.section);
    // An AVSValue holds the pointer, not the characters, so the text must outlive this call; a
    // pointer into the local string would dangle.
    const char* saved = env->SaveString(text.c_str(), -1);
    env->SetVar(savedVariableName, AVSValue(saved));
}

// The child's frame may be shared with its cache: writable properties give
// this handle its own property set, without copying the pixels.
void Velocitor::SetFrameProperties(PVideoFrame& frame, const velocitor::FramePlace& place,
                                   IScriptEnvironment* env) {
    // This may replace the handle, which is why frame is taken by reference. It must precede
    // getFramePropsRW, or the values could land in a set shared with other holders of the frame.
    env->MakePropertyWritable(&frame);
    AVSMap* properties = env->getFramePropsRW(frame);
    env->propSetInt(properties, velocitor::kSourceFrameProperty, place.sourceFrame, PROPAPPENDMODE_REPLACE);
    env->propSetFloat(properties, velocitor::kMultiplierProperty, place.multiplier, PROPAPPENDMODE_REPLACE);
    env->propSetData(properties, velocitor::kSectionProperty, place.section.c_str(), -1, PROPAPPENDMODE_REPLACE);
    if (place.ramp) env->propSetInt(properties, velocitor::kRampProperty, *place.ramp, PROPAPPENDMODE_REPLACE);
}

void __stdcall Velocitor::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
    if (count <= 0) return;
    // The sample count comes from the child because vi.num_audio_samples already holds the retimed
    // length.
    const velocitor::RetimedAudioSource source{vi.BytesPerAudioSample(), velocitor::HostSampleFormat(vi.sample_type),
                                               vi.AudioChannels(), child->GetVideoInfo().num_audio_samples};
    // start and count are in output samples, whereas the callback receives positions and counts in
    // source samples.
    velocitor::RetimeAudio(retiming, source, buf, start, count,
                           [this, env](void* samples, std::int64_t sourceStart, std::int64_t sourceCount) {
                               child->GetAudio(samples, sourceStart, sourceCount, env);
                           });
}

int __stdcall Velocitor::SetCacheHints(int cachehints, int frame_range) {
    (void)frame_range;
    velocitor::CacheTraits traits;
    // A frame served from a cache does not pass through GetFrame and so sets no variable.
    traits.publishesVariable = publishVariable;
    // vi is as the constructor left it, so this describes the audio delivered here, not the
    // child's.
    traits.hasReadableAudio = velocitor::HasReadableAudio(vi.audio_samples_per_second, vi.BytesPerAudioSample());
    return velocitor::AnswerCacheHint(cachehints, traits);
}
