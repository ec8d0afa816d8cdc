// Where the samples of one output audio stream come from, in output order:
// the track asks for the next `count` samples, and the next, and so on.
#ifndef VELOCITOR_RETIME_TOOL_TRACK_SAMPLES_H
#define VELOCITOR_RETIME_TOOL_TRACK_SAMPLES_H

#include <cstdint>

#include "libav.h"

namespace velocitor::retime_tool {

class TrackSamples {
public:
    virtual ~TrackSamples() = default;

    // The interleaved sample format the samples come in.
    virtual AVSampleFormat Format() const = 0;

    // Writes the next `count` output samples into `out`.
    virtual void Produce(std::uint8_t* out, std::int64_t count) = 0;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_TRACK_SAMPLES_H
