/*
 * Chooses how a ramp's audio is made: SmoothAudio has to know the sample format, so without one
 * even a smooth ramp is remapped by sample size.
 */
#include "velocitor/frontend/retimed_audio.h"

namespace velocitor {

void RetimeAudio(const ResolvedRamp& ramp, const RetimedAudioSource& source, void* buffer, std::int64_t start,
                 std::int64_t count, const AudioSourceReader& read) {
    if (ramp.smoothAudio && source.format) {
        SmoothAudio(ramp.syncedAudio, {*source.format, source.channels, source.sampleCount}, buffer, start, count,
                    read);
    } else {
        RemapAudio(ramp, source.bytesPerSample, buffer, start, count, read);
    }
}

}  // namespace velocitor
