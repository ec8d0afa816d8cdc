// The retimed clip's audio as a glue serves it: picked source samples on
// the core's own timeline or the picture's (RemapAudio), or band-limited
// sound on the picture's with smooth_audio (SmoothAudio), as the resolved
// call asks.
#ifndef VELOCITOR_FRONTEND_RETIMED_AUDIO_H
#define VELOCITOR_FRONTEND_RETIMED_AUDIO_H

#include <cstdint>
#include <optional>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/smooth_audio.h"

namespace velocitor {

// The source clip's audio.
struct RetimedAudioSource {
    int bytesPerSample = 0;             // one sample of all channels
    std::optional<SampleFormat> format; // none: a type whose samples can only be moved as bytes
    int channels = 0;
    std::int64_t sampleCount = 0;       // the source's audio length
};

// Writes `count` output samples from output sample `start` on, as
// RemapAudio or SmoothAudio do. Smooth sound needs a known sample format;
// samples of any other are picked.
void RetimeAudio(const ResolvedRamp& ramp, const RetimedAudioSource& source, void* buffer, std::int64_t start,
                 std::int64_t count, const AudioSourceReader& read);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_RETIMED_AUDIO_H
