// Source clips for tests: frames and audio that say where they come from,
// for any position asked, inside the clip or not.
#include "host_objects.h"

#include <algorithm>

#include "source_audio.h"

namespace minihost {

namespace {

class SourceClip final : public IClip {
public:
    explicit SourceClip(const SourceClipSpec& clipSpec)
        : spec_(clipSpec), vi_(SourceVideoInfo(clipSpec)), audio_(clipSpec.sample_type, clipSpec.nchannels) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment*) override {
        const int width = std::max(spec_.width, 0);
        const int height = std::max(spec_.height, 0);
        VideoFrame* frame = detail::NewFrame(width, height, 64, n);
        PVideoFrame handle(frame);
        const uint32_t number = static_cast<uint32_t>(n);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = frame->pixels->data() + static_cast<std::size_t>(y) * frame->pitch;
            for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(number >> (8 * (x % 4)));
        }
        return handle;
    }

    bool __stdcall GetParity(int n) override { return (n & 1) != 0; }

    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
        audio_.Read(static_cast<uint8_t*>(buf), start, count);
    }

    int __stdcall SetCacheHints(int, int) override { return 0; }

    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    const SourceClipSpec spec_;
    const VideoInfo vi_;
    detail::SourceAudio audio_;
};

}  // namespace

SourceClipSpec ClipSpec(int num_frames, unsigned fps_numerator, unsigned fps_denominator,
                        int audio_samples_per_second, int sample_type, int nchannels) {
    SourceClipSpec clipSpec;
    clipSpec.num_frames = num_frames;
    clipSpec.fps_numerator = fps_numerator;
    clipSpec.fps_denominator = fps_denominator;
    clipSpec.audio_samples_per_second = audio_samples_per_second;
    clipSpec.sample_type = sample_type;
    clipSpec.nchannels = audio_samples_per_second != 0 ? nchannels : 0;
    return clipSpec;
}

VideoInfo SourceVideoInfo(const SourceClipSpec& clipSpec) {
    VideoInfo vi{};
    vi.width = clipSpec.width;
    vi.height = clipSpec.height;
    vi.fps_numerator = clipSpec.fps_numerator;
    vi.fps_denominator = clipSpec.fps_denominator;
    vi.num_frames = clipSpec.num_frames;
    vi.pixel_type = clipSpec.pixel_type;
    vi.audio_samples_per_second = clipSpec.audio_samples_per_second;
    vi.sample_type = clipSpec.sample_type;
    vi.nchannels = clipSpec.nchannels;
    vi.image_type = 0;
    vi.num_audio_samples =
        clipSpec.num_audio_samples.value_or(vi.HasAudio() ? vi.AudioSamplesFromFrames(clipSpec.num_frames) : 0);
    return vi;
}

PClip MakeSourceClip(const SourceClipSpec& clipSpec) { return PClip(new SourceClip(clipSpec)); }

}  // namespace minihost
