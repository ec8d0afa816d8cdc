// The output's video: source frames re-encoded unchanged, in the input's
// pixel format, size, aspect ratio, colour properties and frame rate where
// the encoder takes them. A frame is converted only when the encoder cannot
// take the input's pixel format, and only when it is shown.
#ifndef VELOCITOR_RETIME_TOOL_VIDEO_ENCODER_H
#define VELOCITOR_RETIME_TOOL_VIDEO_ENCODER_H

#include <cstdint>

#include "command_line.h"
#include "libav.h"
#include "output_file.h"

namespace velocitor::retime_tool {

class VideoEncoder {
public:
    // Opens the encoder for frames like those `decoder` makes and adds its
    // stream to `output`. Refuses settings the encoder does not take.
    VideoEncoder(OutputFile& output, const AVCodecContext& decoder, const AVStream& input, AVRational frameRate,
                 const EncodingChoices& choices);

    // Encodes source frame `sourceIndex` (decoded as `frame`) as output frame
    // `outputIndex`. Output frames come in order; a source frame shown
    // again is converted once.
    void Write(const AVFrame& frame, std::int32_t sourceIndex, std::int64_t outputIndex);

    // Encodes what the encoder still holds.
    void Finish();

    const AVCodec& Codec() const { return *context_->codec; }
    bool Converts() const { return converts_; }

private:
    void Send(const AVFrame* frame);
    const AVFrame& Converted(const AVFrame& frame, std::int32_t sourceIndex);

    OutputFile& output_;
    CodecContextPtr context_;
    AVStream* stream_ = nullptr;
    bool converts_ = false;
    ScalePtr scale_;
    FramePtr converted_;
    std::int32_t convertedIndex_ = -1;
    PacketPtr packet_;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_VIDEO_ENCODER_H
