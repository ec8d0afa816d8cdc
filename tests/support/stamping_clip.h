// A clip that passes its child's frames on with each one's frame number as
// an integer property, so that a filter's output frames (a blend's above
// all) show which source frame their properties came from.
#ifndef VELOCITOR_TESTS_STAMPING_CLIP_H
#define VELOCITOR_TESTS_STAMPING_CLIP_H

#include <avisynth.h>

#include <utility>

namespace velocitor::testing {

class StampingClip final : public IClip {
public:
    StampingClip(PClip child, const char* property) : child_(std::move(child)), property_(property) {}
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        PVideoFrame frame = child_->GetFrame(n, env);
        env->MakePropertyWritable(&frame);
        env->propSetInt(env->getFramePropsRW(frame), property_, n, PROPAPPENDMODE_REPLACE);
        return frame;
    }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child_->GetAudio(buf, start, count, env);
    }
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return child_->GetVideoInfo(); }

private:
    PClip child_;
    const char* property_;
};

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_STAMPING_CLIP_H
