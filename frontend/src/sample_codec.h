// Channel samples of every SampleFormat to the resampler's floating type and
// back: integers in their own units (8-bit ones moved so that 128 is 0.0),
// rounded to nearest and clamped on the way back; 24-bit samples as three
// little-endian bytes.
#ifndef VELOCITOR_SAMPLE_CODEC_H
#define VELOCITOR_SAMPLE_CODEC_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::detail {

// Integers rounded to nearest after clamping to [low, high] (NaN gives low).
template <typename Real, typename Integer>
Integer RoundedClamped(Real value, Real low, Real high) {
    if (!(value >= low)) value = low;
    if (value > high) value = high;
    return static_cast<Integer>(std::nearbyint(value));
}

template <SampleFormat F>
struct SampleCodec;

template <>
struct SampleCodec<SampleFormat::UInt8> {
    using Real = float;
    static constexpr std::size_t kBytes = 1;
    static Real Decode(const unsigned char* in) { return static_cast<Real>(static_cast<int>(in[0]) - 128); }
    static void Encode(Real value, unsigned char* out) {
        out[0] = static_cast<unsigned char>(RoundedClamped<Real, int>(value, -128.0f, 127.0f) + 128);
    }
    static void Silence(unsigned char* out) { out[0] = 128; }
};

// Samples stored as one native value: integers in their own units,
// computed as `R` (one that holds every value of `Stored` exactly), floating
// samples as themselves.
template <typename Stored, typename R>
struct NativeCodec {
    using Real = R;
    static constexpr std::size_t kBytes = sizeof(Stored);
    static Real Decode(const unsigned char* in) {
        Stored v;
        std::memcpy(&v, in, sizeof v);
        return static_cast<Real>(v);
    }
    static void Encode(Real value, unsigned char* out) {
        Stored v;
        if constexpr (std::is_integral_v<Stored>) {
            v = RoundedClamped<Real, Stored>(value, static_cast<Real>(std::numeric_limits<Stored>::min()),
                                             static_cast<Real>(std::numeric_limits<Stored>::max()));
        } else {
            v = value;
        }
        std::memcpy(out, &v, sizeof v);
    }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

template <>
struct SampleCodec<SampleFormat::Int16> : NativeCodec<std::int16_t, float> {};

template <>
struct SampleCodec<SampleFormat::Int24> {
    using Real = float;
    static constexpr std::size_t kBytes = 3;
    static Real Decode(const unsigned char* in) {
        const std::uint32_t bits = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16;
        const std::int32_t v = static_cast<std::int32_t>(bits ^ 0x800000u) - 0x800000;
        return static_cast<Real>(v);
    }
    static void Encode(Real value, unsigned char* out) {
        const auto v = static_cast<std::uint32_t>(RoundedClamped<Real, std::int32_t>(value, -8388608.0f, 8388607.0f));
        out[0] = static_cast<unsigned char>(v);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v >> 16);
    }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

template <>
struct SampleCodec<SampleFormat::Int32> : NativeCodec<std::int32_t, double> {};

template <>
struct SampleCodec<SampleFormat::Float32> : NativeCodec<float, float> {};

template <>
struct SampleCodec<SampleFormat::Float64> : NativeCodec<double, double> {};

}  // namespace velocitor::detail

#endif  // VELOCITOR_SAMPLE_CODEC_H
