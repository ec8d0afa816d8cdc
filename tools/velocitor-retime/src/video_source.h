// The input's video decoded once, in order, with a small window of the most
// recently decoded frames: the ramp asks for source frames in an order that
// only ever steps back a little (594, 594, 593, 593, 594 in a slow ramp), so
// memory does not grow with the clip's length. Frames come out as the
// decoder made them; nothing is converted here.
#ifndef VELOCITOR_RETIME_TOOL_VIDEO_SOURCE_H
#define VELOCITOR_RETIME_TOOL_VIDEO_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "input_file.h"
#include "libav.h"
#include "packet_source.h"
#include "stream_decoder.h"

namespace velocitor::retime_tool {

class VideoSource {
public:
    // Keeps the last `window` decoded frames (at least 1).
    VideoSource(const InputFile& input, PacketSource& packets, const VideoTiming& timing, std::size_t window);

    // Source frame `index` (0 to frameCount - 1), decoding up to it. Refuses
    // a file whose video ends before that frame, cannot be decoded there,
    // changes its picture size or format, or whose timestamps show a
    // variable frame rate. An index that has left the window is an internal
    // error (std::logic_error).
    const AVFrame& Frame(std::int32_t index);

    // Decodes what is left of the video, so that a file with more or fewer
    // frames than it was measured to have is refused.
    void ReadToEnd();

    const AVCodecContext& Decoder() const { return *decoder_.Context(); }
    const AVStream& Stream() const { return *decoder_.Stream(); }

private:
    // Decodes the next frame into the window; false at the video's end.
    bool DecodeNext();
    void CheckFrame(const AVFrame& frame, std::int32_t index);
    [[noreturn]] void RefuseEarlyEnd() const;

    const InputFile& input_;
    StreamDecoder decoder_;
    VideoTiming timing_;
    std::size_t window_;
    std::deque<FramePtr> frames_;     // frames_[i] is source frame decoded_ - frames_.size() + i
    std::int32_t decoded_ = 0;        // frames decoded so far
    std::int64_t firstTimestamp_ = AV_NOPTS_VALUE;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_VIDEO_SOURCE_H
