#include "video_ramp.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "node_arguments.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/frame_annotation.h"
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
};

void SetProperties(VSFrame* frame, int sourceFrame, double multiplier, const std::string& section,
                   const VSAPI* vsapi) {
    VSMap* properties = vsapi->getFramePropertiesRW(frame);
    vsapi->mapSetInt(properties, velocitor::kSourceFrameProperty, sourceFrame, maReplace);
    vsapi->mapSetFloat(properties, velocitor::kMultiplierProperty, multiplier, maReplace);
    vsapi->mapSetData(properties, velocitor::kSectionProperty, section.data(), static_cast<int>(section.size()),
                      dtUtf8, maReplace);
}

const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void**, VSFrameContext* frameCtx,
                              VSCore* core, const VSAPI* vsapi) {
    const auto* filter = static_cast<const VideoRamp*>(instanceData);
    try {
        const std::int32_t frames = filter->ramp.core.inputFrameCount;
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
        auto filter = std::make_unique<VideoRamp>(VideoRamp{source, ramp});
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
