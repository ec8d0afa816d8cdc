// Source clips for tests: frames and audio that say where they come from,
// for any position asked, inside the clip or not.
#include "host_objects.h"

#include <algorithm>
#include <cstring>

#include "source_audio.h"

namespace minihost {

namespace {

// Serves synthetic video and audio computed from the request itself, so a test can tell from the
// content what it was given. The constructor derives one VideoInfo from the options, and the frame
// shape, the sample format of varied pixels and the reported properties come from it. GetFrame
// allocates a frame and fills it row by row, with the bytes of the frame number or with hashed
// values from FillVaried. It does not compare n with num_frames, so a position outside the clip
// gets its own content too. Audio requests go straight to the SourceAudio member.
class SourceClip final : public IClip {
public:
    explicit SourceClip(const SourceClipOptions& clipOptions)
        : options_(clipOptions), vi_(SourceVideoInfo(clipOptions)), audio_(clipOptions.sample_type, clipOptions.nchannels) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment*) override {
        // Negative dimensions become zero in this local copy only, so the frame has a usable shape
        // while GetVideoInfo still reports the values as configured.
        VideoInfo sized = vi_;
        sized.width = std::max(vi_.width, 0);
        sized.height = std::max(vi_.height, 0);
        HostFrame* frame = detail::NewFrame(detail::ShapeOf(sized), 64, n);
        PVideoFrame handle(frame);
        const bool varied = options_.pixels == SourcePixels::Varied;
        // Hashed pixels cannot be read back as a frame number, so the flag is set for the plain
        // pattern alone.
        frame->number_in_pixels = !varied;
        for (int p = 0; p < frame->shape.count; ++p) {
            const detail::PlaneLayout& plane = frame->shape.planes[p];
            for (int y = 0; y < plane.height; ++y) {
                uint8_t* row = frame->pixels->data() + plane.offset + static_cast<std::size_t>(y) * plane.pitch;
                if (varied) {
                    FillVaried(row, plane.row_size, n, p, y);
                } else {
                    // Unsigned, so shifting a negative n is well defined. The four bytes go out
                    // lowest first and start again on each row: n = 258 gives 2, 1, 0, 0, 2, 1 and
                    // so on, and n = -1 gives 255 throughout.
                    const uint32_t number = static_cast<uint32_t>(n);
                    for (int x = 0; x < plane.row_size; ++x) row[x] = static_cast<uint8_t>(number >> (8 * (x % 4)));
                }
            }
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
    // Each step is reversible, so different inputs give different results.
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    void FillVaried(uint8_t* row, int row_size, int n, int plane, int y) const {
        // An unknown pixel type has no component size to ask for, so its rows are filled as plain
        // bytes.
        const bool known = vi_.pixel_type != VideoInfo::CS_UNKNOWN;
        const int bytes = known ? vi_.HostComponentSize() : 1;
        const int bits = known ? vi_.HostBitsPerComponent() : 8;
        // Frame, plane and row sit in separate bits: n = 1, plane 2, row 3 gives
        // 0x0000000102000003 before mixing.
        const uint64_t seed = Mix(static_cast<uint64_t>(static_cast<uint32_t>(n)) << 32 ^
                                  static_cast<uint64_t>(plane) << 24 ^ static_cast<uint64_t>(y));
        for (int i = 0; i < row_size / bytes; ++i) {
            const uint64_t h = Mix(seed + static_cast<uint64_t>(i));
            uint8_t* at = row + static_cast<std::size_t>(i) * bytes;
            if (bytes == 4) {
                // The low 20 bits become a fraction in [0, 1), stretched to [-0.25, 1.25) so that
                // values beyond the nominal range occur too. 524288 gives 0.5 * 1.5 - 0.25 = 0.5.
                const float v = static_cast<float>(h & 0xFFFFF) / 1048576.0f * 1.5f - 0.25f;
                std::memcpy(at, &v, 4);
            } else if (bytes == 2) {
                // The mask keeps the sample within its depth: 10 bits allow 0 to 1023.
                const auto v = static_cast<uint16_t>(h & ((uint64_t{1} << bits) - 1));
                std::memcpy(at, &v, 2);
            } else {
                *at = static_cast<uint8_t>(h);
            }
        }
    }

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
    // A clip without a sample rate gets zero channels, whatever the caller passed.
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
    // Comes last because the helpers are called on vi itself. An explicit count wins, even when it
    // is zero.
    vi.num_audio_samples =
        clipOptions.num_audio_samples.value_or(vi.HasAudio() ? vi.AudioSamplesFromFrames(clipOptions.num_frames) : 0);
    return vi;
}

PClip MakeSourceClip(const SourceClipOptions& clipOptions) { return PClip(new SourceClip(clipOptions)); }

}  // namespace minihost
