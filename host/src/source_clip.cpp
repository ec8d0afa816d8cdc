// Source clips for tests: frames and audio that say where they come from,
// for any position asked, inside the clip or not.
#include "host_objects.h"

#include <algorithm>

#include "source_audio.h"

namespace minihost {

namespace {

class SourceClip final : public IClip {
public:
    explicit SourceClip(const SourceClipOptions& clipOptions)
        : options_(clipOptions), vi_(SourceVideoInfo(clipOptions)), audio_(clipOptions.sample_type, clipOptions.nchannels) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment*) override {
        const int width = std::max(options_.width, 0);
        const int height = std::max(options_.height, 0);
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
    const SourceClipOptions options_;
    const VideoInfo vi_;
    detail::SourceAudio audio_;
};

}  // namespace

SourceClipOptions ClipOptions(int num_frames, unsigned fps_numerator, unsigned fps_denominator,
                        int audio_samples_per_second, int sample_type, int nchannels) {
    SourceClipOptions clipOptions;
    clipOptions.num_frames = num_frames;
    clipOptions.fps_numerator = fps_numerator;
    clipOptions.fps_denominator = fps_denominator;
    clipOptions.audio_samples_per_second = audio_samples_per_second;
    clipOptions.sample_type = sample_type;
    clipOptions.nchannels = audio_samples_per_second != 0 ? nchannels : 0;
    return clipOptions;
}

VideoInfo SourceVideoInfo(const SourceClipOptions& clipOptions) {
    VideoInfo vi{};
    vi.width = clipOptions.width;
    vi.height = clipOptions.height;
    vi.fps_numerator = clipOptions.fps_numerator;
    vi.fps_denominator = clipOptions.fps_denominator;
    vi.num_frames = clipOptions.num_frames;
    vi.pixel_type = clipOptions.pixel_type;
    vi.audio_samples_per_second = clipOptions.audio_samples_per_second;
    vi.sample_type = clipOptions.sample_type;
    vi.nchannels = clipOptions.nchannels;
    vi.image_type = 0;
    vi.num_audio_samples =
        clipOptions.num_audio_samples.value_or(vi.HasAudio() ? vi.AudioSamplesFromFrames(clipOptions.num_frames) : 0);
    return vi;
}

PClip MakeSourceClip(const SourceClipOptions& clipOptions) { return PClip(new SourceClip(clipOptions)); }

}  // namespace minihost
