// The ramps' source positions without a division per sample.
//
// On a ramp the lookup computes base ± round(p * ((q * delta) / range + k))
// for consecutive output positions, p and q whole numbers that step by one:
// a quadratic in the output position, evaluated through a chain of four
// rounded operations, one of them a division. The same real quadratic,
// evaluated as p * (q * c + k) with c = delta / range computed once, lands
// within a small distance of the lookup's double wherever that distance can
// be bounded (both chains carry a few relative rounding errors each). When
// no half-integer lies within that distance of the value, both round to the
// same integer; the positions for which that cannot be said (values on or
// next to a half, which shaped ramps can produce exactly) are handed to the
// lookup's own chain. So the result is the lookup's, bit for bit.
//
// The loops run on two or four lanes at once where the compiler offers
// vector types, and round by adding 2^52, which leaves the nearest integer
// in the low mantissa bits: no conversion instruction that the baseline
// instruction set lacks for 64-bit integers. They either store the
// positions or, for the audio routine, copy the samples they name out of a
// span at once, which saves storing and reloading a position per sample.
#ifndef VELOCITOR_ROUNDED_QUADRATIC_H
#define VELOCITOR_ROUNDED_QUADRATIC_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sample_pickers.h"

namespace velocitor::detail {

// v_i = p_i * (q_i * c + k) with p_i = p0 + i * dp and q_i = q0 + i, and
// the positions base + rint(v_i) (or base - rint(v_i) when `subtract`).
struct RoundedQuadratic {
    double p0;
    double dp;  // +1 or -1
    double q0;
    double c;
    double k;
    std::int64_t base;
    bool subtract;
    // |v - rint(v)| below this certifies the rounding; 0.5 minus the bound
    // on the distance between v and the lookup's value.
    double limit;

    // The same values from index `offset` on.
    RoundedQuadratic From(std::int64_t offset) const {
        RoundedQuadratic r = *this;
        r.p0 += static_cast<double>(offset) * dp;
        r.q0 += static_cast<double>(offset);
        return r;
    }
};

// A bound on the distance between the lookup's value and v, for |p| <=
// maxP and every term of either factor (q * c, k, the lookup's quotient,
// sum and difference) of magnitude at most maxFactor. Each chain has at most
// four rounding errors of relative size 2^-53 on terms no larger than
// maxP * maxFactor, so the two differ by less than 16 * 2^-53 of that; the
// bound is four times as large. The caller also keeps maxP * (maxFactor + 1)
// below 2^51, the range of the rounding by 2^52.
inline double RoundedQuadraticTolerance(double maxP, double maxFactor) {
    constexpr double kScale = 1.0 / 140737488355328.0;  // 2^-47: scaling by it is exact
    return maxP * (maxFactor + 1.0) * kScale;
}

// Runs of values are handled a multiple of this many at a time.
constexpr std::int64_t kQuadraticBatch = 4;
// A value next to a half sends a run of this many values (a multiple of
// kQuadraticBatch) to the slower path, not the whole run: ramps that end on
// an exact half (a ramp of odd length from speed 1 to an average of 1.5
// does) lose little.
constexpr std::int64_t kQuadraticRetry = 512;

namespace rounded_quadratic {

constexpr double kMagic = 4503599627370496.0;  // 2^52: x + 2^52 holds rint(x) in its low bits, 0 <= x < 2^51

inline std::int64_t BitsOf(double x) {
    std::int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// rint(v) for 0 <= v < 2^51, and whether that is certainly also the
// rounding of any value within the tolerance of v (false for negative v,
// NaN, or v too close to a half).
inline bool RoundCertified(double v, double limit, std::int64_t& rounded) {
    const double y = v + kMagic;
    const double d = v - (y - kMagic);
    rounded = BitsOf(y) - BitsOf(kMagic);
    return std::fabs(d) < limit && v >= 0.0;
}

inline double ValueAt(const RoundedQuadratic& r, std::int64_t i) {
    const double index = static_cast<double>(i);
    const double p = r.p0 + index * r.dp;
    const double q = r.q0 + index;
    return p * (q * r.c + r.k);
}

// True when p >= 0 and q * c + k is positive at both ends of the run, and
// so throughout it: both are linear in the index, and the factor's rounding
// errors lie far below the margin. Every value is then at least 0, as the
// lanes assume.
inline bool ValuesNonNegative(const RoundedQuadratic& r, std::int64_t count) {
    const double steps = static_cast<double>(count - 1);
    const double lastP = r.p0 + steps * r.dp;
    const double lastQ = r.q0 + steps;
    const double largestTerm = std::fabs(r.k) + std::fabs(r.c) * std::max(std::fabs(r.q0), std::fabs(lastQ));
    constexpr double kScale = 1.0 / 1099511627776.0;  // 2^-40
    const double margin = (largestTerm + 1.0) * kScale;
    return r.p0 >= 0 && lastP >= 0 && r.q0 * r.c + r.k > margin && lastQ * r.c + r.k > margin;
}

// What the lanes do with the positions: store them (Width 0) or copy the
// Width-byte sample each names, counted from the start of `span`.
#if defined(__GNUC__)
// For i in [0, count), count a multiple of kQuadraticBatch, on vectors of
// N doubles; false when a value is not certified. Where a copied sample's
// value is not certified it is read from the span's first sample instead,
// so that no read leaves the span; the caller then does the run again.
template <typename Lanes, typename LaneBits, int N, bool Subtract, std::size_t Width>
__attribute__((always_inline)) inline bool RunLanes(const RoundedQuadratic& r, std::int64_t count,
                                                    std::int64_t* positions, const unsigned char* span,
                                                    unsigned char* out) {
    Lanes p, q, pStep, qStep, c, k, magic, limit;
    LaneBits offset, absMask, passed;
    for (int lane = 0; lane < N; ++lane) {
        p[lane] = r.p0 + lane * r.dp;
        q[lane] = r.q0 + lane;
        pStep[lane] = N * r.dp;
        qStep[lane] = N;
        c[lane] = r.c;
        k[lane] = r.k;
        magic[lane] = kMagic;
        limit[lane] = r.limit;
        absMask[lane] = INT64_MAX;
        passed[lane] = 0;
        // base ± (bits of y - bits of 2^52) in one addition.
        offset[lane] = Subtract ? r.base + BitsOf(kMagic) : r.base - BitsOf(kMagic);
    }
    // `passed` counts the lanes that passed (a true comparison is -1, taken
    // away): a running sum keeps the loop in vector registers where a
    // running "and" of the masks does not.
    for (std::int64_t i = 0; i < count; i += N) {
        const Lanes v = p * (q * c + k);
        const Lanes y = v + magic;
        const Lanes d = v - (y - magic);
        const LaneBits certified = (LaneBits)((Lanes)((LaneBits)d & absMask) < limit);
        passed -= certified;
        const LaneBits value = Subtract ? offset - (LaneBits)y : offset + (LaneBits)y;
        if constexpr (Width == 0) {
            std::memcpy(positions + i, &value, sizeof value);
        } else {
            const LaneBits index = value & certified;
            const auto at = [&](int lane) { return span + static_cast<std::size_t>(index[lane]) * Width; };
            unsigned char* const group = out + static_cast<std::size_t>(i) * Width;
            if constexpr (pickers::kPacked<Width>) {
                // N samples in stores of up to 8 bytes.
                constexpr int kPerStore = std::min<int>(N, static_cast<int>(8 / Width));
                for (int lane = 0; lane < N; lane += kPerStore) {
                    pickers::StorePacked<Width, static_cast<std::size_t>(kPerStore)>(group + static_cast<std::size_t>(lane) * Width,
                                                           [&](std::size_t l) { return at(lane + static_cast<int>(l)); });
                }
            } else {
                for (int lane = 0; lane < N; ++lane) std::memcpy(group + static_cast<std::size_t>(lane) * Width, at(lane), Width);
            }
        }
        p += pStep;
        q += qStep;
    }
    std::int64_t sum = 0;
    for (int lane = 0; lane < N; ++lane) sum += passed[lane];
    return sum == count;
}

// Two lanes: the width every x86-64 processor handles natively (and that
// the compiler lowers well everywhere else).
typedef double Lanes2 __attribute__((vector_size(16)));
typedef std::int64_t LaneBits2 __attribute__((vector_size(16)));

template <std::size_t Width>
bool RunNarrow(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions, const unsigned char* span,
               unsigned char* out) {
    return r.subtract ? RunLanes<Lanes2, LaneBits2, 2, true, Width>(r, count, positions, span, out)
                      : RunLanes<Lanes2, LaneBits2, 2, false, Width>(r, count, positions, span, out);
}

#if defined(__x86_64__)
// Four lanes on processors with AVX2, chosen at run time: the same
// operations on wider registers, so the same bits. No FMA: products and
// sums stay separately rounded.
typedef double Lanes4 __attribute__((vector_size(32)));
typedef std::int64_t LaneBits4 __attribute__((vector_size(32)));

template <std::size_t Width>
__attribute__((target("avx2"))) bool RunWide(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions,
                                             const unsigned char* span, unsigned char* out) {
    return r.subtract ? RunLanes<Lanes4, LaneBits4, 4, true, Width>(r, count, positions, span, out)
                      : RunLanes<Lanes4, LaneBits4, 4, false, Width>(r, count, positions, span, out);
}

inline bool HasWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

template <std::size_t Width>
bool Run(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions, const unsigned char* span,
         unsigned char* out) {
    return HasWideLanes() ? RunWide<Width>(r, count, positions, span, out)
                          : RunNarrow<Width>(r, count, positions, span, out);
}
#else
template <std::size_t Width>
bool Run(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions, const unsigned char* span,
         unsigned char* out) {
    return RunNarrow<Width>(r, count, positions, span, out);
}
#endif
#else
// Without vector types the one-at-a-time loop does all the work.
template <std::size_t Width>
bool Run(const RoundedQuadratic&, std::int64_t, std::int64_t*, const unsigned char*, unsigned char*) {
    return false;
}
#endif

template <std::size_t Width>
bool CopyWidth(const RoundedQuadratic& r, std::int64_t count, const unsigned char* span, unsigned char* out) {
    return count % kQuadraticBatch == 0 && ValuesNonNegative(r, count) &&
           Run<Width>(r, count, nullptr, span, out);
}

}  // namespace rounded_quadratic

// positions[i] for i in [0, count): base ± rint(v_i) where that is
// certified, exact(i) (the lookup's own chain) elsewhere.
template <typename Exact>
void FillRoundedQuadratic(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions,
                          const Exact& exact) {
    using namespace rounded_quadratic;
    // The one-at-a-time loop certifies each value again.
    const auto oneAtATime = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t i = from; i < to; ++i) {
            std::int64_t rounded;
            if (RoundCertified(ValueAt(r, i), r.limit, rounded)) {
                positions[i] = r.subtract ? r.base - rounded : r.base + rounded;
            } else {
                positions[i] = exact(i);
            }
        }
    };
    const std::int64_t whole = ValuesNonNegative(r, count) ? count - count % kQuadraticBatch : 0;
    for (std::int64_t i = 0; i < whole; i += kQuadraticRetry) {
        const std::int64_t run = std::min(kQuadraticRetry, whole - i);
        if (!Run<0>(r.From(i), run, positions + i, nullptr, nullptr)) oneAtATime(i, i + run);
    }
    oneAtATime(whole, count);
}

// positions[i] = base ± rint(v_i) for i in [0, count) when every value is
// certified; false otherwise, and then `positions` holds values the caller
// must replace. count is a multiple of kQuadraticBatch. What a copy of
// several planes from the same positions computes once for all of them.
inline bool FillCertifiedQuadratic(const RoundedQuadratic& r, std::int64_t count, std::int64_t* positions) {
    return count % kQuadraticBatch == 0 && rounded_quadratic::ValuesNonNegative(r, count) &&
           rounded_quadratic::Run<0>(r, count, positions, nullptr, nullptr);
}

// Copies, for i in [0, count), the sample at index base ± rint(v_i) of
// `span` (base counted from the span's first sample) to out + i * width,
// when every value is certified; false otherwise, and then `out` holds
// samples of the span that the caller must replace. The run's samples must
// all lie in the span where certified. count is a multiple of
// kQuadraticBatch. The widths of common channel layouts have a copy of
// their own; for the others RampCopierFor answers nullptr.
using RampCopier = bool (*)(const RoundedQuadratic& r, std::int64_t count, const unsigned char* span,
                            unsigned char* out);

inline RampCopier RampCopierFor(std::size_t width) {
    return CommonLayoutCopierFor<RampCopier>(
        width, [](auto w) -> RampCopier { return rounded_quadratic::CopyWidth<decltype(w)::value>; });
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_ROUNDED_QUADRATIC_H
