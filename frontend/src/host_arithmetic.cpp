/*
 * Turns a host's clip fields into the numbers the audio code needs: samples per video frame, bytes
 * per sample across the channels, and the sample format. The functions keep no state and answer
 * input they have no result for with 0 or an empty optional instead of throwing.
 */
#include "velocitor/frontend/host_arithmetic.h"

namespace velocitor {
namespace {

// The host's sample type codes.
constexpr std::int32_t kSampleInt8 = 1;
constexpr std::int32_t kSampleInt16 = 2;
constexpr std::int32_t kSampleInt24 = 4;
constexpr std::int32_t kSampleInt32 = 8;
constexpr std::int32_t kSampleFloat = 16;

std::int32_t BytesPerChannelSample(std::int32_t sampleType) {
    switch (sampleType) {
        case kSampleInt8: return 1;
        case kSampleInt16: return 2;
        case kSampleInt24: return 3;
        case kSampleInt32:
        case kSampleFloat: return 4;
        default: return 0;
    }
}

}  // namespace

std::int64_t HostSamplesPerFrame(std::int32_t width, std::uint32_t fpsNumerator, std::uint32_t fpsDenominator,
                                 std::int32_t audioRate) {
    // A numerator of 0 would divide by zero below. Otherwise the quotient is truncated: 48000 Hz
    // at 30000/1001 gives 48048000 / 30000 = 1601.
    if (fpsNumerator == 0 || width == 0) return 0;
    // |rate| < 2^31 and the denominator < 2^32: the product fits in 63 bits.
    return std::int64_t{audioRate} * std::int64_t{fpsDenominator} / std::int64_t{fpsNumerator};
}

std::int32_t HostBytesPerAudioSample(std::int32_t sampleType, std::int32_t channels) {
    // Multiplied as unsigned, so a product too large wraps instead of overflowing a signed
    // integer, which is undefined. An unknown type contributes 0 bytes.
    const std::uint32_t product =
        static_cast<std::uint32_t>(channels) * static_cast<std::uint32_t>(BytesPerChannelSample(sampleType));
    return static_cast<std::int32_t>(product);
}

std::optional<SampleFormat> HostSampleFormat(std::int32_t sampleType) {
    switch (sampleType) {
        case kSampleInt8: return SampleFormat::UInt8;
        case kSampleInt16: return SampleFormat::Int16;
        case kSampleInt24: return SampleFormat::Int24;
        case kSampleInt32: return SampleFormat::Int32;
        case kSampleFloat: return SampleFormat::Float32;
        default: return std::nullopt;
    }
}

}  // namespace velocitor
