// The host's own definitions of the C interface's opaque handles, and the
// conversions between its values and the C++ interface's. As in the real
// host, the C interface is a thin layer over the C++ environment: an
// AVS_Value has the layout of an AVSValue, an AVS_VideoInfo that of a
// VideoInfo, an AVS_VideoFrame is a VideoFrame and an AVS_Map an AVSMap.
//
// Nothing here lets a C++ exception out to a C caller: failures become the
// return values the interface defines, with the message kept where
// avs_get_error or avs_clip_get_error find it.
#ifndef VELOCITOR_MINIMAL_HOST_C_OBJECTS_H
#define VELOCITOR_MINIMAL_HOST_C_OBJECTS_H

#include <avisynth_c.h>

#include <atomic>
#include <cstddef>
#include <memory>

#include "../host_objects.h"

static_assert(sizeof(AVS_Value) == sizeof(AVSValue), "AVS_Value has the layout of AVSValue");
static_assert(sizeof(AVS_VideoInfo) == sizeof(VideoInfo), "AVS_VideoInfo has the layout of VideoInfo");
static_assert(offsetof(AVS_VideoInfo, num_frames) == offsetof(VideoInfo, num_frames));
static_assert(offsetof(AVS_VideoInfo, num_audio_samples) == offsetof(VideoInfo, num_audio_samples));
static_assert(offsetof(AVS_VideoInfo, image_type) == offsetof(VideoInfo, image_type));

struct AVS_ScriptEnvironment {
    explicit AVS_ScriptEnvironment(minihost::Environment& env) : env(&env) {}

    minihost::Environment* env;
    // Set by avs_create_script_environment: the environment is this handle's own.
    std::unique_ptr<minihost::Environment> owned;
    // Entered through avisynth_c_plugin_init: 64-bit argument values are
    // narrowed for the functions this environment's plugin adds.
    bool narrow_arguments = false;
    // The message of the last call that failed; saved in the environment.
    std::atomic<const char*> error{nullptr};
};

struct AVS_Clip {
    AVS_Clip(PClip clip, AVS_ScriptEnvironment* env) : clip(std::move(clip)), env(env) {}

    PClip clip;
    AVS_ScriptEnvironment* env;
    // The message of the last request that failed; atomic since filters ask
    // their child from several threads at once.
    std::atomic<const char*> error{nullptr};
};

namespace minihost::c_interface {

// The message of the exception being handled, saved in `env` (a fixed text
// when even that fails). Call only inside a catch block.
const char* SavedCurrentError(Environment& env);

// Runs `call`; a C++ exception becomes `failed`, with its message stored in
// *error.
template <class Result, class Call>
Result Guarded(Environment& env, std::atomic<const char*>& error, Result failed, Call call) {
    try {
        return call();
    } catch (...) {
        error.store(SavedCurrentError(env));
        return failed;
    }
}

// A C view of a C++ value: the same bytes, owning nothing.
AVS_Value Borrow(const AVSValue& value);
// A C++ value equal to `value` (a clip gains a reference, an array is
// copied); `value` is left as it is. 'e' values become void.
AVSValue CopyToHost(const AVS_Value& value);
// A C value the caller owns (release with avs_release_value).
AVS_Value CopyToC(const AVSValue& value);

inline HostFrame* FrameOf(AVS_VideoFrame* frame) { return reinterpret_cast<HostFrame*>(frame); }
inline const HostFrame* FrameOf(const AVS_VideoFrame* frame) { return reinterpret_cast<const HostFrame*>(frame); }
inline AVS_VideoFrame* CFrameOf(HostFrame* frame) { return reinterpret_cast<AVS_VideoFrame*>(frame); }
// The frame as a reference of the C caller's own.
inline AVS_VideoFrame* HandedFrame(const PVideoFrame& frame) {
    HostFrame* raw = detail::FrameOf(frame);
    detail::AddRef(raw);
    return CFrameOf(raw);
}

}  // namespace minihost::c_interface

#endif  // VELOCITOR_MINIMAL_HOST_C_OBJECTS_H
