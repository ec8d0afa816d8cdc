// Filters made by C plugins: a C++ clip around the plugin's AVS_FilterInfo,
// as the real host wraps them. Callbacks the plugin left out fall back to
// the child; a failed callback's fi->error (or, for a missing frame, the
// child's error) becomes the AvisynthError the C++ side sees.
#include "c_objects.h"

#include <cstring>
#include <mutex>

namespace minihost::c_interface {
namespace {

class CFilter final : public IClip {
public:
    CFilter(AVS_ScriptEnvironment* env, const AVS_Value& child, bool store_child) : info_() {
        info_.env = env;
        if (child.type == 'c' && child.d.clip) {
            IClip* clip = static_cast<IClip*>(child.d.clip);
            std::memcpy(&info_.vi, &clip->GetVideoInfo(), sizeof info_.vi);
            if (store_child) info_.child = new AVS_Clip(PClip(clip), env);
        }
    }

    ~CFilter() override {
        if (info_.free_filter) info_.free_filter(&info_);
        delete info_.child;
    }

    AVS_FilterInfo* Info() { return &info_; }

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        if (!info_.get_frame) return Child("a C filter has neither get_frame nor a child").GetFrame(n, env);
        AVS_VideoFrame* frame = info_.get_frame(&info_, n);
        if (!frame) {
            RaiseError();
            // The plugin passed its child's failure on as a missing frame.
            if (const char* child_error = info_.child ? info_.child->error.load() : nullptr)
                throw AvisynthError(child_error);
            throw AvisynthError("a C filter's get_frame returned no frame and no error");
        }
        // The returned frame carries the reference the host now owns.
        PVideoFrame owned(FrameOf(frame));
        detail::Release(FrameOf(frame));
        RaiseError();
        return owned;
    }

    bool __stdcall GetParity(int n) override {
        if (!info_.get_parity) return info_.child ? info_.child->clip->GetParity(n) : false;
        return info_.get_parity(&info_, n) != 0;
    }

    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        if (!info_.get_audio) return Child("a C filter has neither get_audio nor a child").GetAudio(buf, start, count, env);
        const int result = info_.get_audio(&info_, buf, start, count);
        RaiseError();
        if (result != 0) throw AvisynthError("a C filter's get_audio failed without an error");
    }

    int __stdcall SetCacheHints(int cachehints, int frame_range) override {
        return info_.set_cache_hints ? info_.set_cache_hints(&info_, cachehints, frame_range) : 0;
    }

    // The plugin fills fi->vi in while its create function runs, before
    // anything asks the filter for its properties; they are read once.
    const VideoInfo& __stdcall GetVideoInfo() override {
        std::call_once(vi_read_, [this] { std::memcpy(&vi_, &info_.vi, sizeof vi_); });
        return vi_;
    }

private:
    // Throws the plugin's run-time error, clearing it for the next call.
    // Written only on failure, so threads that all succeed only read it.
    void RaiseError() {
        if (const char* error = info_.error) {
            info_.error = nullptr;
            throw AvisynthError(error);
        }
    }

    IClip& Child(const char* missing) {
        if (!info_.child) throw AvisynthError(missing);
        return *info_.child->clip.operator->();
    }

    AVS_FilterInfo info_;
    std::once_flag vi_read_;
    VideoInfo vi_;
};

}  // namespace
}  // namespace minihost::c_interface

using namespace minihost;

AVS_Clip* AVSC_CC avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi, AVS_Value child,
                                   int store_child) {
    return c_interface::Guarded(*env->env, env->error, static_cast<AVS_Clip*>(nullptr), [&] {
        auto* filter = new c_interface::CFilter(env, child, store_child != 0);
        *fi = filter->Info();
        return new AVS_Clip(PClip(filter), env);
    });
}
