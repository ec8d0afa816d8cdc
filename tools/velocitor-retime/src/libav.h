// The FFmpeg libraries as this tool uses them: their C headers, owning
// handles for their objects, and their error codes as text.
#ifndef VELOCITOR_RETIME_TOOL_LIBAV_H
#define VELOCITOR_RETIME_TOOL_LIBAV_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace velocitor::retime_tool {

struct InputFormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFreer>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleFreer>;

// Allocations that only fail when memory is gone; they throw std::bad_alloc.
FramePtr NewFrame();
PacketPtr NewPacket();
CodecContextPtr NewCodecContext(const AVCodec* codec);

// swr_alloc_set_opts2 with a converter that changes only the sample format
// (and so copies samples exactly); throws std::bad_alloc when it fails.
ResamplePtr NewFormatConverter(const AVChannelLayout& layout, int rate, AVSampleFormat from, AVSampleFormat to);

// "Invalid data found when processing input" for AVERROR_INVALIDDATA.
std::string ErrorText(int error);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_LIBAV_H
