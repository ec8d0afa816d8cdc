// Where the audio ramp's boundaries fall against the video's. The core lays
// out the sample timeline on its own, from a whole number of samples per
// frame and with rounding in samples, so the sound can change speed a little
// before or after the picture does.
#ifndef VELOCITOR_PLAN_AUDIO_DRIFT_H
#define VELOCITOR_PLAN_AUDIO_DRIFT_H

#include <optional>
#include <string>
#include <vector>

#include "clip_description.h"
#include "velocitor/core.h"

namespace velocitor::plan {

// One boundary, as a time of sound minus time of picture in milliseconds:
// negative when the sound gets there first. The source offset compares the
// positions in the source clip that the boundary is anchored on; only the
// ramp's two anchors, first_frame and last_frame, have one.
struct AudioBoundary {
    std::string name;
    std::optional<double> sourceOffsetMs;
    double outputOffsetMs = 0.0;
};

struct AudioDrift {
    double exactSamplesPerFrame = 0.0;
    std::int64_t samplesPerFrame = 0;  // as the host truncates it
    std::vector<AudioBoundary> boundaries;

    bool SamplesPerFrameTruncated() const;
    // True when the offsets are worth a note: the samples per frame were
    // truncated, or some boundary is a millisecond or more off.
    bool Noticeable() const;
};

// For a clip with audio; audioSampleCount is the retimed audio length.
AudioDrift MeasureAudioDrift(const VelocitorCore& core, const ClipDescription& clip,
                             std::int64_t audioSampleCount);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_AUDIO_DRIFT_H
