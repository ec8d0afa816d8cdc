// The host's KillAudio: the child's video with the audio removed.
#include <velocitor/minimal_host.h>

namespace minihost {
namespace {

class KillAudioClip final : public IClip {
public:
    explicit KillAudioClip(PClip child) : child_(child), vi_(child->GetVideoInfo()) {
        vi_.audio_samples_per_second = 0;
        vi_.num_audio_samples = 0;
    }

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override { return child_->GetFrame(n, env); }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    // There is no audio to read: the child is never asked.
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    PClip child_;
    VideoInfo vi_;
};

}  // namespace

PClip KillAudio(PClip child) { return PClip(new KillAudioClip(child)); }

}  // namespace minihost
