// A clip as VapourSynth describes it, for the ramp: a video node's frame
// count and 64-bit frame rate, and for the audio an audio node's sample
// rate. The refusals here are of clips the AviSynth+ plugins never see: a
// variable frame rate, a rate beyond the 32-bit fields the ramp counts in,
// and a retimed audio length an audio node cannot have.
#ifndef VELOCITOR_FRONTEND_NODE_CLIP_H
#define VELOCITOR_FRONTEND_NODE_CLIP_H

#include <cstdint>

#include "velocitor/frontend/arguments.h"

namespace velocitor {

struct NodeClip {
    std::int32_t frameCount = 0;
    std::int64_t fpsNumerator = 0;  // 0: a variable frame rate
    std::int64_t fpsDenominator = 0;
    // The audio node's samples per second; 0 for the video alone.
    std::int32_t audioRate = 0;
};

// The clip's properties as the AviSynth+ plugins see a clip of the same
// frames, rate and audio rate: the samples per frame are the host's
// truncated rate * fpsDenominator / fpsNumerator. Throws
// std::invalid_argument (a refusal, without the "Velocitor: " prefix) for
// a variable frame rate and for a rate whose numerator or denominator does
// not fit 32 bits.
ClipProperties PropertiesOfNodes(const NodeClip& clip);

// Most samples an audio node holds: 2147483647 audio frames of 3072.
inline constexpr std::int64_t kMostNodeAudioSamples = std::int64_t{2147483647} * 3072;

// Refuses, as above, a retimed audio length an audio node cannot have: none
// at all, or more than kMostNodeAudioSamples.
void RequireNodeAudioLength(const ResolvedRamp& ramp);
// The same for a retimed audio length of `audioSampleCount` samples.
void RequireNodeAudioLength(std::int64_t audioSampleCount);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_NODE_CLIP_H
