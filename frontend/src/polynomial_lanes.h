// Rounded values of a polynomial of degree at most 2 at consecutive steps,
// on two or four lanes at once: base + round(a ± w * (b + w * c)) for
// w = start, start ± 1, ..., with halves rounded away from zero.
//
// Each lane performs the scalar expression's operations in its order (no
// fused multiply-add), so the values are the scalar ones to the bit; w steps
// by one, exact while |w| < 2^53. Rounding adds 2^52, which leaves the value
// rounded to the nearest integer, ties to even, in the low mantissa bits,
// and moves a tie that went down up by one: for values from 0 to 2^51 that
// is std::round. The caller keeps the values in that range.
//
// The lanes either store the values or, for the audio routine, copy the
// sample each names out of a span read from the source (base is then minus
// the span's first source sample), which saves storing and reloading a
// position per sample.
#ifndef VELOCITOR_POLYNOMIAL_LANES_H
#define VELOCITOR_POLYNOMIAL_LANES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rounded_quadratic.h"
#include "sample_pickers.h"

namespace velocitor::detail {

struct LanePolynomial {
    double a;
    double b;
    double c;
    bool descending;    // w falls by one per value and the product is subtracted
    std::int64_t base;  // added to every rounded value
};

namespace polynomial_lanes {

#if defined(__GNUC__)
// For i in [0, count - count % N): the rounded value of lane i, stored in
// positions[i] (Width 0) or used as the index of the Width-byte sample of
// `span` copied to out + i * Width. Returns how many it handled.
template <typename Lanes, typename LaneBits, int N, bool Descending, std::size_t Width>
__attribute__((always_inline)) inline std::int64_t RunLanes(const LanePolynomial& p, double start, std::int64_t count,
                                                            std::int64_t* positions, const unsigned char* span,
                                                            unsigned char* out) {
    constexpr double kMagic = 4503599627370496.0;  // 2^52
    std::int64_t magicBits;
    std::memcpy(&magicBits, &kMagic, sizeof magicBits);
    Lanes w, step, a, b, c, magic, half;
    LaneBits offset;
    for (int lane = 0; lane < N; ++lane) {
        w[lane] = Descending ? start - lane : start + lane;
        step[lane] = N;
        a[lane] = p.a;
        b[lane] = p.b;
        c[lane] = p.c;
        magic[lane] = kMagic;
        half[lane] = 0.5;
        offset[lane] = p.base - magicBits;
    }
    const std::int64_t whole = count - count % N;
    for (std::int64_t i = 0; i < whole; i += N) {
        const Lanes inner = b + w * c;
        const Lanes v = Descending ? a - w * inner : a + w * inner;
        const Lanes y = v + magic;
        const Lanes d = v - (y - magic);
        // A comparison that holds is -1 in its lane.
        const LaneBits tie = (LaneBits)(d == half);
        const LaneBits rounded = (LaneBits)y + offset - tie;
        if constexpr (Width == 0) {
            std::memcpy(positions + i, &rounded, sizeof rounded);
        } else {
            const auto at = [&](int lane) { return span + static_cast<std::size_t>(rounded[lane]) * Width; };
            unsigned char* const group = out + static_cast<std::size_t>(i) * Width;
            if constexpr (pickers::kPacked<Width>) {
                constexpr int kPerStore = N < static_cast<int>(8 / Width) ? N : static_cast<int>(8 / Width);
                for (int lane = 0; lane < N; lane += kPerStore) {
                    pickers::StorePacked<Width, static_cast<std::size_t>(kPerStore)>(
                        group + static_cast<std::size_t>(lane) * Width,
                        [&](std::size_t l) { return at(lane + static_cast<int>(l)); });
                }
            } else {
                for (int lane = 0; lane < N; ++lane) {
                    std::memcpy(group + static_cast<std::size_t>(lane) * Width, at(lane), Width);
                }
            }
        }
        w = Descending ? w - step : w + step;
    }
    return whole;
}

typedef double Lanes2 __attribute__((vector_size(16)));
typedef std::int64_t LaneBits2 __attribute__((vector_size(16)));

template <std::size_t Width>
std::int64_t RunNarrow(const LanePolynomial& p, double start, std::int64_t count, std::int64_t* positions,
                       const unsigned char* span, unsigned char* out) {
    return p.descending ? RunLanes<Lanes2, LaneBits2, 2, true, Width>(p, start, count, positions, span, out)
                        : RunLanes<Lanes2, LaneBits2, 2, false, Width>(p, start, count, positions, span, out);
}

#if defined(__x86_64__)
typedef double Lanes4 __attribute__((vector_size(32)));
typedef std::int64_t LaneBits4 __attribute__((vector_size(32)));

// Four lanes where the processor has AVX2, chosen at run time.
template <std::size_t Width>
__attribute__((target("avx2"))) std::int64_t RunWide(const LanePolynomial& p, double start, std::int64_t count,
                                                     std::int64_t* positions, const unsigned char* span,
                                                     unsigned char* out) {
    return p.descending ? RunLanes<Lanes4, LaneBits4, 4, true, Width>(p, start, count, positions, span, out)
                        : RunLanes<Lanes4, LaneBits4, 4, false, Width>(p, start, count, positions, span, out);
}

template <std::size_t Width>
std::int64_t Run(const LanePolynomial& p, double start, std::int64_t count, std::int64_t* positions,
                 const unsigned char* span, unsigned char* out) {
    return rounded_quadratic::HasWideLanes() ? RunWide<Width>(p, start, count, positions, span, out)
                                             : RunNarrow<Width>(p, start, count, positions, span, out);
}
#else
template <std::size_t Width>
std::int64_t Run(const LanePolynomial& p, double start, std::int64_t count, std::int64_t* positions,
                 const unsigned char* span, unsigned char* out) {
    return RunNarrow<Width>(p, start, count, positions, span, out);
}
#endif
#else
// Without vector types the caller's scalar loop does all the work.
template <std::size_t Width>
std::int64_t Run(const LanePolynomial&, double, std::int64_t, std::int64_t*, const unsigned char*, unsigned char*) {
    return 0;
}
#endif

// Whole groups of four, a multiple of either lane count.
template <std::size_t Width>
std::int64_t CopyWidth(const LanePolynomial& p, double start, std::int64_t count, const unsigned char* span,
                       unsigned char* out) {
    return Run<Width>(p, start, count - count % 4, nullptr, span, out);
}

}  // namespace polynomial_lanes

// positions[i] for i in [0, k), k = count less its remainder modulo the
// lane count; returns k. The caller fills the rest with its scalar loop.
inline std::int64_t FillRoundedPolynomial(const LanePolynomial& p, double start, std::int64_t count,
                                          std::int64_t* positions) {
    return polynomial_lanes::Run<0>(p, start, count, positions, nullptr, nullptr);
}

// Copies, for i in [0, k), the sample of `span` whose index is the i-th
// rounded value (p.base minus the span's first source sample turns positions
// into indices) to out + i * width, k = count less its remainder modulo 4;
// returns k. Every index must lie in the span. The widths of common channel
// layouts have a copy of their own; for the others PolynomialCopierFor
// answers nullptr.
using PolynomialCopier = std::int64_t (*)(const LanePolynomial& p, double start, std::int64_t count,
                                          const unsigned char* span, unsigned char* out);

inline PolynomialCopier PolynomialCopierFor(std::size_t width) {
    return CommonLayoutCopierFor<PolynomialCopier>(
        width, [](auto w) -> PolynomialCopier { return polynomial_lanes::CopyWidth<decltype(w)::value>; });
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_POLYNOMIAL_LANES_H
