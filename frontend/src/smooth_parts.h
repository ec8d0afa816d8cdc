// The resampler's inner work: the part of one output sample's sum that lies
// in one block of source positions, for every channel. The kernel's weights
// for the part's taps are computed once and then applied to each channel.
//
// Two builds of the same code: one for any x86-64 (or other) processor, one
// with AVX2 registers, chosen once per process. They give the same values
// to the bit: each weight and each lane performs the same operations in the
// same order (no fused multiply-add), only more lanes at a time. A weight
// does not depend on which taps it is asked with, and a part's products go
// to eight lanes counted from its first tap and are added in a fixed tree.
#ifndef VELOCITOR_SMOOTH_PARTS_H
#define VELOCITOR_SMOOTH_PARTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sinc_kernel.h"

namespace velocitor::detail {

template <typename Real>
struct SmoothPart {
    const typename SincKernel<Real>::Entry* table;
    double offset;      // the output's position less that of its first tap
    std::int64_t first; // the part's first tap, counted from the output's first tap
    std::int64_t taps;
    double tableScale;  // kSmoothKernelTableSteps / u
    Real scale;         // 1 / u
    const Real* planar; // the part's first tap of channel 0; channel c lies c * stride further
    std::size_t stride;
    std::size_t channels;
    Real* weights;      // room for `taps` values
    Real* sums;         // one per channel, the part added to each
};

namespace smooth_parts {

#if defined(__GNUC__)
#define VELOCITOR_SMOOTH_INLINE __attribute__((always_inline)) inline
#else
#define VELOCITOR_SMOOTH_INLINE inline
#endif

// weights[t] = k(|offset - (first + t)| / u) / u, from the table by linear
// interpolation.
template <typename Real>
VELOCITOR_SMOOTH_INLINE void Weights(const SmoothPart<Real>& p) {
    constexpr std::int32_t kLast = SincKernel<Real>::kLast;
    std::int64_t t = 0;
#if defined(__GNUC__)
    typedef double Doubles __attribute__((vector_size(4 * sizeof(double))));
    typedef std::int32_t Indices __attribute__((vector_size(4 * sizeof(std::int32_t))));
    typedef Real Reals __attribute__((vector_size(4 * sizeof(Real))));
    const Doubles lanes = {0.0, 1.0, 2.0, 3.0};
    const Indices last = {kLast, kLast, kLast, kLast};
    for (; t + 4 <= p.taps; t += 4) {
        const Doubles d = p.offset - (static_cast<double>(p.first + t) + lanes);
        const Doubles scaled = (d < 0.0 ? -d : d) * p.tableScale;
        Indices index = __builtin_convertvector(scaled, Indices);
        index = index > last ? last : index;
        const Reals fraction = __builtin_convertvector(scaled - __builtin_convertvector(index, Doubles), Reals);
        Reals value, step;
        for (int l = 0; l < 4; ++l) {
            const auto& e = p.table[index[l]];
            value[l] = e.value;
            step[l] = e.step;
        }
        const Reals w = (value + fraction * step) * p.scale;
        std::memcpy(p.weights + t, &w, sizeof w);
    }
#endif
    for (; t < p.taps; ++t) {
        const double d = p.offset - static_cast<double>(p.first + t);
        const double scaled = (d < 0.0 ? -d : d) * p.tableScale;
        std::int32_t index = static_cast<std::int32_t>(scaled);
        index = index > kLast ? kLast : index;
        const auto fraction = static_cast<Real>(scaled - static_cast<double>(index));
        const auto& e = p.table[index];
        p.weights[t] = (e.value + fraction * e.step) * p.scale;
    }
}

// sum of w[i] * x[i], on eight lanes counted from i = 0, added in a tree.
template <typename Real>
VELOCITOR_SMOOTH_INLINE Real Dot(const Real* w, const Real* x, std::int64_t n) {
    Real lanes[8] = {};
    std::int64_t i = 0;
#if defined(__GNUC__)
    typedef Real Lanes __attribute__((vector_size(8 * sizeof(Real))));
    Lanes sum = {};
    for (; i + 8 <= n; i += 8) {
        Lanes a, b;
        std::memcpy(&a, w + i, sizeof a);
        std::memcpy(&b, x + i, sizeof b);
        sum += a * b;
    }
    std::memcpy(lanes, &sum, sizeof lanes);
#else
    for (; i + 8 <= n; i += 8) {
        for (int l = 0; l < 8; ++l) lanes[l] += w[i + l] * x[i + l];
    }
#endif
    for (int l = 0; i < n; ++i, ++l) lanes[l] += w[i] * x[i];
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

template <typename Real>
VELOCITOR_SMOOTH_INLINE void Products(const SmoothPart<Real>& p) {
    for (std::size_t c = 0; c < p.channels; ++c) p.sums[c] += Dot(p.weights, p.planar + c * p.stride, p.taps);
}

#undef VELOCITOR_SMOOTH_INLINE

}  // namespace smooth_parts

// On the widest registers the processor has: the part's weights into
// p.weights, and the part (from the weights already there) added to p.sums.
void SmoothWeights(const SmoothPart<float>& p);
void SmoothWeights(const SmoothPart<double>& p);
void AddSmoothProducts(const SmoothPart<float>& p);
void AddSmoothProducts(const SmoothPart<double>& p);

}  // namespace velocitor::detail

#endif  // VELOCITOR_SMOOTH_PARTS_H
