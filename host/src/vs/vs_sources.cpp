// Source nodes for tests and benchmarks: video frames that carry their
// number, audio samples that carry their position and channel.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "velocitor/minimal_vs_host.h"
#include "vs_objects.h"

namespace minivs {
namespace {

// The clip's info and the format of its frames are separate because a clip may declare no fixed
// format or size, while each frame needs a definite one.
struct VideoSource {
    VideoSourceOptions options;
    VSVideoInfo vi{};
    // The format and size of its frames: the clip's where it has one.
    VSVideoFormat frameFormat{};
    int frameWidth = 0;
    int frameHeight = 0;
};

// Without a pixel writer, each row of each plane repeats the frame number as four bytes, lowest
// first. Frame 258 is 0x102, so its rows read 2, 1, 0, 0, 2, 1, 0, 0 and so on. FrameNumberOf
// reads this back.
void FillPixels(const VSAPI* api, VSFrame* frame, int n, const PixelWriter& pixels) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
    const VSVideoFormat* format = api->getVideoFrameFormat(frame);
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        std::uint8_t* row = api->getWritePtr(frame, plane);
        const std::ptrdiff_t stride = api->getStride(frame, plane);
        // Counts the bytes of real pixels. The stride may be larger, and the padding between the
        // two is not written.
        const int rowBytes = api->getFrameWidth(frame, plane) * format->bytesPerSample;
        for (int y = 0; y < api->getFrameHeight(frame, plane); ++y, row += stride) {
            if (pixels) {
                pixels(n, plane, y, rowBytes, row);
            } else {
                for (int x = 0; x < rowBytes; ++x) row[x] = bytes[x % 4];
            }
        }
    }
}

const VSFrame* VS_CC VideoSourceGetFrame(int n, int activationReason, void* instanceData, void**,
                                         VSFrameContext* frameCtx, VSCore* core, const VSAPI* api) {
    // The source requests no frames from other nodes, so the initial activation is the one that
    // produces the frame.
    if (activationReason != arInitial) return nullptr;
    const auto* source = static_cast<const VideoSource*>(instanceData);
    if (n == source->options.failingFrame) {
        api->setFilterError("VideoSource: this frame cannot be read", frameCtx);
        return nullptr;
    }
    VSFrame* frame =
        api->newVideoFrame(&source->frameFormat, source->frameWidth, source->frameHeight, nullptr, core);
    FillPixels(api, frame, n, source->options.pixels);
    VSMap* properties = api->getFramePropertiesRW(frame);
    if (source->vi.fpsNum > 0) {
        // A frame's duration is the inverse of the rate, so the two numbers swap: 24000/1001
        // frames per second gives 1001/24000 of a second. Without a rate the properties are left
        // out.
        api->mapSetInt(properties, "_DurationNum", source->vi.fpsDen, maReplace);
        api->mapSetInt(properties, "_DurationDen", source->vi.fpsNum, maReplace);
    }
    // Gives the number even where a custom pixel writer has replaced the pattern that carries it.
    api->mapSetInt(properties, "SourceFrame", n, maReplace);
    return frame;
}

void VS_CC FreeVideoSource(void* instanceData, VSCore*, const VSAPI*) { delete static_cast<VideoSource*>(instanceData); }

// `kept` has one slot per frame when keepFrames is set and is empty otherwise. Frames may be
// requested in parallel, so keptLock has to be held to read or fill a slot.
struct AudioSource {
    AudioSourceOptions options;
    VSAudioInfo ai{};
    std::mutex keptLock;
    std::vector<detail::FrameRef> kept;
};

const VSFrame* MakeAudioFrame(const AudioSource& source, int n, VSCore* core, const VSAPI* api) {
    // Widened before multiplying, because the position of a late frame can exceed an int.
    const std::int64_t first = std::int64_t{n} * VS_AUDIO_FRAME_SAMPLES;
    // The last frame holds what is left. With 3072 samples to a frame and 5000 in the clip, frame
    // 1 starts at 3072 and has 1928.
    const int length =
        static_cast<int>(std::min<std::int64_t>(VS_AUDIO_FRAME_SAMPLES, source.ai.numSamples - first));
    VSFrame* frame = api->newAudioFrame(&source.ai.format, length, nullptr, core);
    for (int channel = 0; channel < source.ai.format.numChannels; ++channel) {
        std::uint8_t* out = api->getWritePtr(frame, channel);
        if (source.options.samples) {
            source.options.samples(channel, first, length, out);
        } else {
            DefaultSamples(source.ai.format, channel, first, length, out);
        }
    }
    return frame;
}

const VSFrame* VS_CC AudioSourceGetFrame(int n, int activationReason, void* instanceData, void**,
                                         VSFrameContext* frameCtx, VSCore* core, const VSAPI* api) {
    if (activationReason != arInitial) return nullptr;
    auto* source = static_cast<AudioSource*>(instanceData);
    if (n == source->options.failingFrame) {
        api->setFilterError("AudioSource: this frame cannot be read", frameCtx);
        return nullptr;
    }
    if (!source->options.keepFrames) return MakeAudioFrame(*source, n, core, api);
    // Held while the frame is made, so two requests for the same number get one and the same
    // frame. The price is that requests for other frames wait as well.
    const std::lock_guard<std::mutex> lock(source->keptLock);
    detail::FrameRef& kept = source->kept[static_cast<std::size_t>(n)];
    if (!kept) kept = detail::FrameRef::Adopt(MakeAudioFrame(*source, n, core, api));
    // The caller gets a reference of its own and the slot keeps its own, so the frame outlives the
    // caller's release.
    return api->addFrameRef(kept.get());
}

void VS_CC FreeAudioSource(void* instanceData, VSCore*, const VSAPI*) { delete static_cast<AudioSource*>(instanceData); }

// Writes the lowest byte first whatever the host's byte order, and drops the bits above `bytes`:
// 0x1234 in two bytes becomes 34 12.
void Store(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

VSNode* MakeVideoSource(VSCore* core, const VideoSourceOptions& options) {
    const VSAPI* api = Api();
    auto source = std::make_unique<VideoSource>();
    source->options = options;
    if (options.formatId != pfNone && !api->getVideoFormatByID(&source->vi.format, options.formatId, core))
        detail::Fatal("MakeVideoSource: unknown format id");
    // With pfNone the clip's own format stays zeroed, so it declares none, and the frames are made
    // as 8-bit gray.
    if (options.formatId == pfNone) {
        api->getVideoFormatByID(&source->frameFormat, pfGray8, core);
    } else {
        source->frameFormat = source->vi.format;
    }
    // A clip without dimensions still delivers frames of 16 by 4 pixels, wide enough for the four
    // bytes of the frame number.
    const bool sized = options.width != 0 || options.height != 0;
    source->frameWidth = sized ? options.width : 16;
    source->frameHeight = sized ? options.height : 4;
    source->vi.fpsNum = options.fpsNum;
    source->vi.fpsDen = options.fpsDen;
    source->vi.width = options.width;
    source->vi.height = options.height;
    source->vi.numFrames = options.numFrames;
    VSNode* node = api->createVideoFilter2("VideoSource", &source->vi, VideoSourceGetFrame, FreeVideoSource,
                                           fmParallel, nullptr, 0, source.get(), core);
    if (!node) detail::Fatal("MakeVideoSource: the core refused the source's video info");
    // From here the node owns the source and FreeVideoSource deletes it. Releasing it before the
    // node was known to exist would leak it on failure, and not releasing it would delete it
    // twice.
    source.release();
    return node;
}

// The reverse of the default pattern: 2, 1, 0, 0 gives 2 + 256 = 258. It needs at least four bytes
// in the first row, and means nothing for frames from a custom pixel writer that puts other bytes
// there.
int FrameNumberOf(const VSFrame* frame) {
    const VSAPI* api = Api();
    const std::uint8_t* bytes = api->getReadPtr(frame, 0);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int>(n);
}

VSNode* MakeAudioSource(VSCore* core, const AudioSourceOptions& options) {
    const VSAPI* api = Api();
    auto source = std::make_unique<AudioSource>();
    source->options = options;
    // Sets the lowest numChannels bits, one for each channel: 2 gives 3 and 6 gives 63. Shifting a
    // 64-bit value by 64 is undefined, so that case gets all ones directly.
    const std::uint64_t layout =
        options.numChannels >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << options.numChannels) - 1;
    if (!api->queryAudioFormat(&source->ai.format, options.sampleType, options.bitsPerSample, layout, core))
        detail::Fatal("MakeAudioSource: invalid audio format");
    source->ai.sampleRate = options.sampleRate;
    source->ai.numSamples = options.numSamples;
    VSNode* node = api->createAudioFilter2("AudioSource", &source->ai, AudioSourceGetFrame, FreeAudioSource,
                                           fmParallel, nullptr, 0, source.get(), core);
    if (!node) detail::Fatal("MakeAudioSource: the core refused the source's audio info");
    // The number of frames is known once the core has made the node. The slots are sized before
    // the node is handed out and not resized later, so AudioSourceGetFrame can hold a reference to
    // one.
    if (options.keepFrames) source->kept.resize(static_cast<std::size_t>(api->getAudioInfo(node)->numFrames));
    source.release();
    return node;
}

// Each sample depends on its position and channel alone, with the channel in the low bits, so a
// test can compute the expected value of any range without regard to frame borders.
void DefaultSamples(const VSAudioFormat& format, int channel, std::int64_t first, int count, std::uint8_t* out) {
    const auto c = static_cast<std::uint32_t>(channel);
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<std::uint64_t>(first + i);
        std::uint8_t* sample = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(format.bytesPerSample);
        if (format.sampleType == stFloat) {
            // Position and channel form an integer below 2^23, divided by 2^23 to land in [0, 1).
            // A float holds it exactly. Sample 2 of channel 1 is 129 / 8388608, and the values
            // repeat after 131072 samples.
            const float value =
                static_cast<float>(static_cast<double>((s & 0x1FFFF) * 64 + (c & 63)) / 8388608.0);
            std::memcpy(sample, &value, sizeof value);
        } else if (format.bytesPerSample == 2) {
            // Twelve bits of position and four of channel: sample 5 of channel 1 is 0x51. The
            // values repeat after 4096 samples.
            Store(sample, static_cast<std::uint32_t>((s & 0xFFF) << 4 | (c & 15)), 2);
        } else if (format.bitsPerSample <= 24) {
            // The 24-bit value sits in the upper bytes of a 4-byte sample and the lowest byte
            // stays zero: sample 5 of channel 1 is 0x501, stored as 0x50100.
            Store(sample, static_cast<std::uint32_t>(((s & 0xFFFF) << 8 | (c & 255)) << 8), 4);
        } else {
            Store(sample, static_cast<std::uint32_t>((s & 0xFFFFFF) << 8 | (c & 255)), 4);
        }
    }
}

}  // namespace minivs
