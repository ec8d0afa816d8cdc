// The AVX2 row kernels: the SSE2 ones (blend_kernels_sse2.cpp) at twice the
// width. The unpacks and packs work within each 128-bit half, and the packs
// undo the unpacks half by half, so the samples come back in their order.
// Compiled for AVX2 function by function, so that nothing else in the
// library uses instructions the processor may lack; the dispatcher calls
// them only where the processor has AVX2.
#include "blend_kernels.h"

#if defined(VELOCITOR_BLEND_X86)

#include <immintrin.h>

#include <algorithm>

#define VELOCITOR_AVX2 __attribute__((target("avx2")))
// The helpers that take or give 256-bit values are always inlined: a call
// passing them would put them on the stack, which GCC does not align to
// 32 bytes on 64-bit Windows.
#define VELOCITOR_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

namespace velocitor::detail {
namespace {

VELOCITOR_AVX2_HELPER __m256i WeightPair(const std::int32_t* q, std::size_t k, std::size_t count) {
    const auto first = static_cast<std::uint32_t>(q[k]);
    const auto second = k + 1 < count ? static_cast<std::uint32_t>(q[k + 1]) : 0u;
    return _mm256_set1_epi32(static_cast<int>(first | second << 16));
}

VELOCITOR_AVX2_HELPER __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VELOCITOR_AVX2_HELPER __m256 LoadFloats(const std::uint8_t* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }

// One 32-byte half of a cache line of two sources (a and b interleaved)
// into four sums of eight samples.
VELOCITOR_AVX2_HELPER void AddPair8(__m256i a, __m256i b, __m256i weights, __m256i* acc) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_unpacklo_epi8(a, b);
    const __m256i high = _mm256_unpackhi_epi8(a, b);
    acc[0] = _mm256_add_epi32(acc[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), weights));
    acc[1] = _mm256_add_epi32(acc[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), weights));
    acc[2] = _mm256_add_epi32(acc[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), weights));
    acc[3] = _mm256_add_epi32(acc[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), weights));
}

VELOCITOR_AVX2_HELPER __m256i Pack8(const __m256i* acc) {
    const __m256i first = _mm256_packs_epi32(_mm256_srli_epi32(acc[0], 14), _mm256_srli_epi32(acc[1], 14));
    const __m256i second = _mm256_packs_epi32(_mm256_srli_epi32(acc[2], 14), _mm256_srli_epi32(acc[3], 14));
    return _mm256_packus_epi16(first, second);
}

// Many sources: the row is cut into chunks whose 32-bit sums stay in the
// first-level cache, and each source's chunk is read in one sequential run,
// source after source. Reading every source at once, a line of each in
// turn, makes a dozen streams that compete for the same cache sets (frames
// sit at the same offsets within their pages) and runs at a fraction of the
// memory's speed.
constexpr std::size_t kChunk = 1024;

// Sources of one weight: their samples summed first (in 16 bits, which
// 33 sources of 255 cannot overflow), then multiplied once. A box blend
// has few distinct weights (its inner frames share one), so most sources
// cost a load, two widenings and two additions.
struct WeightGroup {
    std::int32_t weight;
    std::size_t members[kMaxSources];
    std::size_t count;
};

// The groups of equal weights, or 0 when they would save little.
std::size_t GroupByWeight(const std::int32_t* q, std::size_t count, WeightGroup* groups) {
    std::size_t groupCount = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t g = 0;
        while (g < groupCount && groups[g].weight != q[k]) ++g;
        if (g == groupCount) groups[groupCount++] = {q[k], {}, 0};
        groups[g].members[groups[g].count++] = k;
    }
    return 2 * groupCount <= count ? groupCount : 0;
}

VELOCITOR_AVX2 void SumGroup8(const std::uint8_t* const* rows, const WeightGroup& group, std::size_t begin,
                              std::size_t length, __m256i* sums16) {
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t v = 0; v < length / 16; ++v) sums16[v] = zero;
    // Four sources at a time: few streams, sums kept in registers between.
    for (std::size_t m = 0; m < group.count; m += 4) {
        const std::size_t n = std::min<std::size_t>(4, group.count - m);
        const std::uint8_t* src[4];
        for (std::size_t i = 0; i < 4; ++i) src[i] = rows[group.members[m + (i < n ? i : 0)]] + begin;
        for (std::size_t x = 0; x < length; x += 32) {
            __m256i low = sums16[x / 16];
            __m256i high = sums16[x / 16 + 1];
            for (std::size_t i = 0; i < n; ++i) {
                // The stream's next chunk, to be read once the other sources
                // have had theirs: without it each stream starts cold again.
                if (x % 64 == 0) _mm_prefetch(reinterpret_cast<const char*>(src[i] + x + length), _MM_HINT_T0);
                const __m256i a = Load(src[i] + x);
                low = _mm256_add_epi16(low, _mm256_unpacklo_epi8(a, zero));
                high = _mm256_add_epi16(high, _mm256_unpackhi_epi8(a, zero));
            }
            sums16[x / 16] = low;
            sums16[x / 16 + 1] = high;
        }
    }
}

VELOCITOR_AVX2 std::size_t BlendChunked8(const std::uint8_t* const* rows, const std::int32_t* q, const __m256i* pairs,
                                         std::size_t pairCount, std::size_t count, std::uint8_t* out,
                                         std::size_t samples) {
    alignas(32) __m256i sums[kChunk / 8];
    alignas(32) __m256i sums16[kChunk / 16];
    WeightGroup groups[kMaxSources];
    const std::size_t groupCount = GroupByWeight(q, count, groups);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(8192);
    std::size_t begin = 0;
    while (begin + 64 <= samples) {
        const std::size_t length = std::min(kChunk, (samples - begin) / 64 * 64);
        const std::size_t vectors = length / 8;
        for (std::size_t v = 0; v < vectors; ++v) sums[v] = rounding;
        if (groupCount > 0) {
            for (std::size_t g = 0; g < groupCount; ++g) {
                SumGroup8(rows, groups[g], begin, length, sums16);
                const __m256i weight = _mm256_set1_epi32(groups[g].weight);
                for (std::size_t x = 0; x < length; x += 32) {
                    const __m256i low = sums16[x / 16];
                    const __m256i high = sums16[x / 16 + 1];
                    __m256i* acc = sums + x / 8;
                    acc[0] = _mm256_add_epi32(acc[0], _mm256_madd_epi16(_mm256_unpacklo_epi16(low, zero), weight));
                    acc[1] = _mm256_add_epi32(acc[1], _mm256_madd_epi16(_mm256_unpackhi_epi16(low, zero), weight));
                    acc[2] = _mm256_add_epi32(acc[2], _mm256_madd_epi16(_mm256_unpacklo_epi16(high, zero), weight));
                    acc[3] = _mm256_add_epi32(acc[3], _mm256_madd_epi16(_mm256_unpackhi_epi16(high, zero), weight));
                }
            }
        } else {
            for (std::size_t p = 0; p < pairCount; ++p) {
                const std::size_t k = 2 * p;
                const bool two = k + 1 < count;
                const std::uint8_t* a = rows[k] + begin;
                const std::uint8_t* b = two ? rows[k + 1] + begin : nullptr;
                for (std::size_t x = 0; x < length; x += 32) {
                    if (x % 64 == 0) {
                        _mm_prefetch(reinterpret_cast<const char*>(a + x + length), _MM_HINT_T0);
                        if (two) _mm_prefetch(reinterpret_cast<const char*>(b + x + length), _MM_HINT_T0);
                    }
                    AddPair8(Load(a + x), two ? Load(b + x) : zero, pairs[p], sums + x / 8);
                }
            }
        }
        for (std::size_t x = 0; x < length; x += 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + begin + x), Pack8(sums + x / 8));
        }
        begin += length;
    }
    return begin;
}

}  // namespace

// A whole cache line (64 samples) of every source at a time: frames are
// separate allocations, often at the same offset within a page, so lines of
// many sources compete for the same cache sets, and a line left half read
// would be fetched again.
VELOCITOR_AVX2 std::size_t BlendRowAvx2_8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                          std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 64;
    __m256i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(8192);
    if (pairCount > 1) return BlendChunked8(rows, q, pairs, pairCount, count, out, samples);
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        __m256i first[4] = {rounding, rounding, rounding, rounding};
        __m256i second[4] = {rounding, rounding, rounding, rounding};
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const bool two = k + 1 < count;
            const __m256i a0 = Load(rows[k] + x);
            const __m256i a1 = Load(rows[k] + x + 32);
            const __m256i b0 = two ? Load(rows[k + 1] + x) : zero;
            const __m256i b1 = two ? Load(rows[k + 1] + x + 32) : zero;
            AddPair8(a0, b0, pairs[p], first);
            AddPair8(a1, b1, pairs[p], second);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Pack8(first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 32), Pack8(second));
    }
    return x;
}

VELOCITOR_AVX2 std::size_t BlendRowAvx2_16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                           std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 32;
    __m256i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i rounding = _mm256_set1_epi32(8192);
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        __m256i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const bool two = k + 1 < count;
            const __m256i a0 = _mm256_xor_si256(Load(rows[k] + 2 * x), bias);
            const __m256i a1 = _mm256_xor_si256(Load(rows[k] + 2 * x + 32), bias);
            const __m256i b0 = two ? _mm256_xor_si256(Load(rows[k + 1] + 2 * x), bias) : _mm256_setzero_si256();
            const __m256i b1 = two ? _mm256_xor_si256(Load(rows[k + 1] + 2 * x + 32), bias) : _mm256_setzero_si256();
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), pairs[p]));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), pairs[p]));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), pairs[p]));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), pairs[p]));
        }
        const __m256i packed0 = _mm256_packs_epi32(_mm256_srai_epi32(acc0, 14), _mm256_srai_epi32(acc1, 14));
        const __m256i packed1 = _mm256_packs_epi32(_mm256_srai_epi32(acc2, 14), _mm256_srai_epi32(acc3, 14));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_xor_si256(packed0, bias));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x + 32), _mm256_xor_si256(packed1, bias));
    }
    return x;
}

VELOCITOR_AVX2 std::size_t BlendRowAvx2Float(const std::uint8_t* const* rows, const std::int32_t* q,
                                             std::size_t count, std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 16;
    if (count == 0) return 0;
    __m256 weights[kMaxSources];
    for (std::size_t k = 0; k < count; ++k) weights[k] = _mm256_set1_ps(FloatWeight(q[k]));
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        // Multiply, then add: two roundings, as the scalar kernel does; the
        // AVX2 target has no fused multiply-add to contract them into.
        __m256 acc0 = _mm256_mul_ps(weights[0], LoadFloats(rows[0] + 4 * x));
        __m256 acc1 = _mm256_mul_ps(weights[0], LoadFloats(rows[0] + 4 * (x + 8)));
        for (std::size_t k = 1; k < count; ++k) {
            acc0 = _mm256_add_ps(acc0, _mm256_mul_ps(weights[k], LoadFloats(rows[k] + 4 * x)));
            acc1 = _mm256_add_ps(acc1, _mm256_mul_ps(weights[k], LoadFloats(rows[k] + 4 * (x + 8))));
        }
        _mm256_storeu_ps(reinterpret_cast<float*>(out + 4 * x), acc0);
        _mm256_storeu_ps(reinterpret_cast<float*>(out + 4 * x + 32), acc1);
    }
    return x;
}

}  // namespace velocitor::detail

#endif
