// The straightforward audio retiming that the batched routine must match byte
// for byte: one source request of one sample per output sample, each into a
// fresh zeroed scratch array appended to a growing output array, copied to
// the caller's buffer at the end. Kept for tests and benchmarks only: it is
// the definition of the right output and the baseline of the speed figures.
// One version per timeline: the core's own sample timeline (the default) and
// the synced one (sync_audio).
#ifndef VELOCITOR_TESTS_REFERENCE_AUDIO_H
#define VELOCITOR_TESTS_REFERENCE_AUDIO_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "velocitor/core.h"
#include "velocitor/synced_audio.h"

namespace velocitor::reference {

using SourceReader = std::function<void(void* buffer, std::int64_t start, std::int64_t count)>;

// `timeline` is anything with GetAdjustedSampleNumber(s).
template <typename Timeline>
void RemapAudioPerSampleOf(const Timeline& timeline, int bytesPerSample, void* buffer, std::int64_t start,
                           std::int64_t count, const SourceReader& read) {
    const auto width = static_cast<std::size_t>(bytesPerSample > 0 ? bytesPerSample : 0);
    std::vector<unsigned char> output;
    for (std::int64_t i = 0; i < count; ++i) {
        std::vector<unsigned char> scratch(width);
        read(scratch.data(), timeline.GetAdjustedSampleNumber(start + i), 1);
        output.insert(output.end(), scratch.begin(), scratch.end());
    }
    if (!output.empty()) std::memcpy(buffer, output.data(), output.size());
}

inline void RemapAudioPerSample(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start,
                                std::int64_t count, const SourceReader& read) {
    RemapAudioPerSampleOf(core, bytesPerSample, buffer, start, count, read);
}

inline void RemapAudioPerSample(const SyncedAudioTimeline& timeline, int bytesPerSample, void* buffer,
                                std::int64_t start, std::int64_t count, const SourceReader& read) {
    RemapAudioPerSampleOf(timeline, bytesPerSample, buffer, start, count, read);
}

}  // namespace velocitor::reference

#endif  // VELOCITOR_TESTS_REFERENCE_AUDIO_H
