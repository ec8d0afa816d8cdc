// Frame blending written out the plain way, for tests only: the weights of
// an output frame by going over every source frame of the clip and its
// interval, and the blended sample by its formula, one sample at a time.
// The layer's weights and vectorised blend must match these exactly.
#ifndef VELOCITOR_TESTS_REFERENCE_BLEND_H
#define VELOCITOR_TESTS_REFERENCE_BLEND_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "velocitor/picture_curve.h"

namespace velocitor::reference {

struct Weight {
    std::int32_t frame;
    std::int32_t q;
    bool operator==(const Weight& o) const { return frame == o.frame && q == o.q; }
};

// Every frame of the clip is looked at; the frames before the first and past
// the last are the first and the last by their open intervals.
inline std::vector<Weight> BlendWeights(const PictureCurve& curve, std::int64_t n, std::int32_t frames) {
    const double t = static_cast<double>(n);
    const double x = curve.PositionAt(t);
    const double d = curve.PositionAt(t + 0.5) - curve.PositionAt(t - 0.5);
    const double w = d < 1.0 ? 1.0 : (d > 32.0 ? 32.0 : d);
    const double lo = x - w * 0.5;
    const double hi = x + w * 0.5;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Weight> weights;
    std::int32_t total = 0;
    for (std::int32_t k = 0; k < frames; ++k) {
        const double start = k == 0 ? -inf : k - 0.5;
        const double end = k == frames - 1 ? inf : k + 0.5;
        const double overlap = std::min(hi, end) - std::max(lo, start);
        if (overlap <= 0.0) continue;
        const double share = overlap / w * 16384.0;
        // Halves away from zero, for positive shares.
        const auto q = static_cast<std::int32_t>(std::floor(share + 0.5));
        if (q == 0) continue;
        weights.push_back({k, q});
        total += q;
    }
    std::size_t largest = 0;
    for (std::size_t i = 1; i < weights.size(); ++i) {
        if (weights[i].q > weights[largest].q) largest = i;
    }
    if (!weights.empty()) weights[largest].q += 16384 - total;
    return weights;
}

// The frame whose properties a blend carries: the largest weight, the
// lowest frame among equals.
inline std::int32_t LargestWeightFrame(const std::vector<Weight>& weights) {
    Weight best = weights.front();
    for (const Weight& w : weights) {
        if (w.q > best.q) best = w;
    }
    return best.frame;
}

// One blended integer sample (8 to 16 bits).
inline std::uint32_t BlendInteger(const std::vector<std::uint32_t>& samples, const std::vector<std::int32_t>& q) {
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) sum += static_cast<std::uint64_t>(q[k]) * samples[k];
    return static_cast<std::uint32_t>((sum + 8192) >> 14);
}

// One blended float sample, each product and sum rounded to float. The
// volatile stores keep the compiler from fusing or reordering anything.
inline float BlendFloat(const std::vector<float>& samples, const std::vector<std::int32_t>& q) {
    volatile float acc = (static_cast<float>(q[0]) / 16384.0f) * samples[0];
    for (std::size_t k = 1; k < samples.size(); ++k) {
        volatile float product = (static_cast<float>(q[k]) / 16384.0f) * samples[k];
        acc = acc + product;
    }
    return acc;
}

}  // namespace velocitor::reference

#endif  // VELOCITOR_TESTS_REFERENCE_BLEND_H
