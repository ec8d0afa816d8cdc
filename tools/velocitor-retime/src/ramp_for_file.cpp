/*
 * Resolves a call against a clip's description and works out from the resulting ramp which source
 * frames the output needs. The two window functions walk the output frames in order, as the
 * writing loop does, and track the furthest source frame reached. The window size they return is
 * what lets a decoder that only moves forward serve steps back.
 */
#include "ramp_for_file.h"

#include "velocitor/frontend/blend_weights.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

#include "failure.h"
#include "velocitor/frontend/parameters.h"

namespace velocitor::retime_tool {

plan::ClipDescription DescribeClip(const VideoTiming& timing, int audioRate) {
    plan::ClipDescription clip;
    clip.frameCount = timing.frameCount;
    clip.fpsNumerator = static_cast<std::uint32_t>(timing.frameRate.num);
    clip.fpsDenominator = static_cast<std::uint32_t>(timing.frameRate.den);
    clip.audioRate = audioRate;
    return clip;
}

ResolvedRamp ResolveForClip(const plan::ClipDescription& clip, const ScriptArguments& arguments) {
    // Only std::invalid_argument counts as a refusal of the call; other exceptions pass through to
    // the caller unchanged.
    try {
        return ResolveArguments(plan::ToClipProperties(clip), arguments);
    } catch (const std::invalid_argument& refused) {
        Refuse(RefusalMessage(refused.what()));
    }
}

Retiming ResolveCallForClip(const plan::ClipDescription& clip, const ScriptArguments& arguments,
                            const std::optional<ChainArguments>& chain) {
    if (!chain) return Retiming(ResolveForClip(clip, arguments));
    try {
        return Retiming(ResolveChainArguments(plan::ToClipProperties(clip), *chain));
    } catch (const std::invalid_argument& refused) {
        Refuse(RefusalMessage(refused.what()));
    }
}

std::int64_t AudioSamplesFromFrames(std::int64_t frames, int audioRate, AVRational frameRate) {
    // At 48000 Hz and 30000/1001 fps one frame ends at 1601.6 samples, cut to 1601, while five end
    // at exactly 8008. Callers must therefore convert running frame totals: adding up single
    // frames would give 8005.
    return av_rescale_rnd(frames, static_cast<std::int64_t>(audioRate) * frameRate.den, frameRate.num, AV_ROUND_DOWN);
}

std::int32_t ShownSourceFrame(const Retiming& retiming, std::int32_t n) {
    return std::clamp(retiming.PlaceOf(n).sourceFrame, 0, retiming.SourceFrameCount() - 1);
}

std::size_t FramesToKeep(const Retiming& retiming) {
    // The lowest value makes the first frame count as no step back, so the subtraction below never
    // sees it.
    std::int32_t furthest = std::numeric_limits<std::int32_t>::min();
    std::size_t keep = 1;
    for (std::int32_t n = 0; n < retiming.OutputFrameCount(); ++n) {
        const std::int32_t frame = ShownSourceFrame(retiming, n);
        if (frame < furthest) {
            // Both ends count: stepping from frame 10 back to 7 needs 7, 8, 9 and 10, so 4 frames.
            const std::size_t back = static_cast<std::size_t>(furthest - frame) + 1;
            if (back > kMostKeptFrames)
                Refuse("the ramp steps back " + std::to_string(furthest - frame) + " source frames at output frame " +
                       std::to_string(n) + " (to source frame " + std::to_string(frame) +
                       "); velocitor-retime keeps at most " + std::to_string(kMostKeptFrames) +
                       " decoded frames");
            keep = std::max(keep, back);
        }
        furthest = std::max(furthest, frame);
    }
    return keep;
}

std::size_t BlendFramesToKeep(const Retiming& retiming) {
    std::int32_t furthest = std::numeric_limits<std::int32_t>::min();
    std::size_t keep = 1;
    for (std::int32_t n = 0; n < retiming.OutputFrameCount(); ++n) {
        const BlendWeights weights = BlendWeightsOf(retiming.Curve(), n, retiming.SourceFrameCount());
        // Raised before the span is taken, unlike in FramesToKeep, because the blend's own last
        // frame must be held together with its first. Relies on the blend listing its frames in
        // ascending order.
        furthest = std::max(furthest, weights.frames[weights.count - 1].frame);
        const std::int32_t first = weights.frames[0].frame;
        // A blend of frames 9 to 11 after frame 12 was reached spans 4 frames, not 3.
        const std::size_t span = static_cast<std::size_t>(furthest - first) + 1;
        if (span > kMostKeptFrames)
            Refuse("blending output frame " + std::to_string(n) + " needs source frame " + std::to_string(first) +
                   " after source frame " + std::to_string(furthest) + "; velocitor-retime keeps at most " +
                   std::to_string(kMostKeptFrames) + " decoded frames");
        keep = std::max(keep, span);
    }
    return keep;
}

}  // namespace velocitor::retime_tool
