/*
 * Serves reads by sample number from a stream that is decoded strictly forwards. Read pulls frames
 * through DecodeNext and Append until the window reaches the end of the request, copies what
 * overlaps, fills the rest with silence, and then lets LetGoBefore drop old samples. Sample
 * numbers count from the first video frame, and the window's start, end and bytes must change
 * together. Reads should move broadly forwards, since dropped samples cannot be decoded again.
 */
#include "audio_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "failure.h"

namespace velocitor::retime_tool {

namespace {

// A stream that states no start time counts as starting at 0.
double StartSeconds(const AVStream& stream) {
    return stream.start_time == AV_NOPTS_VALUE ? 0.0 : stream.start_time * av_q2d(stream.time_base);
}

}  // namespace

AudioSource::AudioSource(const InputFile& input, PacketSource& packets, int stream, Silence silence)
    : input_(input), decoder_(input, stream, packets), frame_(NewFrame()) {
    const AVCodecContext& c = *decoder_.Context();
    if (c.ch_layout.nb_channels < 1 || c.sample_rate < 1 || c.sample_fmt == AV_SAMPLE_FMT_NONE)
        Refuse(input.Path() + "'s audio stream " + std::to_string(stream) +
               " has no channels, sample rate or sample format it can be read with");
    format_ = av_get_packed_sample_fmt(c.sample_fmt);
    bytesPerSample_ = av_get_bytes_per_sample(format_) * c.ch_layout.nb_channels;
    // Unsigned 8-bit samples have their midpoint at 0x80; in the signed and floating-point formats
    // zero bytes are already 0.0.
    if (silence == Silence::True && format_ == AV_SAMPLE_FMT_U8) silenceByte_ = 0x80;
    if (av_sample_fmt_is_planar(c.sample_fmt))
        interleave_ = NewFormatConverter(c.ch_layout, c.sample_rate, c.sample_fmt, format_);
    // Line the audio up with the picture: the host's sample 0 plays with
    // frame 0.
    const double lead = StartSeconds(*input.Stream(stream)) - StartSeconds(*input.Stream(input.VideoStreamIndex()));
    // Audio starting 0.5 s after the picture at 48000 Hz gives 24000, so samples 0 to 23999 are
    // silence. Audio starting before the picture gives a negative number.
    audioStart_ = std::llround(lead * c.sample_rate);
    windowStart_ = windowEnd_ = audioStart_;
    latestRead_ = audioStart_;
}

AudioSource::~AudioSource() = default;

void AudioSource::Read(void* buffer, std::int64_t start, std::int64_t count) {
    if (count <= 0) return;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int64_t end = start + count;
    // The end of the stream is remembered, so later reads past it go straight to silence without
    // asking the decoder again.
    while (!ended_ && windowEnd_ < end) {
        if (!DecodeNext()) ended_ = true;
    }
    // Only samples that existed and were dropped are an error. While windowStart_ is still
    // audioStart_, or when the read ends before the audio begins, the missing part is leading
    // silence.
    if (start < windowStart_ && windowStart_ > audioStart_ && end > audioStart_)
        throw std::logic_error("audio sample " + std::to_string(start) + " has left the window");
    // Silence before the audio begins and after it ends.
    const std::int64_t from = std::min(std::max(start, windowStart_), end);
    // Both bounds are clamped so that the three lengths are never negative and add up to count.
    // With a window of 24000 to 30000, reading 2000 samples from 23000 gives from 24000 and to
    // 25000: 1000 silent, 1000 copied, none after.
    const std::int64_t to = std::max(from, std::min(end, windowEnd_));
    const std::size_t bytes = static_cast<std::size_t>(bytesPerSample_);
    std::memset(out, silenceByte_, static_cast<std::size_t>(from - start) * bytes);
    std::memcpy(out + (from - start) * bytes, window_.data() + (from - windowStart_) * bytes,
                static_cast<std::size_t>(to - from) * bytes);
    std::memset(out + (to - start) * bytes, silenceByte_, static_cast<std::size_t>(end - to) * bytes);

    latestRead_ = std::max(latestRead_, start);
    // Measured from the furthest start, so a read that steps back does not change what is kept.
    LetGoBefore(latestRead_ - kKeptSeconds * SampleRate());
}

bool AudioSource::DecodeNext() {
    if (!decoder_.Receive(frame_.get())) {
        // Receive also returns false at the plain end of the stream; only the decoder's error
        // tells damage from that end.
        if (decoder_.Error() != 0)
            Refuse(input_.Path() + " is truncated or damaged: its audio stream " +
                   std::to_string(decoder_.Stream()->index) + " cannot be decoded after " +
                   std::to_string(windowEnd_ - audioStart_) + " samples (" + ErrorText(decoder_.Error()) + ")");
        return false;
    }
    Append(*frame_);
    av_frame_unref(frame_.get());
    return true;
}

void AudioSource::Append(const AVFrame& frame) {
    const AVCodecContext& c = *decoder_.Context();
    // The window has one sample size and layout throughout, so a frame that differs could not be
    // addressed by sample number.
    if (frame.format != c.sample_fmt || frame.sample_rate != c.sample_rate ||
        av_channel_layout_compare(&frame.ch_layout, &c.ch_layout) != 0)
        Refuse(input_.Path() + "'s audio stream " + std::to_string(decoder_.Stream()->index) +
               " changes its sample format, rate or channels: velocitor-retime needs one throughout");
    const std::size_t bytes = static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(bytesPerSample_);
    const std::size_t at = window_.size();
    window_.resize(at + bytes);
    if (interleave_) {
        std::uint8_t* target = window_.data() + at;
        const int converted = swr_convert(interleave_.get(), &target, frame.nb_samples,
                                          const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        // A short count would leave unfilled bytes in the window and shift every later sample
        // against its number.
        if (converted != frame.nb_samples) throw std::runtime_error("interleaving the audio lost samples");
    } else {
        std::memcpy(window_.data() + at, frame.extended_data[0], bytes);
    }
    windowEnd_ += frame.nb_samples;
}

void AudioSource::LetGoBefore(std::int64_t sample) {
    // Capped at windowEnd_, since a read may start beyond what was decoded. In a window of 200000
    // samples, 90000 dead ones stay for now, while 100000 are erased.
    const std::int64_t dropped = std::min(sample, windowEnd_) - windowStart_;
    // Move the rest down only once the dead part is as big as the live one,
    // so each byte is moved a bounded number of times.
    if (dropped <= 0 || static_cast<std::size_t>(dropped * bytesPerSample_) < window_.size() / 2) return;
    window_.erase(window_.begin(), window_.begin() + dropped * bytesPerSample_);
    windowStart_ += dropped;
}

}  // namespace velocitor::retime_tool
