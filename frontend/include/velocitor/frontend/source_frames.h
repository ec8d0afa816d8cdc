// Source frame numbers as a glue asks its child for them.
#ifndef VELOCITOR_FRONTEND_SOURCE_FRAMES_H
#define VELOCITOR_FRONTEND_SOURCE_FRAMES_H

#include <cstdint>

namespace velocitor {

// The frame to ask of a source of `frameCount` frames for the ramp's source
// frame `frame`: one past its end (a fractional end speed names it) is its
// last frame, and a frame before its start (an output frame asked outside
// the clip) its first. Hosts clamp requests in their caches, but a filter
// called without a cache in front of its child (a tool, a test, another
// host) would hand the child a frame it does not have, and a VapourSynth
// core ends the process on a negative request. Frame properties and the
// script variable still name the ramp's frame.
inline std::int32_t ClampedSourceFrame(std::int32_t frame, std::int32_t frameCount) {
    if (frameCount > 0 && frame > frameCount - 1) return frameCount - 1;
    return frame < 0 ? 0 : frame;
}

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_SOURCE_FRAMES_H
