/*
 * Works out which source frames make up output frame n, and with what integer weights. The curve
 * gives the position at n and the distance covered from n - 0.5 to n + 0.5; a window of that
 * width, kept within limits, is centred on the position. Its overlap with each frame's unit-wide
 * interval becomes that frame's weight, and the weights are corrected to total kBlendWeightTotal.
 */
#include "velocitor/frontend/blend_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velocitor {
namespace {

// The frame whose interval holds position p, kept inside the clip; the
// first frame for a NaN.
std::int32_t FrameAt(double p, std::int32_t lastFrame) {
    const double k = std::floor(p + 0.5);
    // The negated test also catches NaN. Both limits are checked before the cast, which is
    // undefined for values out of range.
    if (!(k > 0.0)) return 0;
    if (k >= static_cast<double>(lastFrame)) return lastFrame;
    return static_cast<std::int32_t>(k);
}

}  // namespace

BlendWeights BlendWeightsOf(const PictureCurve& curve, std::int64_t n, std::int32_t sourceFrameCount) {
    const std::int32_t lastFrame = std::max<std::int32_t>(sourceFrameCount, 1) - 1;
    const double t = static_cast<double>(n);
    const double x = curve.PositionAt(t);
    const double d = curve.PositionAt(t + 0.5) - curve.PositionAt(t - 0.5);
    const double w = std::min(kMaxBlendWindow, std::max(1.0, d));
    const double half = w * 0.5;
    const double lo = x - half;
    const double hi = x + half;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();

    BlendWeights weights;
    std::int32_t sum = 0;
    const std::int32_t first = FrameAt(lo, lastFrame);
    const std::int32_t last = FrameAt(hi, lastFrame);
    for (std::int32_t k = first; k <= last && weights.count < kMaxBlendFrames; ++k) {
        // The end frames reach to infinity, so any part of the window outside the clip counts
        // towards them.
        const double start = k == 0 ? -kInfinity : static_cast<double>(k) - 0.5;
        const double end = k == lastFrame ? kInfinity : static_cast<double>(k) + 0.5;
        const double overlap = std::min(hi, end) - std::max(lo, start);
        if (!(overlap > 0.0)) continue;
        // At position 10.25 with w = 1, frame 10 overlaps by 0.75 and gets 12288, frame 11 by 0.25
        // and gets 4096.
        const auto q = static_cast<std::int32_t>(std::round(overlap / w * static_cast<double>(kBlendWeightTotal)));
        if (q == 0) continue;
        if (q > weights.frames[weights.largest].weight) weights.largest = weights.count;
        weights.frames[weights.count++] = {k, q};
        sum += q;
    }
    if (weights.count == 0) {
        // Only a window that is not a number overlaps nothing.
        weights.frames[0] = {FrameAt(x, lastFrame), kBlendWeightTotal};
        weights.count = 1;
        return weights;
    }
    // Three equal thirds round to 5461 each, 16383 in all; the missing 1 goes to the largest.
    weights.frames[weights.largest].weight += kBlendWeightTotal - sum;
    // Taking back a sum above 16384 can leave another frame the largest.
    weights.largest = 0;
    for (std::size_t i = 1; i < weights.count; ++i) {
        if (weights.frames[i].weight > weights.frames[weights.largest].weight) weights.largest = i;
    }
    return weights;
}

}  // namespace velocitor
