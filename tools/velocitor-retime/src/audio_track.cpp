/*
 * Encodes one audio stream piece by piece. The constructor chooses and opens the encoder and adds
 * the output stream; WriteUntil then advances the track, and Finish completes it. Samples go from
 * samples_ into pending_, are cut into encoder frames by EncodePending, and leave through Send as
 * packets for the output file. Finish must come last, because it ends the encoder's input. The
 * output file and the TrackSamples are held by reference and must outlive the track.
 */
#include "audio_track.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "encoder_choice.h"
#include "failure.h"

namespace velocitor::retime_tool {

namespace {

// Samples per frame handed to encoders that take any number.
constexpr int kFreeFrameSamples = 4096;

// An encoder without a list states no restriction, so it counts as taking any format; the rate and
// layout checks below treat a missing list the same way.
bool Supports(const AVCodec& encoder, AVSampleFormat format) {
    if (!encoder.sample_fmts) return true;
    for (const AVSampleFormat* f = encoder.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == format) return true;
    }
    return false;
}

// The source's format when the encoder takes it, else its planar twin,
// else the encoder's first.
AVSampleFormat EncoderFormat(const AVCodec& encoder, AVSampleFormat source) {
    if (Supports(encoder, source)) return source;
    // Packed and planar twins hold the same values, so for 16-bit source samples an encoder that
    // takes only planar 16-bit loses nothing.
    if (Supports(encoder, av_get_planar_sample_fmt(source))) return av_get_planar_sample_fmt(source);
    // The list cannot be null here, as Supports would have accepted the source's format.
    return encoder.sample_fmts[0];
}

// The list ends with a rate of 0.
bool SupportsRate(const AVCodec& encoder, int rate) {
    if (!encoder.supported_samplerates) return true;
    for (const int* r = encoder.supported_samplerates; *r != 0; ++r) {
        if (*r == rate) return true;
    }
    return false;
}

// The list ends with a layout of no channels.
bool SupportsLayout(const AVCodec& encoder, const AVChannelLayout& layout) {
    if (!encoder.ch_layouts) return true;
    for (const AVChannelLayout* l = encoder.ch_layouts; l->nb_channels != 0; ++l) {
        if (av_channel_layout_compare(l, &layout) == 0) return true;
    }
    return false;
}

}  // namespace

AudioTrack::AudioTrack(OutputFile& output, const AudioSource& source, TrackSamples& samples,
                       std::int64_t outputSamples, const EncodingChoices& choices)
    : output_(output),
      samples_(samples),
      bytesPerSample_(av_get_bytes_per_sample(samples.Format()) * source.Layout().nb_channels),
      outputSamples_(outputSamples),
      packet_(NewPacket()) {
    const AVCodec* encoder = ChooseAudioEncoder(*output.Format(), choices.audioCodec, source.Codec());
    const std::string name = encoder->name;
    // Rate and layout are refused rather than converted: convert_ changes the sample format alone,
    // and the sample counts below rely on an unchanged rate.
    if (!SupportsRate(*encoder, source.SampleRate()))
        Refuse("the " + name + " encoder cannot take audio at " + std::to_string(source.SampleRate()) +
               " Hz: choose another with --audio-codec");
    char layoutText[128] = {};
    av_channel_layout_describe(&source.Layout(), layoutText, sizeof layoutText);
    if (!SupportsLayout(*encoder, source.Layout()))
        Refuse("the " + name + " encoder cannot take " + layoutText + " audio: choose another with --audio-codec");

    context_ = NewCodecContext(encoder);
    AVCodecContext& c = *context_;
    c.sample_rate = source.SampleRate();
    c.sample_fmt = EncoderFormat(*encoder, source.Format());
    if (av_channel_layout_copy(&c.ch_layout, &source.Layout()) < 0) throw std::bad_alloc();
    // One tick per sample, so a frame's pts is simply its first sample's number.
    c.time_base = AVRational{1, c.sample_rate};
    if (choices.audioBitrate) c.bit_rate = *choices.audioBitrate;
    // Such containers keep the codec's headers apart from the packets; the flag takes effect only
    // if set before the encoder is opened.
    if (output.Format()->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int status = avcodec_open2(&c, encoder, nullptr);
    if (status < 0)
        Refuse("the " + name + " encoder does not open for " + std::to_string(c.sample_rate) + " Hz " + layoutText +
               " audio (" + ErrorText(status) + ")");
    // frame_size is filled in by avcodec_open2, so this cannot be decided earlier. It stays 0 for
    // encoders such as PCM that have no fixed frame.
    const bool anySize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c.frame_size <= 0;
    frameSamples_ = anySize ? kFreeFrameSamples : c.frame_size;

    // Compared with the format of the samples produced, which need not be the source's format that
    // guided the encoder's choice.
    if (c.sample_fmt != samples.Format())
        convert_ = NewFormatConverter(c.ch_layout, c.sample_rate, samples.Format(), c.sample_fmt);
    stream_ = output.AddStream(c);
}

// A position past the track's end is capped, so the caller may round up. Samples short of a whole
// frame wait in pending_ for the next call.
void AudioTrack::WriteUntil(std::int64_t outputSample) {
    Produce(std::min(outputSample, outputSamples_));
    EncodePending(false);
}

// The order matters: the last samples are produced, then sent even as a short frame, and only then
// does the null frame tell the encoder to give up what it holds.
void AudioTrack::Finish() {
    Produce(outputSamples_);
    EncodePending(true);
    Send(nullptr);
}

// Asks for each output sample once and in order; a position already reached does nothing.
void AudioTrack::Produce(std::int64_t until) {
    if (until <= produced_) return;
    const std::size_t at = pending_.size();
    pending_.resize(at + static_cast<std::size_t>(until - produced_) * bytesPerSample_);
    samples_.Produce(pending_.data() + at, until - produced_);
    produced_ = until;
}

// With frames of 1024 and 2500 samples pending, two frames go out and 452 samples stay. With
// `all`, those 452 follow as a last short frame.
void AudioTrack::EncodePending(bool all) {
    const int bytesPerSample = bytesPerSample_;
    std::size_t used = 0;
    for (;;) {
        const std::int64_t available = static_cast<std::int64_t>((pending_.size() - used) / bytesPerSample);
        if (available == 0 || (!all && available < frameSamples_)) break;
        const int samples = static_cast<int>(std::min<std::int64_t>(available, frameSamples_));
        // A fresh frame each time, because the encoder may keep a reference to the last one's
        // buffer.
        FramePtr frame = NewFrame();
        frame->nb_samples = samples;
        frame->format = context_->sample_fmt;
        frame->sample_rate = context_->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &context_->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::bad_alloc();
        const std::uint8_t* in = pending_.data() + used;
        if (convert_) {
            // The rate is the same on both sides, so any other count means lost samples and a
            // track drifting from its picture.
            if (swr_convert(convert_.get(), frame->extended_data, samples, &in, samples) != samples)
                throw std::runtime_error("converting the audio for its encoder lost samples");
        } else {
            std::memcpy(frame->extended_data[0], in, static_cast<std::size_t>(samples) * bytesPerSample);
        }
        frame->pts = pendingStart_;
        pendingStart_ += samples;
        used += static_cast<std::size_t>(samples) * bytesPerSample;
        Send(frame.get());
    }
    // Erased once after the loop, so the remainder is moved once per call and not once per frame.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

// Takes out every packet that is ready after each frame, so the encoder has room for the next one.
// EAGAIN means it wants more input; EOF means it is drained after the null frame.
void AudioTrack::Send(const AVFrame* frame) {
    const std::string name = context_->codec->name;
    int status = avcodec_send_frame(context_.get(), frame);
    if (status < 0) Refuse("the " + name + " encoder failed: " + ErrorText(status));
    for (;;) {
        status = avcodec_receive_packet(context_.get(), packet_.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        if (status < 0) Refuse("the " + name + " encoder failed: " + ErrorText(status));
        // Packet times are in the encoder's time base, which goes along because the container's
        // stream may use another.
        output_.Write(packet_.get(), context_->time_base, stream_);
    }
}

}  // namespace velocitor::retime_tool
