// Reads the input's packets once, in file order, and hands them out stream
// by stream: each decoder pulls the next packet of its own stream, and the
// packets of the other streams read on the way wait in their queues. The
// queues hold compressed packets only, as many as the file interleaves
// between the streams' current positions.
#ifndef VELOCITOR_RETIME_TOOL_PACKET_SOURCE_H
#define VELOCITOR_RETIME_TOOL_PACKET_SOURCE_H

#include <deque>
#include <map>
#include <vector>

#include "libav.h"

namespace velocitor::retime_tool {

class PacketSource {
public:
    // Streams not in `streams` are not read.
    PacketSource(AVFormatContext* context, const std::vector<int>& streams);

    // The next packet of `stream`, or null when the file has no more: at
    // its end, or where it cannot be read further (ReadError tells).
    PacketPtr Next(int stream);

    // The error that ended the reading early; 0 at a clean end of the file.
    int ReadError() const { return readError_; }

private:
    AVFormatContext* context_;
    std::map<int, std::deque<PacketPtr>> queues_;
    bool ended_ = false;
    int readError_ = 0;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_PACKET_SOURCE_H
