// Lip sync: how far the sound a viewer hears runs ahead of or behind the
// picture, in both audio modes. At the start of output frame m the sound
// heard is the audio's source sample at output sample
// AudioSamplesFromFrames(m); the offset is its source time (sample / rate)
// minus the source time of the picture shown (its source frame / the exact
// frame rate), positive when the sound leads.
#ifndef VELOCITOR_PLAN_LIP_SYNC_H
#define VELOCITOR_PLAN_LIP_SYNC_H

#include <array>
#include <cstdint>
#include <functional>

#include "clip_description.h"
#include "frame_step.h"
#include "velocitor/core.h"
#include "velocitor/synced_audio.h"

namespace velocitor::plan {

// Broadcast practice tolerates about 45 ms of lag and 15 ms of lead; past
// 20 ms either way the plan recommends sync_audio=true, where that does
// better. (At 24 fps half a frame is 20.8 ms: the picture's own rounding
// in a ramp puts both modes that far off, and following the picture then
// gains nothing.)
inline constexpr double kLipSyncToleranceMs = 20.0;
inline constexpr double kLipSyncGainMs = 1.0;  // what "does better" means

// The largest lead and lag over some output frames, both as positive
// milliseconds, and the first output frame where each is reached; frame -1
// where the sound never leads (or never lags) there.
struct OffsetExtremes {
    double leadMs = 0.0;
    std::int32_t leadFrame = -1;
    double lagMs = 0.0;
    std::int32_t lagFrame = -1;
    std::int32_t frameCount = 0;  // output frames measured

    void Add(double offsetMs, std::int32_t frame);
    double LargestMs() const { return leadMs > lagMs ? leadMs : lagMs; }
};

// One audio mode over the whole clip and per section.
struct ModeOffsets {
    std::array<OffsetExtremes, kSectionCount> sections{};
    OffsetExtremes whole;
};

struct LipSync {
    ModeOffsets ownTimeline;  // sync_audio=false: the audio's own timeline
    ModeOffsets synced;       // sync_audio=true: the audio follows the picture
    double halfFrameMs = 0.0;  // half an output frame at the clip's real rate

    // Today's mode is off by more than the tolerance somewhere, and
    // following the picture keeps the sound closer to it.
    bool RecommendSync() const {
        const double own = ownTimeline.whole.LargestMs();
        return own > kLipSyncToleranceMs && own > synced.whole.LargestMs() + kLipSyncGainMs;
    }
};

// The offset at the start of output frame `output`, which shows source
// frame `source`, for the audio source sample heard there.
double OffsetMs(const ClipDescription& clip, std::int32_t source, std::int64_t audioSourceSample);

// Both modes over every output frame of a clip with audio.
LipSync MeasureLipSync(const VelocitorCore& core, const SyncedAudioTimeline& synced, const ClipDescription& clip);

// The sound that follows the picture alone (VelocitorRamps has no other)
// over `frameCount` output frames, `sourceFrame(m)` and `section(m)` the
// picture's; ownTimeline stays empty.
LipSync MeasureSyncedLipSync(std::int32_t frameCount, const std::function<std::int32_t(std::int32_t)>& sourceFrame,
                             const std::function<Section(std::int32_t)>& section, const SyncedAudioTimeline& synced,
                             const ClipDescription& clip);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_LIP_SYNC_H
