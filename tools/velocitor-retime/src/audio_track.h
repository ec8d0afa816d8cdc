// One output audio stream: every sample a copy of the source sample the
// ramp names (on the picture's timeline with sync_audio, on the core's own
// without), picked by the plugin's own batched routine, then encoded.
// The track lasts as long as the retimed video; past the end of the
// retimed audio the host plays silence, and so does the track.
#ifndef VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H
#define VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H

#include <cstdint>
#include <vector>

#include "audio_source.h"
#include "command_line.h"
#include "libav.h"
#include "output_file.h"
#include "velocitor/frontend/arguments.h"

namespace velocitor::retime_tool {

class AudioTrack {
public:
    // `ramp` is the call resolved for this stream's rate; `outputSamples`
    // the track's length.
    AudioTrack(OutputFile& output, AudioSource& source, const ResolvedRamp& ramp, std::int64_t outputSamples,
               const EncodingChoices& choices);

    // Encodes the output samples before `outputSample` that fill whole
    // encoder frames.
    void WriteUntil(std::int64_t outputSample);

    // Encodes the rest of the track and what the encoder still holds.
    void Finish();

    const AVCodec& Codec() const { return *context_->codec; }

private:
    void Remap(std::int64_t until);
    void EncodePending(bool all);
    void Send(const AVFrame* frame);

    OutputFile& output_;
    AudioSource& source_;
    const ResolvedRamp& ramp_;
    std::int64_t outputSamples_;
    CodecContextPtr context_;
    AVStream* stream_ = nullptr;
    ResamplePtr convert_;  // when the encoder takes another sample format
    int frameSamples_ = 0;
    std::vector<std::uint8_t> pending_;  // remapped, not yet encoded
    std::int64_t pendingStart_ = 0;      // output sample of pending_[0]
    std::int64_t remapped_ = 0;          // output samples remapped so far
    PacketPtr packet_;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H
