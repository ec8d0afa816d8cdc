#include "velocitor_c_filter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "host_functions.h"
#include "velocitor/core.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/cache_hints.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/frame_blend.h"
#include "velocitor/frontend/frame_planes.h"
#include "velocitor/frontend/source_frames.h"
#include "velocitor/frontend/host_arithmetic.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/retimed_audio.h"
#include "velocitor/frontend/retiming.h"

namespace velocitor_c {
namespace {

// The layer answers the host's hints by number; they are the header's.
// (Only the header names this plugin relies on.)
static_assert(velocitor::cache_hint::kGetChildAudioMode == AVS_CACHE_GETCHILD_AUDIO_MODE);
static_assert(velocitor::cache_hint::kAudio == AVS_CACHE_AUDIO);
static_assert(velocitor::cache_hint::kGetMtMode == AVS_CACHE_GET_MTMODE);
static_assert(velocitor::cache_hint::kMtNice == AVS_MT_NICE_FILTER);

// Interface 8 has frame properties, but its C access to them is unreliable.
constexpr int kFramePropertiesInterfaceVersion = 9;

// Read-only after creation: the host may call the callbacks from several
// threads at once.
struct FilterState {
    // The resolved call: the ramps for the frames, and the timeline the
    // audio follows.
    velocitor::Retiming retiming;
    // The variable's name in host storage; null when nothing is published.
    const char* savedVariableName;
    bool hostHasFrameProperties;
    // The source's audio, as the retimed clip reads it.
    velocitor::RetimedAudioSource audio;
    bool hasReadableAudio;
    // The planes a blend goes over; read only with blend_frames.
    velocitor::FramePlanes planes;
};

const FilterState& StateOf(const AVS_FilterInfo* fi) { return *static_cast<const FilterState*>(fi->user_data); }

// A run-time failure for the host: fi->error must outlive the callback, so
// the text goes into host storage (a fixed text when even that fails).
void Fail(AVS_FilterInfo* fi, const char* message) {
    const char* saved = Host().save_string(fi->env, message, -1);
    fi->error = saved ? saved : "Velocitor: the request failed, and the host could not keep the reason";
}

void FailWithCurrentException(AVS_FilterInfo* fi) {
    try {
        throw;
    } catch (const std::exception& error) {
        Fail(fi, velocitor::RefusalMessage(error.what()).c_str());
    } catch (...) {
        Fail(fi, "Velocitor: the request failed");
    }
}

// The child's failure, passed on with its own message.
struct ChildFailure {};

void FailWithChildError(AVS_FilterInfo* fi, const char* fallback) {
    const char* error = Host().clip_get_error(fi->child);
    Fail(fi, error ? error : fallback);
}

void PublishVariable(AVS_FilterInfo* fi, const FilterState& state, const velocitor::FramePlace& place) {
    const std::string text = velocitor::FrameVariableText(place.sourceFrame, place.multiplier, place.section);
    const char* saved = Host().save_string(fi->env, text.c_str(), -1);
    if (!saved) throw std::runtime_error("the host could not keep the script variable's text");
    Host().set_var(fi->env, state.savedVariableName, avs_new_value_string(saved));
}

// The child's frame may be shared with its cache: writable properties give
// this handle its own property set, without copying the pixels. False, with
// nothing written, when the host could not give it one: the properties
// would land on the shared frame.
// A blendCount above 0 is also set, as the number of frames blended.
bool SetFrameProperties(AVS_FilterInfo* fi, AVS_VideoFrame** frame, const velocitor::FramePlace& place,
                        std::size_t blendCount) noexcept {
    const HostFunctions& host = Host();
    if (host.make_property_writable(fi->env, frame) < 0) return false;
    AVS_Map* properties = host.get_frame_props_rw(fi->env, *frame);
    if (!properties) return true;
    host.prop_set_int(fi->env, properties, velocitor::kSourceFrameProperty, place.sourceFrame,
                      AVS_PROPAPPENDMODE_REPLACE);
    host.prop_set_float(fi->env, properties, velocitor::kMultiplierProperty, place.multiplier,
                        AVS_PROPAPPENDMODE_REPLACE);
    host.prop_set_data(fi->env, properties, velocitor::kSectionProperty, place.section.c_str(),
                       static_cast<int>(place.section.size()), AVS_PROPAPPENDMODE_REPLACE);
    if (place.ramp)
        host.prop_set_int(fi->env, properties, velocitor::kRampProperty, *place.ramp, AVS_PROPAPPENDMODE_REPLACE);
    if (blendCount > 0)
        host.prop_set_int(fi->env, properties, velocitor::kBlendFramesProperty, static_cast<int64_t>(blendCount),
                          AVS_PROPAPPENDMODE_REPLACE);
    return true;
}

int PlaneName(velocitor::PlaneRole role) {
    switch (role) {
        case velocitor::PlaneRole::Packed: return AVS_DEFAULT_PLANE;
        case velocitor::PlaneRole::Y: return AVS_PLANAR_Y;
        case velocitor::PlaneRole::U: return AVS_PLANAR_U;
        case velocitor::PlaneRole::V: return AVS_PLANAR_V;
        case velocitor::PlaneRole::G: return AVS_PLANAR_G;
        case velocitor::PlaneRole::B: return AVS_PLANAR_B;
        case velocitor::PlaneRole::R: return AVS_PLANAR_R;
        case velocitor::PlaneRole::A: return AVS_PLANAR_A;
    }
    return AVS_DEFAULT_PLANE;
}

// The source frames of one blend, released on every way out.
class HeldFrames {
public:
    HeldFrames() = default;
    HeldFrames(const HeldFrames&) = delete;
    HeldFrames& operator=(const HeldFrames&) = delete;
    ~HeldFrames() {
        for (std::size_t k = 0; k < count; ++k) Host().release_video_frame(frames[k]);
    }
    void Add(AVS_VideoFrame* frame) { frames[count++] = frame; }

    std::array<AVS_VideoFrame*, velocitor::kMaxBlendFrames> frames{};
    std::size_t count = 0;
};

// The blend of the weighted source frames in a new frame carrying the
// properties of the frame of the largest weight; null, with fi->error set,
// when the child or the host fails.
AVS_VideoFrame* Blend(AVS_FilterInfo* fi, const FilterState& state, const velocitor::BlendWeights& weights) {
    const HostFunctions& host = Host();
    HeldFrames sources;
    std::array<std::int32_t, velocitor::kMaxBlendFrames> q{};
    for (std::size_t k = 0; k < weights.count; ++k) {
        AVS_VideoFrame* frame = host.get_frame(fi->child, weights.frames[k].frame);
        if (!frame) {
            FailWithChildError(fi, "Velocitor: the source clip gave no frame");
            return nullptr;
        }
        sources.Add(frame);
        q[k] = weights.frames[k].weight;
    }
    AVS_VideoFrame* out = state.hostHasFrameProperties && host.new_video_frame_p
                              ? host.new_video_frame_p(fi->env, &fi->vi, sources.frames[weights.largest])
                              : host.new_video_frame_a(fi->env, &fi->vi, 64);
    if (!out) {
        const char* reason = host.get_error ? host.get_error(fi->env) : nullptr;
        Fail(fi, (std::string("Velocitor: the host could not make a new frame: ") +
                  (reason ? reason : "it gave no reason"))
                     .c_str());
        return nullptr;
    }
    std::array<velocitor::PlaneDescription, velocitor::kMaxBlendFrames> described;
    const velocitor::FramePlanes& planes = state.planes;
    for (std::size_t p = 0; p < planes.count; ++p) {
        const int plane = PlaneName(planes.roles[p]);
        const velocitor::WritablePlane target{host.get_write_ptr_p(out, plane), host.get_pitch_p(out, plane),
                                              host.get_row_size_p(out, plane), host.get_height_p(out, plane),
                                              planes.type};
        if (!target.data) continue;
        for (std::size_t k = 0; k < weights.count; ++k) {
            const AVS_VideoFrame* source = sources.frames[k];
            // A child whose frames are smaller than its clip says would be
            // read past their end.
            if (host.get_row_size_p(source, plane) < target.rowSize ||
                host.get_height_p(source, plane) < target.height) {
                host.release_video_frame(out);
                Fail(fi, ("Velocitor: source frame " + std::to_string(weights.frames[k].frame) +
                          " is smaller than the clip's frame size")
                             .c_str());
                return nullptr;
            }
            described[k] = {host.get_read_ptr_p(source, plane), host.get_pitch_p(source, plane), target.rowSize,
                            target.height, planes.type};
        }
        velocitor::BlendPlanes(target, described.data(), q.data(), weights.count);
    }
    return out;
}

void FailWithoutWritableProperties(AVS_FilterInfo* fi, int n) {
    const char* reason = Host().get_error ? Host().get_error(fi->env) : nullptr;
    const std::string message = "Velocitor: the host could not give frame " + std::to_string(n) +
                                " properties of its own: " + (reason ? reason : "it gave no reason");
    Fail(fi, message.c_str());
}

AVS_VideoFrame* AVSC_CC GetFrame(AVS_FilterInfo* fi, int n) {
    try {
        const FilterState& state = StateOf(fi);
        const velocitor::FramePlace place = state.retiming.PlaceOf(n);
        // Set before the child runs, so whatever the child's frame request
        // triggers already sees this frame's text.
        if (state.savedVariableName) PublishVariable(fi, state, place);
        AVS_VideoFrame* frame = nullptr;
        std::size_t blendCount = 0;
        if (!state.retiming.BlendFrames()) {
            frame = Host().get_frame(fi->child,
                                     velocitor::ClampedSourceFrame(place.sourceFrame, state.retiming.SourceFrameCount()));
        } else {
            const velocitor::BlendWeights weights =
                velocitor::BlendWeightsOf(state.retiming.Curve(), n, state.retiming.SourceFrameCount());
            blendCount = weights.count;
            if (!weights.PassThrough()) {
                frame = Blend(fi, state, weights);
                if (!frame) return nullptr;
            } else {
                frame = Host().get_frame(fi->child, weights.frames[0].frame);
            }
        }
        if (!frame) {
            FailWithChildError(fi, "Velocitor: the source clip gave no frame");
            return nullptr;
        }
        // Nothing here throws while the frame's reference is held: it
        // cannot leak.
        if (state.hostHasFrameProperties &&
            !SetFrameProperties(fi, &frame, place, blendCount)) {
            Host().release_video_frame(frame);
            FailWithoutWritableProperties(fi, n);
            return nullptr;
        }
        return frame;
    } catch (...) {
        FailWithCurrentException(fi);
        return nullptr;
    }
}

int AVSC_CC GetParity(AVS_FilterInfo* fi, int n) { return Host().get_parity(fi->child, n); }

int AVSC_CC GetAudio(AVS_FilterInfo* fi, void* buf, int64_t start, int64_t count) {
    if (count <= 0) return 0;
    try {
        const FilterState& state = StateOf(fi);
        velocitor::RetimeAudio(state.retiming, state.audio, buf, start, count,
                               [fi](void* samples, std::int64_t sourceStart, std::int64_t sourceCount) {
                                   if (Host().get_audio(fi->child, samples, sourceStart, sourceCount) != 0)
                                       throw ChildFailure();
                               });
        return 0;
    } catch (const ChildFailure&) {
        // The host does not raise a child's audio error by itself: unreported,
        // the failure would play as silence.
        FailWithChildError(fi, "Velocitor: the source clip's audio could not be read");
    } catch (...) {
        FailWithCurrentException(fi);
    }
    return -1;
}

int AVSC_CC SetCacheHints(AVS_FilterInfo* fi, int cachehints, int frame_range) {
    (void)frame_range;
    velocitor::CacheTraits traits;
    traits.publishesVariable = StateOf(fi).savedVariableName != nullptr;
    traits.hasReadableAudio = StateOf(fi).hasReadableAudio;
    return velocitor::AnswerCacheHint(cachehints, traits);
}

void AVSC_CC FreeFilter(AVS_FilterInfo* fi) {
    delete static_cast<FilterState*>(fi->user_data);
    fi->user_data = nullptr;
}

}  // namespace

void BecomeVelocitor(AVS_FilterInfo* fi, const velocitor::Retiming& retiming, AVS_ScriptEnvironment* env) {
    const HostFunctions& host = Host();
    const char* savedVariableName = nullptr;
    if (!retiming.ScriptVariable().empty()) {
        // The host keys its variable table by the first name pointer it gets
        // and keeps it longer than this filter lives: host storage.
        savedVariableName = host.save_string(env, retiming.ScriptVariable().c_str(), -1);
        if (!savedVariableName) throw std::runtime_error("the host could not keep the script variable's name");
    }
    const bool hostHasFrameProperties =
        host.check_version(env, kFramePropertiesInterfaceVersion) == 0 && host.HasFrameProperties();
    AVS_VideoInfo vi = fi->vi;
    const std::int64_t sourceSamples = vi.num_audio_samples;
    vi.num_frames = retiming.OutputFrameCount();
    vi.num_audio_samples = retiming.AudioSampleCount();
    const velocitor::AudioFormat audio =
        velocitor::RetimedAudioFormat(retiming, {vi.audio_samples_per_second, vi.nchannels});
    vi.audio_samples_per_second = audio.samplesPerSecond;
    vi.nchannels = audio.channels;
    const int bytesPerSample = velocitor::HostBytesPerAudioSample(vi.sample_type, vi.nchannels);
    const velocitor::RetimedAudioSource audioSource{bytesPerSample, velocitor::HostSampleFormat(vi.sample_type),
                                                    vi.nchannels, sourceSamples};
    velocitor::FramePlanes planes;
    if (retiming.BlendFrames()) {
        if (host.missingForBlending)
            throw std::runtime_error(std::string("blend_frames needs the host function ") + host.missingForBlending +
                                     ", which this host lacks");
        planes = velocitor::PlanesOf({host.is_planar(&vi) != 0, host.is_rgb(&vi) != 0, host.num_components(&vi),
                                      host.component_size(&vi)});
    }
    auto state = std::make_unique<FilterState>(
        FilterState{retiming, savedVariableName, hostHasFrameProperties, audioSource,
                    velocitor::HasReadableAudio(vi.audio_samples_per_second, bytesPerSample), planes});

    fi->vi = vi;
    fi->get_frame = GetFrame;
    fi->get_parity = GetParity;
    fi->get_audio = GetAudio;
    fi->set_cache_hints = SetCacheHints;
    fi->free_filter = FreeFilter;
    fi->user_data = state.release();
}

}  // namespace velocitor_c
