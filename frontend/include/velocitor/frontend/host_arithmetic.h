// The host's arithmetic on a clip's properties, for front ends that get the
// properties as plain fields (the C interface, the planner) rather than
// through the host's own helpers. Each gives exactly what the host's
// VideoInfo helper of the same meaning gives, for every input.
#ifndef VELOCITOR_FRONTEND_HOST_ARITHMETIC_H
#define VELOCITOR_FRONTEND_HOST_ARITHMETIC_H

#include <cstdint>
#include <optional>

#include "velocitor/frontend/smooth_audio.h"

namespace velocitor {

// Audio samples per video frame as AudioSamplesFromFrames(1) gives them:
// rate * fpsDenominator / fpsNumerator in integers, truncated; 0 for a clip
// without video (width 0) or with a frame-rate numerator of 0.
std::int64_t HostSamplesPerFrame(std::int32_t width, std::uint32_t fpsNumerator, std::uint32_t fpsDenominator,
                                 std::int32_t audioRate);

// Bytes of one audio sample of all channels, as BytesPerAudioSample() gives
// them: channels times 1, 2, 3, 4 or 4 bytes for the 8-, 16-, 24-, 32-bit
// and float sample types, 0 for any other type. The product wraps to 32 bits
// as the host's does.
std::int32_t HostBytesPerAudioSample(std::int32_t sampleType, std::int32_t channels);

// The layer's name for the host's sample type code: 8-bit unsigned, 16-,
// 24- (three bytes) and 32-bit integers, float; none for any other code.
std::optional<SampleFormat> HostSampleFormat(std::int32_t sampleType);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_HOST_ARITHMETIC_H
