// Which source frames an output frame blends, and by how much.
//
// Output frame n stands for the stretch of source time around x = C(n), C
// the picture's curve (velocitor/picture_curve.h): d = C(n + 1/2) -
// C(n - 1/2) source frames, a window of width w = min(32, max(1, d))
// centred on x. Source frame k stands for [k - 1/2, k + 1/2], the first
// frame for (-inf, 1/2] and the last for [N - 3/2, +inf), so time before the
// clip counts as its first frame and time after it as its last. Frame k's
// weight is its share of the window in 1/16384ths:
//     overlap_k = min(x + w/2, end_k) - max(x - w/2, start_k)   (0 if not positive)
//     q_k = round(overlap_k / w * 16384), halves away from zero,
// and 16384 - sum(q) goes to the largest q_k (the lowest k among equals), so
// the weights add up to 16384 exactly. Frames whose q_k is 0 are left out:
// at most ceil(w) + 1 <= 33 frames carry weight.
//
// With w = 1 that is the linear mix (1 - f, f) of the two frames around x,
// f = x - floor(x); at speed v a box v frames wide (2x gives 1/4, 1/2, 1/4).
// Where x is whole and the speed at most 1 one frame gets everything: the
// output is that frame unchanged.
#ifndef VELOCITOR_FRONTEND_BLEND_WEIGHTS_H
#define VELOCITOR_FRONTEND_BLEND_WEIGHTS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "velocitor/picture_curve.h"

namespace velocitor {

// The sum of the weights of one output frame.
inline constexpr std::int32_t kBlendWeightTotal = 16384;
// The widest window, in source frames.
inline constexpr double kMaxBlendWindow = 32.0;
// The most frames one output frame blends.
inline constexpr std::size_t kMaxBlendFrames = 33;

struct BlendWeight {
    std::int32_t frame;   // source frame, 0 .. N - 1
    std::int32_t weight;  // q, 1 .. 16384
};

// The weighted frames of one output frame, in ascending frame order.
struct BlendWeights {
    std::array<BlendWeight, kMaxBlendFrames> frames{};
    std::size_t count = 0;
    // Index into `frames` of the largest weight (the lowest frame among
    // equals): the frame whose properties the blend carries.
    std::size_t largest = 0;

    // One frame carries all the weight: the output is that frame itself.
    bool PassThrough() const { return count == 1; }
    const BlendWeight* begin() const { return frames.data(); }
    const BlendWeight* end() const { return frames.data() + count; }
};

// The weights of output frame n of a clip whose source has
// `sourceFrameCount` frames (at least 1), on `curve`.
BlendWeights BlendWeightsOf(const PictureCurve& curve, std::int64_t n, std::int32_t sourceFrameCount);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_BLEND_WEIGHTS_H
