// The row kernels of the plane blend (velocitor/frontend/frame_blend.h).
//
// A kernel blends samples [begin, end) of one row: rows[k] is source k's
// row, q[k] its weight, out the output row; all are byte pointers with no
// alignment asked. A vectorised kernel does whole vectors only, from 0, and
// answers where it stopped; the scalar kernel does the rest, with the same
// arithmetic, so every path gives the same bits.
#ifndef VELOCITOR_FRONTEND_BLEND_KERNELS_H
#define VELOCITOR_FRONTEND_BLEND_KERNELS_H

#include <cstddef>
#include <cstdint>

namespace velocitor::detail {

// The most sources a vectorised kernel takes; the dispatcher leaves more
// to the scalar kernel.
constexpr std::size_t kMaxSources = 64;

using ScalarRowKernel = void (*)(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                 std::uint8_t* out, std::size_t begin, std::size_t end);
using VectorRowKernel = std::size_t (*)(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                                        std::uint8_t* out, std::size_t samples);

void BlendRowScalar8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count, std::uint8_t* out,
                     std::size_t begin, std::size_t end);
void BlendRowScalar16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count, std::uint8_t* out,
                      std::size_t begin, std::size_t end);
void BlendRowScalarFloat(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                         std::uint8_t* out, std::size_t begin, std::size_t end);

#if defined(__x86_64__) || defined(__i386__)
#define VELOCITOR_BLEND_X86 1
std::size_t BlendRowSse2_8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                           std::uint8_t* out, std::size_t samples);
std::size_t BlendRowSse2_16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                            std::uint8_t* out, std::size_t samples);
std::size_t BlendRowSse2Float(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                              std::uint8_t* out, std::size_t samples);
std::size_t BlendRowAvx2_8(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                           std::uint8_t* out, std::size_t samples);
std::size_t BlendRowAvx2_16(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                            std::uint8_t* out, std::size_t samples);
std::size_t BlendRowAvx2Float(const std::uint8_t* const* rows, const std::int32_t* q, std::size_t count,
                              std::uint8_t* out, std::size_t samples);
#endif

// The weight of a float sample: q / 16384, exact.
inline float FloatWeight(std::int32_t q) { return static_cast<float>(q) / 16384.0f; }

}  // namespace velocitor::detail

#endif  // VELOCITOR_FRONTEND_BLEND_KERNELS_H
