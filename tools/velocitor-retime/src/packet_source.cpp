/*
 * Demultiplexes on demand: a call for one stream reads the file forward until that stream has a
 * packet, queueing what it passes for the other chosen streams.
 */
#include "packet_source.h"

namespace velocitor::retime_tool {

PacketSource::PacketSource(AVFormatContext* context, const std::vector<int>& streams) : context_(context) {
    for (unsigned i = 0; i < context->nb_streams; ++i) context->streams[i]->discard = AVDISCARD_ALL;
    for (int stream : streams) {
        context->streams[stream]->discard = AVDISCARD_DEFAULT;
        // Creates the empty queue; Next throws std::out_of_range for a stream that has none.
        queues_[stream];
    }
}

PacketPtr PacketSource::Next(int stream) {
    std::deque<PacketPtr>& queue = queues_.at(stream);
    while (queue.empty() && !ended_) {
        PacketPtr packet = NewPacket();
        const int status = av_read_frame(context_, packet.get());
        if (status < 0) {
            // Stops further reading for every stream, though packets already queued are still
            // handed out before null.
            ended_ = true;
            if (status != AVERROR_EOF) readError_ = status;
            break;
        }
        const auto wanted = queues_.find(packet->stream_index);
        if (wanted != queues_.end()) wanted->second.push_back(std::move(packet));
    }
    if (queue.empty()) return nullptr;
    PacketPtr packet = std::move(queue.front());
    queue.pop_front();
    return packet;
}

}  // namespace velocitor::retime_tool
