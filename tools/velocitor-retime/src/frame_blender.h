// blend_frames for decoded frames: the output frame of a blend of source
// frames in their own pixel format, by the layer's plane blend, before the
// encoder converts anything. Formats whose samples are whole bytes or
// little-endian 16-bit words with nothing else in them, or 32-bit floats,
// are blended: planar YUV, RGB and gray at 8 to 16 bits and float, with
// alpha, semi-planar (NV12) and packed RGB and YUYV, component by component.
#ifndef VELOCITOR_RETIME_TOOL_FRAME_BLENDER_H
#define VELOCITOR_RETIME_TOOL_FRAME_BLENDER_H

#include <cstddef>
#include <optional>
#include <string>

#include "libav.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/frame_blend.h"

namespace velocitor::retime_tool {

// Why frames of `format` cannot be blended, or nothing when they can.
std::optional<std::string> WhyNotBlendable(AVPixelFormat format);

// A new frame of the sources' format and size, each sample the weighted sum
// of the sources' (sources[k] weighs weights.frames[k].weight). The
// format must be blendable.
FramePtr BlendFrames(const AVFrame* const* sources, const BlendWeights& weights);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_FRAME_BLENDER_H
