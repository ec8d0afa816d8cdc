// One output audio stream: the samples its TrackSamples make, in the
// source stream's rate, channels and (where the encoder takes it) sample
// format, encoded. The track lasts as long as the retimed video.
#ifndef VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H
#define VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H

#include <cstdint>
#include <vector>

#include "audio_source.h"
#include "command_line.h"
#include "libav.h"
#include "output_file.h"
#include "track_samples.h"

namespace velocitor::retime_tool {

class AudioTrack {
public:
    // `source` is the stream retimed, `samples` what the track is made of;
    // `outputSamples` the track's length.
    AudioTrack(OutputFile& output, const AudioSource& source, TrackSamples& samples, std::int64_t outputSamples,
               const EncodingChoices& choices);

    // Encodes the output samples before `outputSample` that fill whole
    // encoder frames.
    void WriteUntil(std::int64_t outputSample);

    // Encodes the rest of the track and what the encoder still holds.
    void Finish();

    const AVCodec& Codec() const { return *context_->codec; }

private:
    void Produce(std::int64_t until);
    void EncodePending(bool all);
    void Send(const AVFrame* frame);

    OutputFile& output_;
    TrackSamples& samples_;
    int bytesPerSample_ = 0;  // of the samples' format
    std::int64_t outputSamples_;
    CodecContextPtr context_;
    AVStream* stream_ = nullptr;
    ResamplePtr convert_;  // when the encoder takes another sample format
    int frameSamples_ = 0;
    std::vector<std::uint8_t> pending_;  // produced, not yet encoded
    std::int64_t pendingStart_ = 0;      // output sample of pending_[0]
    std::int64_t produced_ = 0;          // output samples produced so far
    PacketPtr packet_;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_AUDIO_TRACK_H
