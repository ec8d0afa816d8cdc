/*
 * Turns the properties of a VapourSynth clip into ClipProperties and checks that a retimed length
 * fits an audio clip. What does not fit is refused with std::invalid_argument, in words that tell
 * the script's author what to change.
 */
#include "velocitor/frontend/node_clip.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "velocitor/frontend/host_arithmetic.h"

namespace velocitor {
namespace {

// The largest value that the casts to std::uint32_t below keep unchanged.
constexpr std::int64_t kMostRatePart = std::numeric_limits<std::uint32_t>::max();

std::string Rate(const NodeClip& clip) {
    return std::to_string(clip.fpsNumerator) + "/" + std::to_string(clip.fpsDenominator);
}

}  // namespace

ClipProperties PropertiesOfNodes(const NodeClip& clip) {
    // Has to be tested on its own: the range check below lets a numerator of 0 through, and
    // HostSamplesPerFrame would then quietly answer 0.
    if (clip.fpsNumerator == 0)
        throw std::invalid_argument("The clip has a variable frame rate (" + Rate(clip) +
                                    "), and the ramp is counted in frames of one rate: give it a constant rate "
                                    "first, for example with std.AssumeFPS");
    // From here on both parts lie between 1 and 4294967295. Without the upper bound a cast could
    // wrap: 4294967296 would become 0.
    if (clip.fpsNumerator < 0 || clip.fpsDenominator <= 0 || clip.fpsNumerator > kMostRatePart ||
        clip.fpsDenominator > kMostRatePart)
        throw std::invalid_argument("The clip's frame rate " + Rate(clip) +
                                    " does not fit the ramp's 32-bit rate: give it a rate whose numerator and "
                                    "denominator are at most 4294967295, for example with std.AssumeFPS");
    ClipProperties properties;
    properties.frameCount = clip.frameCount;
    properties.fpsNumerator = static_cast<std::uint32_t>(clip.fpsNumerator);
    properties.fpsDenominator = static_cast<std::uint32_t>(clip.fpsDenominator);
    // A video node always has video, whatever its frame size says: any
    // width but 0 counts the samples alike.
    constexpr std::int32_t kWithVideo = 1;
    // Uses the checked 32-bit parts, so neither reason for the early return of 0 applies. A clip
    // without audio still gets 0, because its rate of 0 makes the product 0.
    properties.samplesPerFrame = HostSamplesPerFrame(kWithVideo, properties.fpsNumerator,
                                                     properties.fpsDenominator, clip.audioRate);
    properties.hasAudio = clip.audioRate != 0;
    properties.audioRate = clip.audioRate;
    properties.vapourSynth = true;
    return properties;
}

void RequireNodeAudioLength(const ResolvedRamp& ramp) { RequireNodeAudioLength(ramp.audioSampleCount); }

void RequireNodeAudioLength(std::int64_t audioSampleCount) {
    if (audioSampleCount == 0)
        throw std::invalid_argument(
            "The retimed audio would be 0 samples long, and an audio clip needs at least 1: use lower multipliers "
            "or longer ramps");
    // A length of exactly kMostNodeAudioSamples is still accepted.
    if (audioSampleCount > kMostNodeAudioSamples)
        throw std::invalid_argument("The retimed audio would be " + std::to_string(audioSampleCount) +
                                    " samples long, more than an audio clip holds (" +
                                    std::to_string(kMostNodeAudioSamples) +
                                    "): use higher multipliers or a shorter clip");
}

}  // namespace velocitor
