// The clip a plan is made for, described as a user types it on the command
// line, and the properties the host would derive from it.
#ifndef VELOCITOR_PLAN_CLIP_DESCRIPTION_H
#define VELOCITOR_PLAN_CLIP_DESCRIPTION_H

#include <cstdint>
#include <string>

#include "velocitor/frontend/arguments.h"

namespace velocitor::plan {

struct ClipDescription {
    std::int32_t frameCount = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 1;
    std::int32_t audioRate = 0;  // samples per second; 0: no audio
    // The decimal the frame rate was read from (29.97 for 30000/1001); empty
    // when it was given as NUM[/DEN].
    std::string fpsDecimal;
    // True when the description left the audio rate out rather than saying
    // 0: the user may simply have forgotten it.
    bool audioRateOmitted = false;

    bool HasAudio() const { return audioRate != 0; }
    // Frames per second as the clip really plays, not the integer quotient
    // the ramp lengths are computed from; 0 for a numerator of 0.
    double RealFrameRate() const;
    // Seconds that `frames` output or source frames last at the real rate;
    // NaN at a frame rate of 0, where they have no duration.
    double SecondsOfFrames(double frames) const;
    // Samples per frame before the host truncates them: 1601.6 for 48 kHz at
    // 30000/1001.
    double ExactSamplesPerFrame() const;
};

// Audio samples per frame exactly as the host's
// VideoInfo::AudioSamplesFromFrames(1) gives them: integer arithmetic,
// truncated, 0 for a clip without audio or with a frame-rate numerator of 0.
std::int64_t HostSamplesPerFrame(const ClipDescription& clip);

// The properties the plugin reads from such a clip.
ClipProperties ToClipProperties(const ClipDescription& clip);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_CLIP_DESCRIPTION_H
