// Source frame numbers as a glue asks its child for them.
#ifndef VELOCITOR_FRONTEND_SOURCE_FRAMES_H
#define VELOCITOR_FRONTEND_SOURCE_FRAMES_H

#include <cstdint>

namespace velocitor {

// The frame to ask of a source of `frameCount` frames: one past its end is
// its last frame. Hosts clamp requests in their caches, but a filter called
// without a cache in front of its child (a tool, a test, another host) would
// hand the child a frame it does not have.
inline std::int32_t ClampedSourceFrame(std::int32_t frame, std::int32_t frameCount) {
    return frameCount > 0 && frame > frameCount - 1 ? frameCount - 1 : frame;
}

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_SOURCE_FRAMES_H
