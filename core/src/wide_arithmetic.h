// Signed 128-bit integers, just enough for the synced audio timeline: the
// exact products of frame numbers with rate * fps_denominator (up to 2^63)
// and of sample numbers with fps_numerator, and their quotients. Written out
// in 64-bit halves rather than with a compiler's 128-bit type, so the library
// builds with every compiler the host is built with.
#ifndef VELOCITOR_WIDE_ARITHMETIC_H
#define VELOCITOR_WIDE_ARITHMETIC_H

#include <cstdint>
#include <limits>

namespace velocitor::detail {

// Two's complement: the value is high * 2^64 + low, high read as signed.
struct Int128 {
    std::uint64_t high;
    std::uint64_t low;
};

inline bool IsNegative(Int128 v) { return (v.high >> 63) != 0; }

inline Int128 Negate(Int128 v) {
    const std::uint64_t low = ~v.low + 1;
    return {~v.high + (low == 0 ? 1 : 0), low};
}

inline Int128 Subtract(Int128 a, Int128 b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// |a| * b for an unsigned a, in 32-bit limbs.
inline Int128 MultiplyUnsigned(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xffffffffu;
    const std::uint64_t aLow = a & mask, aHigh = a >> 32;
    const std::uint64_t bLow = b & mask, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), (lowLow & mask) | (middle << 32)};
}

inline std::uint64_t Magnitude(std::int64_t a) {
    return a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
}

// a * b exactly.
inline Int128 Multiply(std::int64_t a, std::uint64_t b) {
    const Int128 product = MultiplyUnsigned(Magnitude(a), b);
    return a < 0 ? Negate(product) : product;
}

// The value rounded to a double (two roundings, within a few units of the
// last place: the callers need positions, not exact bits).
inline double ToDouble(Int128 v) {
    const bool negative = IsNegative(v);
    const Int128 m = negative ? Negate(v) : v;
    const double magnitude = static_cast<double>(m.high) * 18446744073709551616.0 + static_cast<double>(m.low);
    return negative ? -magnitude : magnitude;
}

// floor(m / d) of a magnitude, by long division in 32-bit limbs: each step
// divides a remainder below d (< 2^32) joined with the next limb, which fits
// 64 bits.
inline Int128 DivideMagnitude(Int128 m, std::uint32_t d, std::uint64_t& remainder) {
    const std::uint64_t limbs[4] = {m.high >> 32, m.high & 0xffffffffu, m.low >> 32, m.low & 0xffffffffu};
    std::uint64_t quotient[4];
    std::uint64_t rest = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t current = (rest << 32) | limbs[i];
        quotient[i] = current / d;
        rest = current % d;
    }
    remainder = rest;
    return {(quotient[0] << 32) | quotient[1], (quotient[2] << 32) | quotient[3]};
}

// A magnitude with a sign as a 64-bit value, saturated.
inline std::int64_t SaturatedSigned(Int128 magnitude, bool negative) {
    constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;
    const bool beyond = magnitude.high != 0 || magnitude.low >= kTwoTo63;
    // -2^63 itself is the lowest value, so "beyond" saturates exactly there.
    if (negative) return beyond ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude.low);
    return beyond ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude.low);
}

// v / d rounded toward zero (truncated) or toward +infinity (ceiling),
// saturated to 64 bits. d must not be 0.
inline std::int64_t TruncatedQuotient(Int128 v, std::uint32_t d) {
    const bool negative = IsNegative(v);
    std::uint64_t remainder = 0;
    return SaturatedSigned(DivideMagnitude(negative ? Negate(v) : v, d, remainder), negative);
}

inline std::int64_t CeilingQuotient(Int128 v, std::uint32_t d) {
    const bool negative = IsNegative(v);
    std::uint64_t remainder = 0;
    Int128 q = DivideMagnitude(negative ? Negate(v) : v, d, remainder);
    if (!negative && remainder != 0) {
        // Rounding a positive quotient up; the magnitude stays below 2^128.
        q.low += 1;
        if (q.low == 0) q.high += 1;
    }
    return SaturatedSigned(q, negative);
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_WIDE_ARITHMETIC_H
