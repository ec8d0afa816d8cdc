// Clip and frame handles of the C interface. A failed request answers null
// or -1 and leaves the message in avs_clip_get_error.
#include "c_objects.h"

using namespace minihost;
using minihost::c_interface::CFrameOf;
using minihost::c_interface::FrameOf;
using minihost::c_interface::Guarded;

// The PClip built here takes its own reference, so the caller still has to release `v`. With no
// clip handle yet to hold an error, the message goes to the environment, for avs_get_error.
AVS_Clip* AVSC_CC avs_take_clip(AVS_Value v, AVS_ScriptEnvironment* env) {
    if (v.type != 'c' || !v.d.clip) {
        env->error.store("avs_take_clip: the value is not a clip");
        return nullptr;
    }
    return new AVS_Clip(PClip(static_cast<IClip*>(v.d.clip)), env);
}

// Both handles share one filter but keep separate errors, and each needs its own avs_release_clip.
AVS_Clip* AVSC_CC avs_copy_clip(AVS_Clip* clip) { return new AVS_Clip(clip->clip, clip->env); }

void AVSC_CC avs_release_clip(AVS_Clip* clip) { delete clip; }

const char* AVSC_CC avs_clip_get_error(AVS_Clip* clip) { return clip->error.load(); }

int AVSC_CC avs_get_version(AVS_Clip* clip) {
    return Guarded(*clip->env->env, clip->error, 0, [&] { return clip->clip->GetVersion(); });
}

// The cast relies on both structs having the same layout. The pointer refers to the clip's own
// data, so it must not be used after the clip is gone.
const AVS_VideoInfo* AVSC_CC avs_get_video_info(AVS_Clip* clip) {
    return reinterpret_cast<const AVS_VideoInfo*>(&clip->clip->GetVideoInfo());
}

AVS_VideoFrame* AVSC_CC avs_get_frame(AVS_Clip* clip, int n) {
    return Guarded(*clip->env->env, clip->error, static_cast<AVS_VideoFrame*>(nullptr), [&] {
        PVideoFrame frame = clip->clip->GetFrame(n, clip->env->env);
        // Clears the message of an earlier failed request, so that a null error after this call
        // means success.
        clip->error.store(nullptr);
        // `frame` drops its reference when the lambda returns; the raw pointer stays valid through
        // the one added below.
        HostFrame* raw = detail::FrameOf(frame);
        // The caller's reference, released with avs_release_video_frame or
        // handed back to the host by a filter's get_frame.
        detail::AddRef(raw);
        return CFrameOf(raw);
    });
}

// A failure answers 0 too, the same as a false parity.
int AVSC_CC avs_get_parity(AVS_Clip* clip, int n) {
    return Guarded(*clip->env->env, clip->error, 0, [&] { return clip->clip->GetParity(n) ? 1 : 0; });
}

int AVSC_CC avs_get_audio(AVS_Clip* clip, void* buf, int64_t start, int64_t count) {
    return Guarded(*clip->env->env, clip->error, -1, [&] {
        clip->clip->GetAudio(buf, start, count, clip->env->env);
        clip->error.store(nullptr);
        return 0;
    });
}

int AVSC_CC avs_set_cache_hints(AVS_Clip* clip, int cachehints, int frame_range) {
    return Guarded(*clip->env->env, clip->error, 0,
                   [&] { return clip->clip->SetCacheHints(cachehints, frame_range); });
}

// Copies no pixels: the same pointer comes back with one more reference, to be matched by one more
// avs_release_video_frame.
AVS_VideoFrame* AVSC_CC avs_copy_video_frame(AVS_VideoFrame* frame) {
    detail::AddRef(FrameOf(frame));
    return frame;
}

void AVSC_CC avs_release_video_frame(AVS_VideoFrame* frame) { detail::Release(FrameOf(frame)); }
