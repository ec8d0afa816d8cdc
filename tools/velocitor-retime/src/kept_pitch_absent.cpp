// KeptPitchSamples in a velocitor-retime built without Rubber Band. Its
// command line refuses --audio keep-pitch, so nothing here is reached.
#include <stdexcept>

#include "kept_pitch.h"

namespace velocitor::retime_tool {

struct KeptPitchSamples::Stretch {};

KeptPitchSamples::KeptPitchSamples(AudioSource& source, const SyncedAudioTimeline&, std::int32_t, std::int64_t)
    : source_(source) {
    throw std::logic_error("keep-pitch asked of a velocitor-retime built without Rubber Band");
}

KeptPitchSamples::~KeptPitchSamples() = default;

void KeptPitchSamples::Study(const std::uint8_t*, std::int64_t, bool) {}

void KeptPitchSamples::Feed() {}

void KeptPitchSamples::Produce(std::uint8_t*, std::int64_t) {}

}  // namespace velocitor::retime_tool
