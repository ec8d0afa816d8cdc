// The key frames that hold a time-stretched sound to the picture: pairs of
// (source sample, output sample) taken from the picture's sound timeline P
// at the first output sample of output frames.
//
// They lie at least kKeyFrameSpacing output samples apart, counted from
// output sample 0 (at 48 kHz every second frame at 24 fps, every third at
// 60 fps): Rubber Band's R3 engine needs room between key frames to keep a
// tone steady. Through the typical request at 24 fps, a key frame at every
// frame (2000 samples apart) put a 1 kHz tone up to 0.8 % off its pitch and
// 23 % off its level, these within 0.002 % and 0.2 %; at half speed every
// frame took it 1 % off and 38 % down. Clicks stay within 3 ms of where P
// places them either way, at 24 and at 60 fps.
//
// There is no key frame at source sample 0 (the stretch starts there anyway,
// and Rubber Band divides by the empty stretch before such a key and warns),
// none at or past the input's last sample, and none where the source has not
// moved on since the key before: both sides of the map rise strictly.
#ifndef VELOCITOR_RETIME_TOOL_KEY_FRAME_MAP_H
#define VELOCITOR_RETIME_TOOL_KEY_FRAME_MAP_H

#include <cstddef>
#include <cstdint>
#include <map>

#include "velocitor/synced_audio.h"

namespace velocitor::retime_tool {

inline constexpr std::int64_t kKeyFrameSpacing = 2048;

// `outputFrames` is the retimed clip's frame count, `inputSamples` the
// number of source samples the stretch reads from sample 0.
std::map<std::size_t, std::size_t> KeyFrameMap(const SyncedAudioTimeline& timeline, std::int32_t outputFrames,
                                               std::int64_t inputSamples);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_KEY_FRAME_MAP_H
