// The scalar row kernels: the arithmetic of the blend as written.
#include <cstring>

#include "blend_kernels.h"

namespace velocitor::detail {

// Weights are in units of 1/16384. The begin and end bounds let BlendPlanes use this loop for just
// the samples a vector kernel left over.
void BlendRowScalar8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count, std::uint8_t* out,
                     std::size_t begin, std::size_t end) {
    for (std::size_t x = begin; x < end; ++x) {
        // Half of 16384, so the shift rounds to nearest: samples 10 and 11 at 8192 each sum to
        // 172032, plus 8192 is 180224, and >> 14 gives 11.
        std::uint32_t sum = 8192;
        for (std::size_t k = 0; k < count; ++k) sum += static_cast<std::uint32_t>(q[k]) * rows[k][x];
        out[x] = static_cast<std::uint8_t>(sum >> 14);
    }
}

void BlendRowScalar16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count, std::uint8_t* out,
                      std::size_t begin, std::size_t end) {
    for (std::size_t x = begin; x < end; ++x) {
        std::uint32_t sum = 8192;
        for (std::size_t k = 0; k < count; ++k) {
            std::uint16_t p;
            // The row is a byte pointer with no promise of alignment, so the sample is copied out
            // rather than read through a cast.
            std::memcpy(&p, rows[k] + 2 * x, sizeof p);
            sum += static_cast<std::uint32_t>(q[k]) * p;
        }
        const auto value = static_cast<std::uint16_t>(sum >> 14);
        std::memcpy(out + 2 * x, &value, sizeof value);
    }
}

void BlendRowScalarFloat(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                         std::uint8_t* out, std::size_t begin, std::size_t end) {
    // The loop below reads rows[0] and q[0] before it looks at count.
    if (count == 0) return;
    for (std::size_t x = begin; x < end; ++x) {
        float p;
        std::memcpy(&p, rows[0] + 4 * x, sizeof p);
        // Starts from the first product and adds in source order, as BlendRowSse2Float does, so
        // both parts of a row are summed alike.
        float acc = FloatWeight(q[0]) * p;
        for (std::size_t k = 1; k < count; ++k) {
            std::memcpy(&p, rows[k] + 4 * x, sizeof p);
            acc = acc + FloatWeight(q[k]) * p;
        }
        std::memcpy(out + 4 * x, &acc, sizeof acc);
    }
}

}  // namespace velocitor::detail
