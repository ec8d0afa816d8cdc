/*
 * Converts between frames, seconds and audio samples by the clip's rational frame rate.
 * Measurements use doubles, while the sample count passed on in ClipProperties comes from integer
 * arithmetic.
 */
#include "clip_description.h"

#include <cmath>

namespace velocitor::plan {

double ClipDescription::RealFrameRate() const {
    if (fpsDenominator == 0) return 0.0;
    return static_cast<double>(fpsNumerator) / static_cast<double>(fpsDenominator);
}

double ClipDescription::SecondsOfFrames(double frames) const {
    if (fpsNumerator == 0) return std::nan("");
    return frames * static_cast<double>(fpsDenominator) / static_cast<double>(fpsNumerator);
}

double ClipDescription::ExactSamplesPerFrame() const {
    if (!HasAudio() || fpsNumerator == 0) return 0.0;
    return static_cast<double>(audioRate) * static_cast<double>(fpsDenominator) /
           static_cast<double>(fpsNumerator);
}

std::int64_t HostSamplesPerFrame(const ClipDescription& clip) {
    if (!clip.HasAudio() || clip.fpsNumerator == 0) return 0;
    // The leading 64-bit 1 makes the whole product 64-bit; without it, rate times denominator
    // would be computed in 32 bits and could wrap. 48000 * 1001 / 30000 gives 1601, with the
    // remaining 0.6 cut off.
    return std::int64_t{1} * clip.audioRate * clip.fpsDenominator / clip.fpsNumerator;
}

ClipProperties ToClipProperties(const ClipDescription& clip) {
    ClipProperties properties;
    properties.frameCount = clip.frameCount;
    properties.fpsNumerator = clip.fpsNumerator;
    properties.fpsDenominator = clip.fpsDenominator;
    properties.samplesPerFrame = HostSamplesPerFrame(clip);
    properties.hasAudio = clip.HasAudio();
    properties.audioRate = clip.audioRate;
    return properties;
}

}  // namespace velocitor::plan
