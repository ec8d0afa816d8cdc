// Output samples that are each a copy of the source sample the ramp names
// (on the picture's timeline with sync_audio, on the core's own without),
// picked by the plugin's own batched routine. Past the end of the retimed
// audio the host plays silence, and so do these.
#ifndef VELOCITOR_RETIME_TOOL_PICKED_SAMPLES_H
#define VELOCITOR_RETIME_TOOL_PICKED_SAMPLES_H

#include "audio_source.h"
#include "track_samples.h"
#include "velocitor/frontend/arguments.h"

namespace velocitor::retime_tool {

class PickedSamples final : public TrackSamples {
public:
    // `ramp` is the call resolved for the source's rate.
    PickedSamples(AudioSource& source, const ResolvedRamp& ramp) : source_(source), ramp_(ramp) {}

    AVSampleFormat Format() const override { return source_.Format(); }
    void Produce(std::uint8_t* out, std::int64_t count) override;

private:
    AudioSource& source_;
    const ResolvedRamp& ramp_;
    std::int64_t produced_ = 0;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_PICKED_SAMPLES_H
