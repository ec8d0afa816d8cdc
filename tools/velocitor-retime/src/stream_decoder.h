// One input stream decoded in order: packets from the shared packet source
// in, frames out.
#ifndef VELOCITOR_RETIME_TOOL_STREAM_DECODER_H
#define VELOCITOR_RETIME_TOOL_STREAM_DECODER_H

#include "input_file.h"
#include "libav.h"
#include "packet_source.h"

namespace velocitor::retime_tool {

class StreamDecoder {
public:
    // Opens the stream's decoder with as many threads as it likes. Refuses
    // a stream this libavcodec has no decoder for.
    StreamDecoder(const InputFile& input, int stream, PacketSource& packets);

    AVCodecContext* Context() const { return context_.get(); }
    const AVStream* Stream() const { return stream_; }

    // The next frame of the stream, in presentation order, into `frame`.
    // False at the stream's end, and where a packet cannot be read or
    // decoded (Error tells which).
    bool Receive(AVFrame* frame);

    // The read or decode error that ended the stream early; 0 otherwise.
    int Error() const { return error_; }

private:
    const AVStream* stream_;
    int streamIndex_;
    PacketSource& packets_;
    CodecContextPtr context_;
    bool flushed_ = false;
    int error_ = 0;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_STREAM_DECODER_H
