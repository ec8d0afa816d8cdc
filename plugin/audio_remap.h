// Audio retiming without host types: fills an output window with copies of
// the source samples that the ramp names, reading the source through a
// caller-supplied reader.
#ifndef VELOCITOR_AUDIO_REMAP_H
#define VELOCITOR_AUDIO_REMAP_H

#include <cstdint>
#include <functional>

#include "velocitor/core.h"

namespace velocitor {

// Reads `count` source samples starting at source sample `start` into
// `buffer` (count * bytesPerSample bytes).
using AudioSourceReader = std::function<void(void* buffer, std::int64_t start, std::int64_t count)>;

// Writes `count` output samples starting at output sample `start` into
// `buffer`; each is a copy of the `bytesPerSample` bytes of the source
// sample that core.GetAdjustedSampleNumber gives. A count of 0 or less
// writes nothing and reads nothing.
void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read);

}  // namespace velocitor

#endif  // VELOCITOR_AUDIO_REMAP_H
