// Formats and frames of the C interface: the C++ host's VideoInfo helpers
// and frame planes, under the C names.
#include "c_objects.h"

using namespace minihost;
using minihost::c_interface::CFrameOf;
using minihost::c_interface::FrameOf;

namespace {

// The cast holds because c_objects.h asserts that both structs have the same size and matching
// field offsets. The result aliases the caller's struct, so p must not be null and must outlive
// the reference.
const VideoInfo& InfoOf(const AVS_VideoInfo* p) { return *reinterpret_cast<const VideoInfo*>(p); }


}  // namespace

int AVSC_CC avs_is_planar(const AVS_VideoInfo* p) { return InfoOf(p).HostIsPlanar() ? 1 : 0; }
int AVSC_CC avs_is_rgb(const AVS_VideoInfo* p) { return InfoOf(p).HostIsRGB() ? 1 : 0; }
int AVSC_CC avs_num_components(const AVS_VideoInfo* p) { return InfoOf(p).HostNumComponents(); }
int AVSC_CC avs_component_size(const AVS_VideoInfo* p) { return InfoOf(p).HostComponentSize(); }

// FrameOf only casts the pointer, so p must be a real frame; these plane getters neither change
// its reference count nor report errors.
int AVSC_CC avs_get_pitch_p(const AVS_VideoFrame* p, int plane) { return FrameOf(p)->HostGetPitch(plane); }
int AVSC_CC avs_get_row_size_p(const AVS_VideoFrame* p, int plane) { return FrameOf(p)->HostGetRowSize(plane); }
int AVSC_CC avs_get_height_p(const AVS_VideoFrame* p, int plane) { return FrameOf(p)->HostGetHeight(plane); }
const BYTE* AVSC_CC avs_get_read_ptr_p(const AVS_VideoFrame* p, int plane) {
    return FrameOf(p)->HostGetReadPtr(plane);
}
BYTE* AVSC_CC avs_get_write_ptr_p(const AVS_VideoFrame* p, int plane) { return FrameOf(p)->HostGetWritePtr(plane); }
int AVSC_CC avs_is_writable(const AVS_VideoFrame* p) { return FrameOf(p)->HostIsWritable() ? 1 : 0; }

AVS_VideoFrame* AVSC_CC avs_new_video_frame_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi, int align) {
    try {
        // HandedFrame adds the caller's reference while the temporary PVideoFrame still holds its
        // own; otherwise the new frame would die at the end of this statement.
        return c_interface::HandedFrame(env->env->NewVideoFrame(InfoOf(vi), align));
    } catch (...) {
        // SavedCurrentError rethrows the current exception, so it has to run inside this catch
        // block.
        env->error.store(c_interface::SavedCurrentError(*env->env));
        return nullptr;
    }
}
