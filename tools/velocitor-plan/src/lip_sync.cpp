/*
 * Measures how far sound and picture are apart at the start of each output frame and keeps the
 * extremes. Both measuring functions walk the output frames in order, get a signed offset from
 * OffsetMs, and add it to the frame's section and to the whole clip. MeasureLipSync does so for
 * two audio mappings at once, MeasureSyncedLipSync for one.
 */
#include "lip_sync.h"

namespace velocitor::plan {

void OffsetExtremes::Add(double offsetMs, std::int32_t frame) {
    ++frameCount;
    // The strict comparisons keep the first frame that reaches an extreme. An offset of exactly 0
    // is neither lead nor lag, but the frame is still counted.
    if (offsetMs > leadMs) {
        leadMs = offsetMs;
        leadFrame = frame;
    } else if (-offsetMs > lagMs) {
        lagMs = -offsetMs;
        lagFrame = frame;
    }
}

double OffsetMs(const ClipDescription& clip, std::int32_t source, std::int64_t audioSourceSample) {
    // Sample 48000 at 48000 Hz is heard at 1 s; against source frame 23 at 24 fps, 0.958 s, the
    // sound leads by 41.7 ms. The audio rate must not be 0.
    const double soundSeconds = static_cast<double>(audioSourceSample) / static_cast<double>(clip.audioRate);
    return (soundSeconds - clip.SecondsOfFrames(static_cast<double>(source))) * 1000.0;
}

LipSync MeasureLipSync(const VelocitorCore& core, const SyncedAudioTimeline& synced, const ClipDescription& clip) {
    LipSync result;
    result.halfFrameMs = clip.SecondsOfFrames(0.5) * 1000.0;
    for (std::int32_t m = 0; m < core.outputFrameCount; ++m) {
        const auto [source, multiplier, sectionName] = core.GetAdjustedFrameProperties(m);
        (void)multiplier;
        const std::size_t section = static_cast<std::size_t>(SectionFromName(sectionName));
        // The host's first output sample of frame m, the same for both modes.
        const std::int64_t firstSample = synced.AudioSamplesFromFrames(m);
        const double own = OffsetMs(clip, source, core.GetAdjustedSampleNumber(firstSample));
        const double followed = OffsetMs(clip, source, synced.GetAdjustedSampleNumber(firstSample));
        result.ownTimeline.sections[section].Add(own, m);
        result.ownTimeline.whole.Add(own, m);
        result.synced.sections[section].Add(followed, m);
        result.synced.whole.Add(followed, m);
    }
    return result;
}

LipSync MeasureSyncedLipSync(std::int32_t frameCount, const std::function<std::int32_t(std::int32_t)>& sourceFrame,
                             const std::function<Section(std::int32_t)>& section, const SyncedAudioTimeline& synced,
                             const ClipDescription& clip) {
    LipSync result;
    result.halfFrameMs = clip.SecondsOfFrames(0.5) * 1000.0;
    for (std::int32_t m = 0; m < frameCount; ++m) {
        const double followed =
            OffsetMs(clip, sourceFrame(m), synced.GetAdjustedSampleNumber(synced.AudioSamplesFromFrames(m)));
        result.synced.sections[static_cast<std::size_t>(section(m))].Add(followed, m);
        result.synced.whole.Add(followed, m);
    }
    return result;
}

}  // namespace velocitor::plan
