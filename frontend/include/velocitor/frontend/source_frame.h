// Which source frame a glue asks for to show an output frame.
#ifndef VELOCITOR_FRONTEND_SOURCE_FRAME_H
#define VELOCITOR_FRONTEND_SOURCE_FRAME_H

#include <cstdint>

#include "velocitor/core.h"

namespace velocitor {

// The ramp's source frame clamped to the clip, 0 .. inputFrameCount - 1. A
// fractional end speed can name the frame one past the source's end, and
// an output frame outside the clip any frame at all; the clip's own end
// frames are shown there, and no glue ever asks for a frame its source does
// not have (a negative request ends a VapourSynth process). The frame
// properties and the script variable still name the ramp's frame.
std::int32_t SourceFrameToRequest(const VelocitorCore& core, std::int32_t sourceFrame);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_SOURCE_FRAME_H
