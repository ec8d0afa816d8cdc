// Resolution of a `VelocitorRamps` call into a chain of ramps, free of host
// types.
//
// k, the number of ramps, is the number of first_frame values (at least 1);
// last_frame has exactly k values. full_multiplier, up_seconds,
// down_seconds, end_multiplier and ease hold one value, which every ramp
// takes, or k values, one per ramp; left out, every ramp takes Velocitor's
// default (full_multiplier 2, the whole clip's default seconds,
// end_multiplier equal to start_multiplier, ease "linear"). end_multiplier[i] is the speed after ramp i and so
// before ramp i + 1. Every value is narrowed as Velocitor narrows it, and
// every ramp is refused for what Velocitor refuses for one ramp, with the
// ramp's number ("ramp 2: ...") and frame numbers of the clip. The sound
// always follows the picture, as with Velocitor's sync_audio; smooth_audio
// and blend_frames do what they do for Velocitor, on the chain's picture.
#ifndef VELOCITOR_FRONTEND_CHAIN_ARGUMENTS_H
#define VELOCITOR_FRONTEND_CHAIN_ARGUMENTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velocitor/chain.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace velocitor {

// The optional arguments of one VelocitorRamps call, in the order of its
// parameter string. An empty optional is an argument the script left out; a
// script's [] is an empty vector, a single value a vector of one. Floating
// values are the double values the host hands over, before narrowing.
struct ChainArguments {
    std::optional<std::vector<std::int32_t>> firstFrames;
    std::optional<std::vector<std::int32_t>> lastFrames;
    std::optional<double> startMultiplier;
    std::optional<std::vector<double>> fullMultipliers;
    std::optional<std::vector<double>> upSeconds;
    std::optional<std::vector<double>> downSeconds;
    std::optional<std::vector<double>> endMultipliers;
    std::optional<std::vector<std::string>> eases;  // names of the eases; left out: "linear"
    std::string scriptVariable;  // empty: nothing is published
    std::optional<bool> smoothAudio;
    std::optional<bool> blendFrames;
};

// One ramp of a resolved call, every default filled in and narrowed.
struct ResolvedChainRamp {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    float fullMultiplier = 0.0f;
    float upSeconds = 0.0f;
    float downSeconds = 0.0f;
    float endMultiplier = 0.0f;
    RampEase ease = RampEase::Linear;
};

// A call with every default filled in, and the chain built from it.
struct ResolvedChain {
    float startMultiplier = 0.0f;
    std::vector<ResolvedChainRamp> ramps;
    std::uint32_t framesPerSecond = 0;  // integer quotient: 29 for 30000/1001
    std::string scriptVariable;
    VelocitorChain chain;
    // The retimed clip carries audio: the clip's hasAudio.
    bool hasAudio = false;
    // The chained picture's timeline for the audio; empty for a clip
    // without audio.
    SyncedAudioTimeline syncedAudio;
    // The host's samples of the output's frames; 0 for a clip without audio.
    std::int64_t audioSampleCount = 0;
    // smooth_audio: band-limited sound on the chained picture's timeline
    // instead of picked samples.
    bool smoothAudio = false;
    // blend_frames: each output frame blends the source frames around the
    // chain's picture curve, which is built only then.
    bool blendFrames = false;
    PictureCurve pictureCurve;
};

// Throws std::invalid_argument with a complete message (without the
// "Velocitor: " prefix the glues put before it) when the call is refused.
ResolvedChain ResolveChainArguments(const ClipProperties& clip, const ChainArguments& arguments);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_CHAIN_ARGUMENTS_H
