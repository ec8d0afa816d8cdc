#include "video_ramp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "node_arguments.h"
#include "velocitor/frontend/arguments.h"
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

// Read-only once made: the core calls the filter from several threads.
struct VideoRamp {
    VSNode* source;
    velocitor::ResolvedRamp ramp;
    // How the clip's samples are stored; read only with blend_frames.
    velocitor::SampleType sampleType;
};

// The source frames of one output frame, freed on every way out.
class HeldFrames {
public:
    explicit HeldFrames(const VSAPI* vsapi) : vsapi_(vsapi) {}
    HeldFrames(const HeldFrames&) = delete;
    HeldFrames& operator=(const HeldFrames&) = delete;
    ~HeldFrames() {
        for (std::size_t k = 0; k < count; ++k) vsapi_->freeFrame(frames[k]);
    }
    void Add(const VSFrame* frame) { frames[count++] = frame; }

    std::array<const VSFrame*, velocitor::kMaxBlendFrames> frames{};
    std::size_t count = 0;

private:
    const VSAPI* vsapi_;
};

// The blend of the weighted frames, in a new frame carrying the properties
// of the frame of the largest weight.
VSFrame* Blend(const HeldFrames& sources, const velocitor::BlendWeights& weights, velocitor::SampleType type,
               VSCore* core, const VSAPI* vsapi) {
    const VSFrame* first = sources.frames[0];
    const VSVideoFormat* format = vsapi->getVideoFrameFormat(first);
    VSFrame* out = vsapi->newVideoFrame(format, vsapi->getFrameWidth(first, 0), vsapi->getFrameHeight(first, 0),
                                        sources.frames[weights.largest], core);
    std::array<std::int32_t, velocitor::kMaxBlendFrames> q{};
    for (std::size_t k = 0; k < weights.count; ++k) q[k] = weights.frames[k].weight;
    std::array<velocitor::PlaneDescription, velocitor::kMaxBlendFrames> planes;
    for (int p = 0; p < format->numPlanes; ++p) {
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

void SetProperties(VSFrame* frame, int sourceFrame, double multiplier, const std::string& section,
                   const VSAPI* vsapi) {
    VSMap* properties = vsapi->getFramePropertiesRW(frame);
    vsapi->mapSetInt(properties, velocitor::kSourceFrameProperty, sourceFrame, maReplace);
    vsapi->mapSetFloat(properties, velocitor::kMultiplierProperty, multiplier, maReplace);
    vsapi->mapSetData(properties, velocitor::kSectionProperty, section.data(), static_cast<int>(section.size()),
                      dtUtf8, maReplace);
}

// Output frame n with blend_frames: the weighted source frames are asked
// for, and only they; one frame with all the weight is passed on as it is.
const VSFrame* BlendedFrame(const VideoRamp& filter, int n, int activationReason, VSFrameContext* frameCtx,
                            VSCore* core, const VSAPI* vsapi) {
    const velocitor::BlendWeights weights =
        velocitor::BlendWeightsOf(filter.ramp.pictureCurve, n, filter.ramp.sourceFrameCount);
    if (activationReason == arInitial) {
        for (const velocitor::BlendWeight& w : weights) vsapi->requestFrameFilter(w.frame, filter.source, frameCtx);
        return nullptr;
    }
    if (activationReason != arAllFramesReady) return nullptr;
    HeldFrames sources(vsapi);
    for (const velocitor::BlendWeight& w : weights) {
        const VSFrame* frame = vsapi->getFrameFilter(w.frame, filter.source, frameCtx);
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
    const auto [sourceFrame, multiplier, section] = filter.ramp.core.GetAdjustedFrameProperties(n);
    SetProperties(frame, sourceFrame, multiplier, section, vsapi);
    vsapi->mapSetInt(vsapi->getFramePropertiesRW(frame), velocitor::kBlendFramesProperty,
                     static_cast<int64_t>(weights.count), maReplace);
    return frame;
}

const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void**, VSFrameContext* frameCtx,
                              VSCore* core, const VSAPI* vsapi) {
    const auto* filter = static_cast<const VideoRamp*>(instanceData);
    try {
        const std::int32_t frames = filter->ramp.core.inputFrameCount;
        if (filter->ramp.blendFrames) return BlendedFrame(*filter, n, activationReason, frameCtx, core, vsapi);
        if (activationReason == arInitial) {
            const int sourceFrame = std::get<0>(filter->ramp.core.GetAdjustedFrameProperties(n));
            vsapi->requestFrameFilter(velocitor::ClampedSourceFrame(sourceFrame, frames), filter->source, frameCtx);
            return nullptr;
        }
        if (activationReason != arAllFramesReady) return nullptr;
        const auto [sourceFrame, multiplier, section] = filter->ramp.core.GetAdjustedFrameProperties(n);
        const VSFrame* source =
            vsapi->getFrameFilter(velocitor::ClampedSourceFrame(sourceFrame, frames), filter->source, frameCtx);
        if (!source) {
            vsapi->setFilterError(velocitor::RefusalMessage("the source clip gave no frame").c_str(), frameCtx);
            return nullptr;
        }
        // The pixels stay the source's; the copy has properties of its own.
        VSFrame* frame = vsapi->copyFrame(source, core);
        vsapi->freeFrame(source);
        SetProperties(frame, sourceFrame, multiplier, section, vsapi);
        return frame;
    } catch (const std::exception& error) {
        vsapi->setFilterError(velocitor::RefusalMessage(error.what()).c_str(), frameCtx);
    } catch (...) {
        vsapi->setFilterError(velocitor::RefusalMessage("the request failed").c_str(), frameCtx);
    }
    return nullptr;
}

void VS_CC Free(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* filter = static_cast<VideoRamp*>(instanceData);
    vsapi->freeNode(filter->source);
    delete filter;
}

}  // namespace

void VS_CC CreateVideoRamp(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    int error = peSuccess;
    VSNode* source = vsapi->mapGetNode(in, velocitor::vapoursynth::kClipArgument, 0, &error);
    try {
        const VSVideoInfo vi = *vsapi->getVideoInfo(source);
        const velocitor::ResolvedRamp ramp = velocitor::ResolveArguments(
            velocitor::PropertiesOfNodes({vi.numFrames, vi.fpsNum, vi.fpsDen, 0}),
            velocitor::ReadScriptArguments(NodeArguments(in, vsapi, Function::Video)));
        velocitor::SampleType sampleType = velocitor::SampleType::Integer8;
        if (ramp.blendFrames) {
            const VSVideoFormat& format = vi.format;
            if (format.colorFamily == cfUndefined || vi.width == 0 || vi.height == 0)
                throw std::invalid_argument("blend_frames needs a clip of one format and size throughout");
            if (format.sampleType == stFloat && format.bytesPerSample != 4)
                throw std::invalid_argument("blend_frames cannot blend half-precision float samples");
            if (format.sampleType == stInteger && format.bytesPerSample > 2)
                throw std::invalid_argument("blend_frames blends integer samples of up to 16 bits (the clip has " +
                                            std::to_string(format.bitsPerSample) + ")");
            sampleType = format.sampleType == stFloat      ? velocitor::SampleType::Float32
                         : format.bytesPerSample == 1      ? velocitor::SampleType::Integer8
                                                           : velocitor::SampleType::Integer16;
        }
        auto filter = std::make_unique<VideoRamp>(VideoRamp{source, ramp, sampleType});
        VSVideoInfo retimed = vi;
        retimed.numFrames = ramp.core.outputFrameCount;
        const VSFilterDependency dependency{source, rpGeneral};
        VSNode* node = vsapi->createVideoFilter2(velocitor::vapoursynth::kVideoFunction, &retimed, GetFrame, Free,
                                                 fmParallel, &dependency, 1, filter.get(), core);
        if (!node) throw std::runtime_error("the core refused the retimed clip");
        filter.release();
        vsapi->mapConsumeNode(out, velocitor::vapoursynth::kClipArgument, node, maAppend);
        return;
    } catch (const std::exception& refusal) {
        vsapi->mapSetError(out, velocitor::RefusalMessage(refusal.what()).c_str());
    } catch (...) {
        vsapi->mapSetError(out, velocitor::RefusalMessage("the call failed").c_str());
    }
    vsapi->freeNode(source);
}

}  // namespace velocitor_vs
