/*
 * Turns source frames into packets of the output's video stream. The constructor chooses the
 * encoder, gives it the decoder's picture properties, opens it and then adds the stream. Write
 * makes a reference to each frame, converted first if the pixel format differs, and Send passes it
 * in and writes out the packets that are ready. Finish has to follow the last Write, because its
 * null frame makes the encoder release what it has delayed.
 */
#include "video_encoder.h"

#include <new>

#include "encoder_choice.h"
#include "failure.h"

namespace velocitor::retime_tool {

namespace {

bool Supports(const AVCodec& encoder, AVPixelFormat format) {
    if (!encoder.pix_fmts) return true;  // the encoder does not say: it takes any
    for (const AVPixelFormat* f = encoder.pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == format) return true;
    }
    return false;
}

AVPixelFormat OutputPixelFormat(const AVCodec& encoder, AVPixelFormat input) {
    if (Supports(encoder, input)) return input;
    // Reached only when the encoder lists its formats, so the list is not null here. libavcodec
    // picks the entry that loses least from the input; the 0 tells it that alpha need not be kept.
    const AVPixelFormat best = avcodec_find_best_pix_fmt_of_list(encoder.pix_fmts, input, 0, nullptr);
    if (best == AV_PIX_FMT_NONE)
        Refuse(std::string("the ") + encoder.name + " encoder takes no pixel format the " +
               av_get_pix_fmt_name(input) + " video can be converted to");
    return best;
}

// Sets a private option of the encoder; refuses one it does not have.
void SetEncoderOption(AVCodecContext& context, const char* option, const std::string& value) {
    // Searches the encoder's private options only, not the general codec ones. The value is parsed
    // from text, so a malformed or out-of-range one comes back as a negative status.
    const int status = av_opt_set(context.priv_data, option, value.c_str(), 0);
    if (status == AVERROR_OPTION_NOT_FOUND)
        RefuseUsage(std::string("the ") + context.codec->name + " encoder has no " + option + " setting (--" + option +
                    ")");
    if (status < 0)
        RefuseUsage(std::string("the ") + context.codec->name + " encoder does not take " + option + " " + value +
                    " (" + ErrorText(status) + ")");
}

}  // namespace

VideoEncoder::VideoEncoder(OutputFile& output, const AVCodecContext& decoder, const AVStream& input,
                           AVRational frameRate, const EncodingChoices& choices)
    : output_(output), packet_(NewPacket()) {
    const AVCodec* encoder = ChooseVideoEncoder(*output.Format(), choices.videoCodec);
    context_ = NewCodecContext(encoder);
    AVCodecContext& c = *context_;
    c.width = decoder.width;
    c.height = decoder.height;
    c.pix_fmt = OutputPixelFormat(*encoder, decoder.pix_fmt);
    converts_ = c.pix_fmt != decoder.pix_fmt;
    c.framerate = frameRate;
    // One tick is one frame, which lets Write use the output index as the timestamp. At 30000/1001
    // frames per second a tick is 1001/30000 s, so frame 30 plays at 1.001 s.
    c.time_base = av_inv_q(frameRate);
    // The container's aspect ratio wins over the codec's; a numerator of 0 means the container
    // does not state one.
    c.sample_aspect_ratio = input.sample_aspect_ratio.num > 0 ? input.sample_aspect_ratio : decoder.sample_aspect_ratio;
    c.color_range = decoder.color_range;
    c.color_primaries = decoder.color_primaries;
    c.color_trc = decoder.color_trc;
    c.colorspace = decoder.colorspace;
    c.chroma_sample_location = decoder.chroma_sample_location;
    c.field_order = decoder.field_order;
    c.thread_count = 0;
    // Containers with this flag, such as MP4, keep the codec headers once in the stream's header
    // instead of in the packets. The encoder has to know before it opens, as it does for the
    // options below.
    if (output.Format()->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (choices.crf) SetEncoderOption(c, "crf", *choices.crf);
    if (choices.preset) SetEncoderOption(c, "preset", *choices.preset);
    const int status = avcodec_open2(&c, encoder, nullptr);
    if (status < 0)
        Refuse(std::string("the ") + encoder->name + " encoder does not open for " + std::to_string(c.width) + "x" +
               std::to_string(c.height) + " " + av_get_pix_fmt_name(c.pix_fmt) + " video (" + ErrorText(status) + ")");
    stream_ = output.AddStream(c);
}

void VideoEncoder::Write(const AVFrame& frame, std::int32_t sourceIndex, std::int64_t outputIndex) {
    FramePtr picture = NewFrame();
    // The reference shares the pixels but has its own timestamp and picture type, so setting them
    // leaves the caller's frame, or the cached conversion, untouched when it is shown again.
    const int status = av_frame_ref(picture.get(), converts_ ? &Converted(frame, sourceIndex) : &frame);
    if (status < 0) throw std::bad_alloc();
    picture->pts = outputIndex;
    // The encoder chooses the frame types of its own stream.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    Send(picture.get());
}

void VideoEncoder::Finish() { Send(nullptr); }

const AVFrame& VideoEncoder::Converted(const AVFrame& frame, std::int32_t sourceIndex) {
    // Source frames shown as 4, 4, 5 are converted twice, not three times. The initial -1 matches
    // no index from 0 up, so converted_ is filled before it is first returned.
    if (convertedIndex_ == sourceIndex) return *converted_;
    const AVCodecContext& c = *context_;
    // Built from the first frame and reused, so later frames must have the same size and format;
    // VideoSource refuses input that changes them.
    if (!scale_) {
        scale_.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), c.width,
                                    c.height, c.pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                    nullptr, nullptr, nullptr));
        if (!scale_)
            Refuse(std::string("cannot convert ") + av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)) +
                   " video to " + av_get_pix_fmt_name(c.pix_fmt) + " for the " + c.codec->name + " encoder");
    }
    // A fresh buffer each time: the encoder may still hold the last one.
    converted_ = NewFrame();
    converted_->format = c.pix_fmt;
    converted_->width = c.width;
    converted_->height = c.height;
    if (av_frame_get_buffer(converted_.get(), 0) < 0) throw std::bad_alloc();
    // sws_scale writes pixels only, so colour tags and other metadata are copied here. Format and
    // size are not among these properties and had to be set before the buffer was allocated.
    av_frame_copy_props(converted_.get(), &frame);
    sws_scale(scale_.get(), frame.data, frame.linesize, 0, frame.height, converted_->data, converted_->linesize);
    convertedIndex_ = sourceIndex;
    return *converted_;
}

void VideoEncoder::Send(const AVFrame* frame) {
    int status = avcodec_send_frame(context_.get(), frame);
    if (status < 0) Refuse(std::string("the ") + context_->codec->name + " encoder failed: " + ErrorText(status));
    // A frame may yield no packet or several. Draining until EAGAIN makes room for the next frame,
    // so a send need not be retried; AVERROR_EOF ends the drain after the null frame.
    for (;;) {
        status = avcodec_receive_packet(context_.get(), packet_.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        if (status < 0) Refuse(std::string("the ") + context_->codec->name + " encoder failed: " + ErrorText(status));
        output_.Write(packet_.get(), context_->time_base, stream_);
    }
}

}  // namespace velocitor::retime_tool
