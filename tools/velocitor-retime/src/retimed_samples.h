// Output samples as the plugin makes them, through the layer's own routine:
// each a copy of the source sample the ramp names (on the picture's
// timeline with sync_audio, on the core's own without), or with
// smooth_audio the source's band-limited sound at the picture's exact
// position. Past the end of the retimed audio the host plays silence, and
// so do these.
#ifndef VELOCITOR_RETIME_TOOL_RETIMED_SAMPLES_H
#define VELOCITOR_RETIME_TOOL_RETIMED_SAMPLES_H

#include <optional>

#include "audio_source.h"
#include "track_samples.h"
#include "velocitor/frontend/retiming.h"
#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::retime_tool {

class RetimedSamples final : public TrackSamples {
public:
    // `retiming` is the call resolved for the source's rate.
    RetimedSamples(AudioSource& source, const Retiming& retiming) : source_(source), retiming_(retiming) {}

    AVSampleFormat Format() const override { return source_.Format(); }
    void Produce(std::uint8_t* out, std::int64_t count) override;

private:
    AudioSource& source_;
    const Retiming& retiming_;
    std::int64_t produced_ = 0;
};

// The layer's name for an interleaved sample format; none for one the
// layer's band-limited sound cannot compute in (64-bit integers), whose
// samples are then picked, as the plugin picks them.
std::optional<SampleFormat> LayerSampleFormat(AVSampleFormat format);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_RETIMED_SAMPLES_H
