/*
 * Clamps a source frame number into the clip's range.
 */
#include "velocitor/frontend/source_frame.h"

#include <algorithm>

namespace velocitor {

std::int32_t SourceFrameToRequest(const VelocitorCore& core, std::int32_t sourceFrame) {
    // With zero frames, -1 would put the clamp's bounds out of order, which is undefined.
    const std::int32_t last = std::max<std::int32_t>(core.inputFrameCount - 1, 0);
    return std::clamp<std::int32_t>(sourceFrame, 0, last);
}

}  // namespace velocitor
