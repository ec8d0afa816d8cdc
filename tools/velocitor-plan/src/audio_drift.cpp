/*
 * Compares the frame timeline and the sample timeline of one ramp by turning both positions of a
 * boundary into seconds and subtracting them. MeasureAudioDrift stores the results in an
 * AudioDrift, which can then judge itself without the core or the clip.
 */
#include "audio_drift.h"

#include <cmath>

namespace velocitor::plan {

namespace {

constexpr double kNoticeableMs = 1.0;

// Time of sound minus time of picture at a boundary that the video places
// before frame `frame` and the audio before sample `sample`.
double OffsetMs(const ClipDescription& clip, std::int64_t frame, std::int64_t sample) {
    const double videoSeconds = clip.SecondsOfFrames(static_cast<double>(frame));
    const double audioSeconds = static_cast<double>(sample) / static_cast<double>(clip.audioRate);
    // At 24 fps and 48 kHz, frame 48 and sample 96000 both lie at 2 s, offset 0; sample 96048
    // gives +1 ms.
    return (audioSeconds - videoSeconds) * 1000.0;
}

}  // namespace

bool AudioDrift::SamplesPerFrameTruncated() const {
    return exactSamplesPerFrame != static_cast<double>(samplesPerFrame);
}

bool AudioDrift::Noticeable() const {
    if (SamplesPerFrameTruncated()) return true;
    for (const AudioBoundary& b : boundaries) {
        // A NaN offset, from a frame rate of 0, fails this comparison and does not count.
        if (std::abs(b.outputOffsetMs) >= kNoticeableMs) return true;
        if (b.sourceOffsetMs && std::abs(*b.sourceOffsetMs) >= kNoticeableMs) return true;
    }
    return false;
}

AudioDrift MeasureAudioDrift(const VelocitorCore& core, const ClipDescription& clip,
                             std::int64_t audioSampleCount) {
    const RampTimeline<std::int32_t>& frames = core.frameTimeline;
    const RampTimeline<std::int64_t>& samples = core.sampleTimeline;
    AudioDrift drift;
    drift.exactSamplesPerFrame = clip.ExactSamplesPerFrame();
    drift.samplesPerFrame = core.samplesPerFrame;
    // The timelines store the last frame and sample of the ramp down, while OffsetMs takes the
    // position after a boundary, hence the + 1. Frames are widened to 64 bits first so that adding
    // cannot overflow.
    drift.boundaries = {
        {"ramp up starts", OffsetMs(clip, frames.upStartIn, samples.upStartIn),
         OffsetMs(clip, frames.upStartOut, samples.upStartOut)},
        {"full speed starts", std::nullopt, OffsetMs(clip, frames.fullStartOut, samples.fullStartOut)},
        {"ramp down starts", std::nullopt, OffsetMs(clip, frames.downStartOut, samples.downStartOut)},
        {"ramp down ends", OffsetMs(clip, std::int64_t{frames.downEndIn} + 1, samples.downEndIn + 1),
         OffsetMs(clip, std::int64_t{frames.downEndOut} + 1, samples.downEndOut + 1)},
        {"end of clip", std::nullopt, OffsetMs(clip, core.outputFrameCount, audioSampleCount)},
    };
    return drift;
}

}  // namespace velocitor::plan
