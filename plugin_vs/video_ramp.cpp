/*
 * Builds the retimed video node for both calls and serves its frames. CreateVideoRamp and
 * CreateVideoRamps differ in how they read and resolve their arguments; CreateFilter does the rest
 * and stores the result in a VideoRamp, which the core hands back to GetFrame. A frame normally
 * takes two activations: the first requests source frames, the second fetches them and returns a
 * new frame with the ramp's properties set. Nothing is stored between the two, so both work out
 * the source frame numbers afresh from n.
 */
#include "video_ramp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "filter_calls.h"
#include "node_arguments.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/retiming.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/frame_blend.h"
#include "velocitor/frontend/node_clip.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/source_frames.h"
#include "velocitor/frontend/vapoursynth_functions.h"

namespace velocitor_vs {
namespace {

using velocitor::vapoursynth::Function;
using List = NodeArguments::List;

// Read-only once made: the core calls the filter from several threads.
struct VideoRamp {
    // An owned reference, released by FreeFilter and not by this struct's destruction.
    VSNode* source;
    velocitor::Retiming retiming;
    // How the clip's samples are stored; read only with blend_frames.
    velocitor::SampleType sampleType;
};

// The source frames of one output frame, freed on every way out.
class HeldFrames {
public:
    explicit HeldFrames(const VSAPI* vsapi) : vsapi_(vsapi) {}
    // A copy would free the same frames a second time.
    HeldFrames(const HeldFrames&) = delete;
    HeldFrames& operator=(const HeldFrames&) = delete;
    ~HeldFrames() {
        for (std::size_t k = 0; k < count; ++k) vsapi_->freeFrame(frames[k]);
    }
    // Takes over the caller's reference. There is no bounds check, so at most kMaxBlendFrames
    // frames may be added.
    void Add(const VSFrame* frame) { frames[count++] = frame; }

    // Frame k belongs to weight k: BlendedFrame adds them in the order of the weights, and Blend
    // pairs them by index.
    std::array<const VSFrame*, velocitor::kMaxBlendFrames> frames{};
    std::size_t count = 0;

private:
    const VSAPI* vsapi_;
};

// The blend of the weighted frames, in a new frame carrying the properties
// of the frame of the largest weight.
VSFrame* Blend(const HeldFrames& sources, const velocitor::BlendWeights& weights, velocitor::SampleType type,
               VSCore* core, const VSAPI* vsapi) {
    // The first frame can stand for all in format and size, because CreateFilter refuses blending
    // for clips where these vary.
    const VSFrame* first = sources.frames[0];
    const VSVideoFormat* format = vsapi->getVideoFrameFormat(first);
    VSFrame* out = vsapi->newVideoFrame(format, vsapi->getFrameWidth(first, 0), vsapi->getFrameHeight(first, 0),
                                        sources.frames[weights.largest], core);
    std::array<std::int32_t, velocitor::kMaxBlendFrames> q{};
    for (std::size_t k = 0; k < weights.count; ++k) q[k] = weights.frames[k].weight;
    std::array<velocitor::PlaneDescription, velocitor::kMaxBlendFrames> planes;
    for (int p = 0; p < format->numPlanes; ++p) {
        // In bytes, not samples: a plane 1920 samples wide at 2 bytes each gives 3840. It is
        // worked out per plane, since chroma planes may be smaller.
        const int rowSize = vsapi->getFrameWidth(out, p) * format->bytesPerSample;
        const int height = vsapi->getFrameHeight(out, p);
        for (std::size_t k = 0; k < weights.count; ++k)
            planes[k] = {vsapi->getReadPtr(sources.frames[k], p), vsapi->getStride(sources.frames[k], p), rowSize,
                         height, type};
        velocitor::BlendPlanes({vsapi->getWritePtr(out, p), vsapi->getStride(out, p), rowSize, height, type},
                               planes.data(), q.data(), weights.count);
    }
    return out;
}

void SetProperties(VSFrame* frame, const velocitor::FramePlace& place, const VSAPI* vsapi) {
    VSMap* properties = vsapi->getFramePropertiesRW(frame);
    // The frame starts with properties copied from a source frame, so maReplace is needed:
    // appending would leave an older value in front when ramps are stacked. The number written is
    // the ramp's own, before any clamping to the clip.
    vsapi->mapSetInt(properties, velocitor::kSourceFrameProperty, place.sourceFrame, maReplace);
    vsapi->mapSetFloat(properties, velocitor::kMultiplierProperty, place.multiplier, maReplace);
    vsapi->mapSetData(properties, velocitor::kSectionProperty, place.section.data(),
                      static_cast<int>(place.section.size()), dtUtf8, maReplace);
    if (place.ramp) vsapi->mapSetInt(properties, velocitor::kRampProperty, *place.ramp, maReplace);
}

// Output frame n with blend_frames: the weighted source frames are asked
// for, and only they; one frame with all the weight is passed on as it is.
const VSFrame* BlendedFrame(const VideoRamp& filter, int n, int activationReason, VSFrameContext* frameCtx,
                            VSCore* core, const VSAPI* vsapi) {
    // Depends on n and the fixed retiming alone, so the second activation fetches the very frames
    // the first one requested.
    const velocitor::BlendWeights weights =
        velocitor::BlendWeightsOf(filter.retiming.Curve(), n, filter.retiming.SourceFrameCount());
    if (activationReason == arInitial) {
        for (const velocitor::BlendWeight& w : weights) vsapi->requestFrameFilter(w.frame, filter.source, frameCtx);
        return nullptr;
    }
    // Other activations, such as one after a source error, have nothing to fetch.
    if (activationReason != arAllFramesReady) return nullptr;
    HeldFrames sources(vsapi);
    for (const velocitor::BlendWeight& w : weights) {
        const VSFrame* frame = vsapi->getFrameFilter(w.frame, filter.source, frameCtx);
        // Returning here still frees the frames fetched so far, through the destructor of
        // HeldFrames.
        if (!frame) {
            vsapi->setFilterError(velocitor::RefusalMessage("the source clip gave no frame").c_str(), frameCtx);
            return nullptr;
        }
        sources.Add(frame);
    }
    // The pixels stay the source's where one frame has all the weight; the
    // copy has properties of its own.
    VSFrame* frame = weights.PassThrough() ? vsapi->copyFrame(sources.frames[0], core)
                                           : Blend(sources, weights, filter.sampleType, core, vsapi);
    // Has to follow the copy or blend, whose inherited properties it overwrites.
    SetProperties(frame, filter.retiming.PlaceOf(n), vsapi);
    vsapi->mapSetInt(vsapi->getFramePropertiesRW(frame), velocitor::kBlendFramesProperty,
                     static_cast<int64_t>(weights.count), maReplace);
    return frame;
}

const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void**, VSFrameContext* frameCtx,
                              VSCore* core, const VSAPI* vsapi) {
    const auto* filter = static_cast<const VideoRamp*>(instanceData);
    return ServeRequest(frameCtx, vsapi, [&]() -> const VSFrame* {
        const std::int32_t frames = filter->retiming.SourceFrameCount();
        // Blending has its own request and fetch steps, so it branches off before the single-frame
        // path.
        if (filter->retiming.BlendFrames()) return BlendedFrame(*filter, n, activationReason, frameCtx, core, vsapi);
        const velocitor::FramePlace place = filter->retiming.PlaceOf(n);
        if (activationReason == arInitial) {
            // The ramp's position may lie outside the clip. The request and the fetch below must
            // clamp it alike, since a frame can be fetched only if it was requested.
            vsapi->requestFrameFilter(velocitor::ClampedSourceFrame(place.sourceFrame, frames), filter->source,
                                      frameCtx);
            return nullptr;
        }
        if (activationReason != arAllFramesReady) return nullptr;
        const VSFrame* source =
            vsapi->getFrameFilter(velocitor::ClampedSourceFrame(place.sourceFrame, frames), filter->source, frameCtx);
        if (!source) {
            vsapi->setFilterError(velocitor::RefusalMessage("the source clip gave no frame").c_str(), frameCtx);
            return nullptr;
        }
        // The pixels stay the source's; the copy has properties of its own.
        VSFrame* frame = vsapi->copyFrame(source, core);
        // The copy keeps its own hold on the pixel data, so the source reference can go at once.
        vsapi->freeFrame(source);
        SetProperties(frame, place, vsapi);
        return frame;
    });
}

// The retimed node of the call `resolve` turns into a retiming, or the
// call's refusal.
template <typename Resolve>
void CreateFilter(const VSMap* in, VSMap* out, VSCore* core, const VSAPI* vsapi, const char* name, Resolve resolve) {
    int error = peSuccess;
    // This gives a new reference. It passes to the filter on success, and CreateNode releases it
    // if anything in the callback throws.
    VSNode* source = vsapi->mapGetNode(in, velocitor::vapoursynth::kClipArgument, 0, &error);
    CreateNode(out, source, vsapi, [&] {
        const VSVideoInfo vi = *vsapi->getVideoInfo(source);
        const velocitor::Retiming retiming =
            resolve(velocitor::PropertiesOfNodes({vi.numFrames, vi.fpsNum, vi.fpsDen, 0}));
        // A placeholder without blend_frames, where no format check applies because the pixels are
        // never touched.
        velocitor::SampleType sampleType = velocitor::SampleType::Integer8;
        if (retiming.BlendFrames()) {
            const VSVideoFormat& format = vi.format;
            // A clip of varying format or size shows an undefined colour family or zero dimensions
            // here.
            if (format.colorFamily == cfUndefined || vi.width == 0 || vi.height == 0)
                throw std::invalid_argument("blend_frames needs a clip of one format and size throughout");
            if (format.sampleType == stFloat && format.bytesPerSample != 4)
                throw std::invalid_argument("blend_frames cannot blend half-precision float samples");
            if (format.sampleType == stInteger && format.bytesPerSample > 2)
                throw std::invalid_argument("blend_frames blends integer samples of up to 16 bits (the clip has " +
                                            std::to_string(format.bitsPerSample) + ")");
            // The checks above leave three cases: 4-byte float, and integers of 1 or 2 bytes. The
            // storage size decides, so a 10-bit clip, held in 2 bytes, counts as Integer16.
            sampleType = format.sampleType == stFloat      ? velocitor::SampleType::Float32
                         : format.bytesPerSample == 1      ? velocitor::SampleType::Integer8
                                                           : velocitor::SampleType::Integer16;
        }
        // Frees the instance if a later step throws. It leaves the source alone, which CreateNode
        // then frees exactly once.
        auto filter = std::make_unique<VideoRamp>(VideoRamp{source, retiming, sampleType});
        VSVideoInfo retimed = vi;
        // Only the length changes; format, size and frame rate stay the clip's.
        retimed.numFrames = retiming.OutputFrameCount();
        // rpGeneral, because output frame n may need source frames other than n, and several
        // output frames may need the same one.
        const VSFilterDependency dependency{source, rpGeneral};
        // fmParallel lets GetFrame run for several frames at once, so the instance must not be
        // changed after this.
        VSNode* node = vsapi->createVideoFilter2(name, &retimed, GetFrame, FreeFilter<VideoRamp>, fmParallel,
                                                 &dependency, 1, filter.get(), core);
        if (!node) throw std::runtime_error("the core refused the retimed clip");
        // The node now owns the instance, and FreeFilter will delete it. Releasing before the null
        // check would leak it on failure.
        filter.release();
        return node;
    });
}

}  // namespace

void VS_CC CreateVideoRamp(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    CreateFilter(in, out, core, vsapi, velocitor::vapoursynth::kVideoFunction,
                 [&](const velocitor::ClipProperties& clip) {
                     // The arguments are read inside the callback, so a refusal thrown while
                     // reading or resolving them is caught by CreateNode and becomes the call's
                     // error.
                     return velocitor::Retiming(velocitor::ResolveArguments(
                         clip, velocitor::ReadScriptArguments(NodeArguments(in, vsapi, Function::Video))));
                 });
}

void VS_CC CreateVideoRamps(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    CreateFilter(in, out, core, vsapi, velocitor::vapoursynth::kRampsVideoFunction,
                 [&](const velocitor::ClipProperties& clip) {
                     // List::Ramps must go with ReadChainArguments, because the same index names a
                     // different place in the other list.
                     return velocitor::Retiming(velocitor::ResolveChainArguments(
                         clip, velocitor::ReadChainArguments(NodeArguments(in, vsapi, Function::Video, List::Ramps))));
                 });
}

}  // namespace velocitor_vs
