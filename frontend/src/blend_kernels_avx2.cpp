// The AVX2 row kernels: the SSE2 ones (blend_kernels_sse2.cpp) at twice the
// width. The unpacks and packs work within each 128-bit half, and the packs
// undo the unpacks half by half, so the samples come back in their order.
// Compiled for AVX2 function by function, so that nothing else in the
// library uses instructions the processor may lack; the dispatcher calls
// them only where the processor has AVX2.
#include "blend_kernels.h"

#if defined(VELOCITOR_BLEND_X86)

#include <immintrin.h>

#define VELOCITOR_AVX2 __attribute__((target("avx2")))

namespace velocitor::detail {
namespace {

VELOCITOR_AVX2 __m256i WeightPair(const std::int32_t* q, std::size_t k, std::size_t count) {
    const auto first = static_cast<std::uint32_t>(q[k]);
    const auto second = k + 1 < count ? static_cast<std::uint32_t>(q[k + 1]) : 0u;
    return _mm256_set1_epi32(static_cast<int>(first | second << 16));
}

VELOCITOR_AVX2 __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

}  // namespace

VELOCITOR_AVX2 std::size_t BlendRowAvx2_8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                          std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 32;
    __m256i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(8192);
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        __m256i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const __m256i a = Load(rows[k] + x);
            const __m256i b = k + 1 < count ? Load(rows[k + 1] + x) : zero;
            const __m256i low = _mm256_unpacklo_epi8(a, b);
            const __m256i high = _mm256_unpackhi_epi8(a, b);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), pairs[p]));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), pairs[p]));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), pairs[p]));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), pairs[p]));
        }
        const __m256i first = _mm256_packs_epi32(_mm256_srli_epi32(acc0, 14), _mm256_srli_epi32(acc1, 14));
        const __m256i second = _mm256_packs_epi32(_mm256_srli_epi32(acc2, 14), _mm256_srli_epi32(acc3, 14));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(first, second));
    }
    return x;
}

VELOCITOR_AVX2 std::size_t BlendRowAvx2_16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                           std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 16;
    __m256i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i rounding = _mm256_set1_epi32(8192);
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        __m256i acc0 = rounding, acc1 = rounding;
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const __m256i a = _mm256_xor_si256(Load(rows[k] + 2 * x), bias);
            const __m256i b = k + 1 < count ? _mm256_xor_si256(Load(rows[k + 1] + 2 * x), bias) : _mm256_setzero_si256();
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairs[p]));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairs[p]));
        }
        const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(acc0, 14), _mm256_srai_epi32(acc1, 14));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_xor_si256(packed, bias));
    }
    return x;
}

VELOCITOR_AVX2 std::size_t BlendRowAvx2Float(const std::uint8_t* const* rows, const std::int32_t* q,
                                             std::size_t count, std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 8;
    if (count == 0) return 0;
    __m256 weights[kMaxSources];
    for (std::size_t k = 0; k < count; ++k) weights[k] = _mm256_set1_ps(FloatWeight(q[k]));
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        // Multiply, then add: two roundings, as the scalar kernel does; the
        // AVX2 target has no fused multiply-add to contract them into.
        __m256 acc = _mm256_mul_ps(weights[0], _mm256_loadu_ps(reinterpret_cast<const float*>(rows[0] + 4 * x)));
        for (std::size_t k = 1; k < count; ++k) {
            acc = _mm256_add_ps(
                acc, _mm256_mul_ps(weights[k], _mm256_loadu_ps(reinterpret_cast<const float*>(rows[k] + 4 * x))));
        }
        _mm256_storeu_ps(reinterpret_cast<float*>(out + 4 * x), acc);
    }
    return x;
}

}  // namespace velocitor::detail

#endif
