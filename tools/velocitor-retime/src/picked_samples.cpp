/*
 * Fills each request in two parts, picked samples first and zero bytes after the ramp's audio
 * ends, with produced_ carrying the position from call to call.
 */
#include "picked_samples.h"

#include <algorithm>
#include <cstring>

#include "velocitor/frontend/audio_remap.h"

namespace velocitor::retime_tool {

void PickedSamples::Produce(std::uint8_t* out, std::int64_t count) {
    const int bytesPerSample = source_.BytesPerSample();
    const std::int64_t until = produced_ + count;
    // With 1000 audio samples, a request for 300 from 900 picks 100 and zeroes 200.
    const std::int64_t audible = std::clamp(ramp_.audioSampleCount, produced_, until);
    RemapAudio(ramp_, bytesPerSample, out, produced_, audible - produced_,
               [this](void* buffer, std::int64_t start, std::int64_t n) { source_.Read(buffer, start, n); });
    std::memset(out + (audible - produced_) * bytesPerSample, 0,
                static_cast<std::size_t>(until - audible) * bytesPerSample);
    produced_ = until;
}

}  // namespace velocitor::retime_tool
