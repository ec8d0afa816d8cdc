/*
 * Turns FFmpeg's null and negative results into std::bad_alloc and hands each new object over
 * inside its owning handle, so callers neither test for null nor free by hand.
 */
#include "libav.h"

#include <new>

namespace velocitor::retime_tool {

FramePtr NewFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr NewPacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

CodecContextPtr NewCodecContext(const AVCodec* codec) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    return context;
}

ResamplePtr NewFormatConverter(const AVChannelLayout& layout, int rate, AVSampleFormat from, AVSampleFormat to) {
    SwrContext* converter = nullptr;
    // Older libswresample declares the layouts without const; it does not
    // change them.
    AVChannelLayout* channels = const_cast<AVChannelLayout*>(&layout);
    if (swr_alloc_set_opts2(&converter, channels, to, rate, channels, from, rate, 0, nullptr) < 0 ||
        swr_init(converter) < 0) {
        // The converter is still a raw pointer here, so it is freed by hand before the throw;
        // swr_free accepts the null that a failed allocation leaves.
        swr_free(&converter);
        throw std::bad_alloc();
    }
    return ResamplePtr(converter);
}

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace velocitor::retime_tool
