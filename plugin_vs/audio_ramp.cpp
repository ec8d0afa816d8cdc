/*
 * Builds the retimed audio node and serves its frames. The two entry points differ in how they
 * turn the call's arguments into a retiming; both go through CreateFilter, which stores it with
 * the source node and format in an AudioRamp. The core then calls GetFrame in two steps: the first
 * works out which source samples an output frame needs and requests the frames holding them, the
 * second collects those frames and writes the new frame from them. Both steps must agree on window
 * and smoothing, or a sample is read that was not requested.
 */
#include "audio_ramp.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fetched_audio.h"
#include "filter_calls.h"
#include "node_arguments.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/retiming.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/node_clip.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/smooth_audio.h"
#include "velocitor/frontend/vapoursynth_functions.h"

namespace velocitor_vs {
namespace {

using velocitor::vapoursynth::Function;
using List = NodeArguments::List;

constexpr std::int64_t kFrameSamples = VS_AUDIO_FRAME_SAMPLES;

// Read-only once made: the core calls the filter from several threads.
struct AudioRamp {
    VSNode* source;
    velocitor::Retiming retiming;
    VSAudioFormat format;
    std::int64_t sourceSamples;
    // Zero when the struct is first built; CreateFilter sets it before the node exists, since
    // WindowOf measures the last frame by it.
    std::int64_t outputSamples;

    // smooth_audio's reading of the samples: 24-bit ones as three bytes, as
    // the AviSynth+ host stores them, so that the sums are the same.
    velocitor::SmoothAudioSource Smooth() const {
        velocitor::SampleFormat sampleFormat = velocitor::SampleFormat::Float32;
        // Storage size alone cannot tell 24-bit from 32-bit integers, as both take four bytes, so
        // the bit depth decides between them.
        if (format.sampleType == stInteger) {
            sampleFormat = format.bytesPerSample == 2 ? velocitor::SampleFormat::Int16
                           : format.bitsPerSample <= 24 ? velocitor::SampleFormat::Int24
                                                        : velocitor::SampleFormat::Int32;
        }
        return {sampleFormat, format.numChannels, sourceSamples};
    }
};

// Where a channel sample of `smooth` sits in VapourSynth's storage of it:
// a 24-bit sample fills the upper three of four bytes.
std::size_t StorageOffset(const velocitor::SmoothAudioSource& smooth) {
    // On a little-endian machine the value 0x123456 is stored as 00 56 34 12, so reading from byte
    // 1 gives the three bytes 56 34 12.
    return smooth.format == velocitor::SampleFormat::Int24 ? 1 : 0;
}

// Output audio frame n: its first sample and its length.
struct Window {
    std::int64_t start;
    int length;
};

Window WindowOf(const AudioRamp& filter, int n) {
    // Counted in 64 bits: frame 700000 starts at sample 2,150,400,000, past the range of a 32-bit
    // int.
    const std::int64_t start = std::int64_t{n} * kFrameSamples;
    // With 10000 output samples, frame 3 starts at 9216 and holds 784 samples, while the frames
    // before it hold 3072. n must lie within the output, or the length would not be positive.
    return {start, static_cast<int>(std::min(kFrameSamples, filter.outputSamples - start))};
}

// smooth_audio: all channels at once, interleaved as the layer reads and
// writes them, from and to the planes.
void Smoothed(const AudioRamp& filter, Window window, const FetchedAudio& fetched, VSFrame* frame,
              const VSAPI* vsapi) {
    const velocitor::SmoothAudioSource smooth = filter.Smooth();
    const auto channels = static_cast<std::size_t>(smooth.channels);
    // The layer's sample width and the plane's can differ: 3 and 4 bytes for 24-bit sound. Offsets
    // into interleaved buffers use `width`, offsets into planes use `stored`.
    const auto width = static_cast<std::size_t>(velocitor::BytesPerChannelSample(smooth.format));
    const auto stored = static_cast<std::size_t>(filter.format.bytesPerSample);
    const std::size_t offset = StorageOffset(smooth);
    std::vector<unsigned char> out(static_cast<std::size_t>(window.length) * channels * width);
    std::vector<unsigned char> plane;
    velocitor::SmoothAudio(filter.retiming.SyncedAudio(), smooth, out.data(), window.start, window.length,
                           [&](void* buffer, std::int64_t start, std::int64_t count) {
                               auto* interleaved = static_cast<unsigned char*>(buffer);
                               plane.resize(static_cast<std::size_t>(count) * stored);
                               for (std::size_t c = 0; c < channels; ++c) {
                                   fetched.Read(static_cast<int>(c), plane.data(), start, count);
                                   // In 24-bit stereo, sample 2 of channel 1 comes from plane byte
                                   // 2 * 4 + 1 = 9 and goes to interleaved byte (2 * 2 + 1) * 3 =
                                   // 15.
                                   for (std::int64_t i = 0; i < count; ++i)
                                       std::memcpy(interleaved + (static_cast<std::size_t>(i) * channels + c) * width,
                                                   plane.data() + static_cast<std::size_t>(i) * stored + offset, width);
                               }
                           });
    for (std::size_t c = 0; c < channels; ++c) {
        std::uint8_t* target = vsapi->getWritePtr(frame, static_cast<int>(c));
        for (int i = 0; i < window.length; ++i) {
            std::uint8_t* sample = target + static_cast<std::size_t>(i) * stored;
            // The layer delivers no lowest byte for 24-bit sound, so it is cleared here; otherwise
            // it would keep whatever the new frame's memory held.
            if (offset) sample[0] = 0;
            std::memcpy(sample + offset, out.data() + (static_cast<std::size_t>(i) * channels + c) * width, width);
        }
    }
}

// Every channel copied at once with the layer's batched routine for planes,
// reading the fetched source frames; or the band-limited sound of smooth_audio.
VSFrame* Retimed(const AudioRamp& filter, Window window, const FetchedAudio& fetched, VSCore* core,
                 const VSAPI* vsapi) {
    VSFrame* frame = vsapi->newAudioFrame(&filter.format, window.length, nullptr, core);
    // The frame belongs to this function until it is returned. Reading can throw, for example when
    // a sample's source frame was not fetched, and the frame would then leak.
    try {
        if (filter.retiming.SmoothAudio()) {
            Smoothed(filter, window, fetched, frame, vsapi);
            return frame;
        }
        std::vector<void*> planes(static_cast<std::size_t>(filter.format.numChannels));
        for (int channel = 0; channel < filter.format.numChannels; ++channel)
            planes[static_cast<std::size_t>(channel)] = vsapi->getWritePtr(frame, channel);
        velocitor::RemapAudioPlanes(filter.retiming, filter.format.bytesPerSample, filter.format.numChannels,
                                    planes.data(), window.start, window.length,
                                    [&](void* const* buffers, std::int64_t start, std::int64_t count) {
                                        fetched.ReadPlanes(buffers, start, count);
                                    });
    } catch (...) {
        vsapi->freeFrame(frame);
        throw;
    }
    return frame;
}

// The list of requested frame numbers travels between the two activations through *frameData. It
// is taken back into a unique_ptr at once and the slot cleared, so it is freed on every path, an
// error activation or an exception included.
const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void** frameData,
                              VSFrameContext* frameCtx, VSCore* core, const VSAPI* vsapi) {
    const auto* filter = static_cast<const AudioRamp*>(instanceData);
    // The source frames asked for in the initial activation, kept until
    // they are ready.
    std::unique_ptr<std::vector<int>> requested(static_cast<std::vector<int>*>(*frameData));
    *frameData = nullptr;
    return ServeRequest(frameCtx, vsapi, [&]() -> const VSFrame* {
        const Window window = WindowOf(*filter, n);
        if (activationReason == arInitial) {
            // Each mode has its own span calculation, which must cover what the matching branch of
            // Retimed reads; FetchedAudio throws on a sample whose frame is absent.
            const std::vector<velocitor::SourceSpan> spans =
                filter->retiming.SmoothAudio()
                    ? velocitor::SmoothAudioSpans(filter->retiming.SyncedAudio(), filter->Smooth(), window.start,
                                                  window.length)
                    : velocitor::AudioSourceSpans(filter->retiming, filter->format.bytesPerSample, window.start,
                                                  window.length);
            auto frames = std::make_unique<std::vector<int>>(FramesCovering(spans, filter->sourceSamples));
            // Nothing but silence: nothing to wait for.
            if (frames->empty()) {
                // A reader without frames is enough here: it writes zeros for positions outside
                // the source and looks up no frame for them.
                const FetchedAudio none(vsapi, filter->sourceSamples, filter->format.bytesPerSample,
                                        filter->format.numChannels);
                return Retimed(*filter, window, none, core, vsapi);
            }
            for (const int frame : *frames) vsapi->requestFrameFilter(frame, filter->source, frameCtx);
            *frameData = frames.release();
            // Returning null after requesting tells the core to call again once the requested
            // frames are ready.
            return nullptr;
        }
        if (activationReason != arAllFramesReady || !requested) return nullptr;
        FetchedAudio fetched(vsapi, filter->sourceSamples, filter->format.bytesPerSample,
                             filter->format.numChannels);
        // The list is ascending, which is the order Add needs for the later binary search. Each
        // reference obtained here passes to `fetched`, which releases it after the output frame is
        // written.
        for (const int frame : *requested) fetched.Add(frame, vsapi->getFrameFilter(frame, filter->source, frameCtx));
        return Retimed(*filter, window, fetched, core, vsapi);
    });
}

// The ramp is counted in the video node's frames; its frames are never
// asked for, so no reference to it is kept.
velocitor::NodeClip ClipOf(const VSMap* in, const VSAudioInfo& ai, const VSAPI* vsapi) {
    int error = peSuccess;
    VSNode* video = vsapi->mapGetNode(in, velocitor::vapoursynth::kVideoArgument, 0, &error);
    // Copied by value, because the pointer belongs to the node and must not be used after the node
    // is freed.
    const VSVideoInfo vi = *vsapi->getVideoInfo(video);
    vsapi->freeNode(video);
    return {vi.numFrames, vi.fpsNum, vi.fpsDen, ai.sampleRate};
}

// The retimed audio node of the call `resolve` turns into a retiming, or the
// call's refusal.
template <typename Resolve>
void CreateFilter(const VSMap* in, VSMap* out, VSCore* core, const VSAPI* vsapi, const char* name, Resolve resolve) {
    int error = peSuccess;
    VSNode* source = vsapi->mapGetNode(in, velocitor::vapoursynth::kClipArgument, 0, &error);
    CreateNode(out, source, vsapi, [&] {
        const VSAudioInfo ai = *vsapi->getAudioInfo(source);
        const velocitor::Retiming retiming = resolve(velocitor::PropertiesOfNodes(ClipOf(in, ai, vsapi)));
        // Checked before anything is created, so a length the node cannot have ends the call here.
        velocitor::RequireNodeAudioLength(retiming.AudioSampleCount());
        auto filter = std::make_unique<AudioRamp>(AudioRamp{source, retiming, ai.format, ai.numSamples, 0});
        filter->outputSamples = retiming.AudioSampleCount();
        // Format and sample rate stay those of the source; only the number of samples changes.
        VSAudioInfo retimed = ai;
        retimed.numSamples = retiming.AudioSampleCount();
        // rpGeneral promises the core no fixed pattern: a ramp may need several source frames for
        // one output frame, or the same source frame for several.
        const VSFilterDependency dependency{source, rpGeneral};
        // fmParallel lets GetFrame run for several frames at once, which holds only while it
        // treats the AudioRamp as const and keeps per-frame state in *frameData and locals.
        VSNode* node = vsapi->createAudioFilter2(name, &retimed, GetFrame, FreeFilter<AudioRamp>, fmParallel,
                                                 &dependency, 1, filter.get(), core);
        if (!node) throw std::runtime_error("the core refused the retimed audio");
        // The node now uses the filter through its raw pointer, so the unique_ptr must let go;
        // otherwise GetFrame would read freed memory. Until this point an exception still deletes
        // the filter.
        filter.release();
        return node;
    });
}

}  // namespace

void VS_CC CreateAudioRamp(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    // The arguments are read inside the callback because resolving them needs the clip properties,
    // which CreateFilter works out first.
    CreateFilter(in, out, core, vsapi, velocitor::vapoursynth::kAudioFunction,
                 [&](const velocitor::ClipProperties& clip) {
                     return velocitor::Retiming(velocitor::ResolveArguments(
                         clip, velocitor::ReadScriptArguments(NodeArguments(in, vsapi, Function::Audio))));
                 });
}

void VS_CC CreateAudioRamps(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    // The same path as a single ramp, but the arguments are read as a list of ramps and resolved
    // into one retiming for the whole chain.
    CreateFilter(in, out, core, vsapi, velocitor::vapoursynth::kRampsAudioFunction,
                 [&](const velocitor::ClipProperties& clip) {
                     return velocitor::Retiming(velocitor::ResolveChainArguments(
                         clip, velocitor::ReadChainArguments(NodeArguments(in, vsapi, Function::Audio, List::Ramps))));
                 });
}

}  // namespace velocitor_vs
