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

template <>
struct SampleCodec<SampleFormat::Int16> {
    using Real = float;
    static constexpr std::size_t kBytes = 2;
    static Real Decode(const unsigned char* in) {
        std::int16_t v;
        std::memcpy(&v, in, sizeof v);
        return static_cast<Real>(v);
    }
    static void Encode(Real value, unsigned char* out) {
        const auto v = RoundedClamped<Real, std::int16_t>(value, -32768.0f, 32767.0f);
        std::memcpy(out, &v, sizeof v);
    }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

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
struct SampleCodec<SampleFormat::Int32> {
    using Real = double;
    static constexpr std::size_t kBytes = 4;
    static Real Decode(const unsigned char* in) {
        std::int32_t v;
        std::memcpy(&v, in, sizeof v);
        return static_cast<Real>(v);
    }
    static void Encode(Real value, unsigned char* out) {
        const auto v = RoundedClamped<Real, std::int32_t>(value, -2147483648.0, 2147483647.0);
        std::memcpy(out, &v, sizeof v);
    }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

template <>
struct SampleCodec<SampleFormat::Float32> {
    using Real = float;
    static constexpr std::size_t kBytes = 4;
    static Real Decode(const unsigned char* in) {
        float v;
        std::memcpy(&v, in, sizeof v);
        return v;
    }
    static void Encode(Real value, unsigned char* out) { std::memcpy(out, &value, sizeof value); }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

template <>
struct SampleCodec<SampleFormat::Float64> {
    using Real = double;
    static constexpr std::size_t kBytes = 8;
    static Real Decode(const unsigned char* in) {
        double v;
        std::memcpy(&v, in, sizeof v);
        return v;
    }
    static void Encode(Real value, unsigned char* out) { std::memcpy(out, &value, sizeof value); }
    static void Silence(unsigned char* out) { std::memset(out, 0, kBytes); }
};

}  // namespace velocitor::detail

#endif  // VELOCITOR_SAMPLE_CODEC_H
