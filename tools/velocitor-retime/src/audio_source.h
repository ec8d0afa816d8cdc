// One input audio stream decoded in order into a window of interleaved
// samples in the stream's own sample format (planar formats are interleaved,
// bytes unchanged), read by sample number as the batched audio routine asks:
// samples before the audio begins or after it ends are silence, as the host
// gives them. Decoding runs only as far as a read needs, and samples well
// behind the reads are let go, so memory does not grow with the clip.
//
// The silence is either the host's, zero bytes, which for unsigned 8-bit
// samples is -1.0 (what picked samples copy, as in the plugin), or true
// silence, 0.0 (128 for 8-bit samples), for the sound that is computed from
// the samples around a position or stretched.
#ifndef VELOCITOR_RETIME_TOOL_AUDIO_SOURCE_H
#define VELOCITOR_RETIME_TOOL_AUDIO_SOURCE_H

#include <cstdint>
#include <vector>

#include "input_file.h"
#include "libav.h"
#include "packet_source.h"
#include "stream_decoder.h"

namespace velocitor::retime_tool {

class AudioSource {
public:
    enum class Silence { HostBytes, True };

    // `stream` is an audio stream of `input`; sample 0 is the one playing
    // with the first video frame.
    AudioSource(const InputFile& input, PacketSource& packets, int stream, Silence silence);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    int SampleRate() const { return decoder_.Context()->sample_rate; }
    const AVChannelLayout& Layout() const { return decoder_.Context()->ch_layout; }
    // The decoder's sample format, interleaved.
    AVSampleFormat Format() const { return format_; }
    // Bytes of one sample, all channels.
    int BytesPerSample() const { return bytesPerSample_; }
    AVCodecID Codec() const { return decoder_.Stream()->codecpar->codec_id; }
    const StreamDecoder& Decoder() const { return decoder_; }

    // Copies samples `start` to `start + count - 1` into `buffer`. A read
    // may start up to kKeptSeconds before the latest start read so far;
    // an earlier one is an internal error (std::logic_error).
    void Read(void* buffer, std::int64_t start, std::int64_t count);

    // How far back reads may reach.
    static constexpr std::int64_t kKeptSeconds = 2;

private:
    bool DecodeNext();
    void Append(const AVFrame& frame);
    void LetGoBefore(std::int64_t sample);

    const InputFile& input_;
    StreamDecoder decoder_;
    AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
    int bytesPerSample_ = 0;
    std::uint8_t silenceByte_ = 0;
    ResamplePtr interleave_;  // for a planar decoder only
    FramePtr frame_;
    std::vector<std::uint8_t> window_;
    std::int64_t windowStart_ = 0;  // sample number of window_[0]
    std::int64_t windowEnd_ = 0;    // one past the last decoded sample
    std::int64_t audioStart_ = 0;   // sample number of the stream's first sample
    std::int64_t latestRead_ = 0;
    bool ended_ = false;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_AUDIO_SOURCE_H
