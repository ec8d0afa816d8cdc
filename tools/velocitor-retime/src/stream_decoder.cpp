/*
 * Drives libavcodec's send and receive calls for one stream: frames are taken from the decoder
 * until it asks for input, then one packet is pulled from the shared source and sent. A failure is
 * kept in error_, and later calls then return false at once.
 */
#include "stream_decoder.h"

#include "failure.h"

namespace velocitor::retime_tool {

StreamDecoder::StreamDecoder(const InputFile& input, int stream, PacketSource& packets)
    : stream_(input.Stream(stream)), streamIndex_(stream), packets_(packets) {
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec)
        Refuse("cannot decode " + input.Path() + ": this libavcodec has no decoder for its " +
               av_get_media_type_string(stream_->codecpar->codec_type) + " codec " +
               avcodec_get_name(stream_->codecpar->codec_id));
    context_ = NewCodecContext(codec);
    int status = avcodec_parameters_to_context(context_.get(), stream_->codecpar);
    if (status >= 0) {
        // The codec parameters carry no time base, so the decoder is told here, before it opens,
        // what unit the packets' timestamps count in.
        context_->pkt_timebase = stream_->time_base;
        context_->thread_count = 0;  // as many as the machine has
        status = avcodec_open2(context_.get(), codec, nullptr);
    }
    if (status < 0)
        Refuse("cannot decode " + input.Path() + ": the " + codec->name + " decoder does not open (" +
               ErrorText(status) + ")");
}

bool StreamDecoder::Receive(AVFrame* frame) {
    if (error_ != 0) return false;
    for (;;) {
        const int received = avcodec_receive_frame(context_.get(), frame);
        if (received == 0) return true;
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            error_ = received;
            return false;
        }
        PacketPtr packet = packets_.Next(streamIndex_);
        // Checked before the end of the stream is considered: a failed read also gives no packet
        // and would otherwise pass for a normal end.
        if (!packet && packets_.ReadError() != 0) {
            error_ = packets_.ReadError();
            return false;
        }
        // The first missing packet is sent on as null, which makes the decoder release the frames
        // it has delayed; this happens once.
        if (!packet && flushed_) return false;
        if (!packet) flushed_ = true;
        const int sent = avcodec_send_packet(context_.get(), packet.get());
        if (sent < 0 && sent != AVERROR_EOF) {
            error_ = sent;
            return false;
        }
    }
}

}  // namespace velocitor::retime_tool
