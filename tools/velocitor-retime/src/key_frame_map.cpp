/*
 * Pairs source samples with output samples at frame starts, for the stretcher to hold to. Both
 * sides of the map strictly increase.
 */
#include "key_frame_map.h"

namespace velocitor::retime_tool {

std::map<std::size_t, std::size_t> KeyFrameMap(const SyncedAudioTimeline& timeline, std::int32_t outputFrames,
                                               std::int64_t inputSamples) {
    std::map<std::size_t, std::size_t> keys;
    std::int64_t lastOutput = 0;
    std::int64_t lastSource = 0;
    for (std::int32_t m = 1; m < outputFrames; ++m) {
        const std::int64_t output = timeline.AudioSamplesFromFrames(m);
        if (output - lastOutput < kKeyFrameSpacing) continue;
        const std::int64_t source = timeline.GetAdjustedSampleNumber(output);
        if (source >= inputSamples - 1) break;
        // While the source stands still no key is added and lastOutput stays put, so the next
        // frame is tried at once.
        if (source <= lastSource) continue;
        keys.emplace(static_cast<std::size_t>(source), static_cast<std::size_t>(output));
        lastOutput = output;
        lastSource = source;
    }
    return keys;
}

}  // namespace velocitor::retime_tool
