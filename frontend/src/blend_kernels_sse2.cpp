// The SSE2 row kernels. Integer samples are blended two sources at a time:
// their samples interleaved as 16-bit pairs and multiplied by the weight
// pair with one multiply-add into 32-bit sums. 16-bit samples are first
// moved into the signed range (p - 32768): q * (p - 32768) summed over the
// sources is q * p less exactly 2^29, which the final shift turns back.
#include "blend_kernels.h"

#if defined(VELOCITOR_BLEND_X86)

#include <emmintrin.h>

namespace velocitor::detail {
namespace {

// (q[k], q[k + 1]) as the 16-bit pair of a multiply-add; a missing
// second source weighs 0.
__m128i WeightPair(const std::int32_t* q, std::size_t k, std::size_t count) {
    // Weights 4096 and 12288 pack to 0x30001000. Each must lie in 0 .. 32767: the multiply-add
    // reads signed 16-bit halves, and a negative first weight would overwrite the second. A full
    // weight of 16384 fits.
    const auto first = static_cast<std::uint32_t>(q[k]);
    const auto second = k + 1 < count ? static_cast<std::uint32_t>(q[k + 1]) : 0u;
    return _mm_set1_epi32(static_cast<int>(first | second << 16));
}

}  // namespace

// Returns how many samples it wrote, a multiple of 16. The caller has to blend the rest of the row
// itself.
std::size_t BlendRowSse2_8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                           std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 16;
    // One entry per two sources, rounded up: 3 sources take 2 entries, the last paired with weight
    // 0. A count above kMaxSources would overrun the array, so the caller must keep to that limit.
    __m128i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(8192);
    std::size_t x = 0;
    // Written as a sum because samples - kWidth would wrap around for a row shorter than 16
    // samples.
    for (; x + kWidth <= samples; x += kWidth) {
        __m128i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const __m128i b =
                k + 1 < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x)) : zero;
            // Interleaving gives a0 b0 a1 b1 and so on; widening with zero then puts each a and b
            // beside each other as 16-bit values, matching the order in the weight pair. One
            // 32-bit lane thus receives a0 * q[k] + b0 * q[k + 1].
            const __m128i low = _mm_unpacklo_epi8(a, b);
            const __m128i high = _mm_unpackhi_epi8(a, b);
            // The four sums hold samples 0-3, 4-7, 8-11 and 12-15; the packs below rely on that
            // order.
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), pairs[p]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), pairs[p]));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), pairs[p]));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), pairs[p]));
        }
        // With weights totalling 16384 the shifted sums are at most 255, so neither pack
        // saturates.
        const __m128i first = _mm_packs_epi32(_mm_srli_epi32(acc0, 14), _mm_srli_epi32(acc1, 14));
        const __m128i second = _mm_packs_epi32(_mm_srli_epi32(acc2, 14), _mm_srli_epi32(acc3, 14));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
    }
    return x;
}

// Works like the 8-bit kernel, eight samples at a time, and returns a multiple of 8. The x counter
// is in samples, so byte offsets are 2 * x.
std::size_t BlendRowSse2_16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                            std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 8;
    __m128i pairs[(kMaxSources + 1) / 2];
    const std::size_t pairCount = (count + 1) / 2;
    for (std::size_t p = 0; p < pairCount; ++p) pairs[p] = WeightPair(q, 2 * p, count);
    // Flipping the top bit equals subtracting 32768 once the value is read as signed: 0 becomes
    // -32768 and 65535 becomes 32767. Without it the multiply-add would take samples from 32768 up
    // as negative.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i rounding = _mm_set1_epi32(8192);
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        __m128i acc0 = rounding, acc1 = rounding;
        for (std::size_t p = 0; p < pairCount; ++p) {
            const std::size_t k = 2 * p;
            const __m128i a =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 2 * x)), bias);
            const __m128i b =
                k + 1 < count
                    ? _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + 2 * x)), bias)
                    : _mm_setzero_si128();
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairs[p]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairs[p]));
        }
        // (sum + 8192) >> 14 lies in [-32768, 32767]: it packs without
        // saturating, and the bias brings it back to 0 .. 65535.
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(acc0, 14), _mm_srai_epi32(acc1, 14));
        // A lone sample of 65535 at weight 16384 is summed as 32767 * 16384 + 8192, shifts to
        // 32767, and the flip makes it 65535 again. This holds only while the weights total 16384;
        // any other total leaves a wrong offset.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_xor_si128(packed, bias));
    }
    return x;
}

std::size_t BlendRowSse2Float(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                              std::uint8_t* out, std::size_t samples) {
    constexpr std::size_t kWidth = 4;
    // Zero samples done hands the row to the scalar kernel, which also writes nothing for no
    // sources. Going on would read weights[0] unset.
    if (count == 0) return 0;
    __m128 weights[kMaxSources];
    for (std::size_t k = 0; k < count; ++k) weights[k] = _mm_set1_ps(FloatWeight(q[k]));
    std::size_t x = 0;
    for (; x + kWidth <= samples; x += kWidth) {
        // Unaligned loads and stores are used throughout, so rows may start at any address.
        __m128 acc = _mm_mul_ps(weights[0], _mm_loadu_ps(reinterpret_cast<const float*>(rows[0] + 4 * x)));
        for (std::size_t k = 1; k < count; ++k) {
            acc = _mm_add_ps(acc, _mm_mul_ps(weights[k], _mm_loadu_ps(reinterpret_cast<const float*>(rows[k] + 4 * x))));
        }
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * x), acc);
    }
    return x;
}

}  // namespace velocitor::detail

#endif
