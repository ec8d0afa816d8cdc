// What a delivered frame tells the script about its place in the ramp: the
// text of the per-frame script variable and the names of the frame
// properties.
#ifndef VELOCITOR_FRONTEND_FRAME_ANNOTATION_H
#define VELOCITOR_FRONTEND_FRAME_ANNOTATION_H

#include <string>
#include <string_view>

namespace velocitor {

// Frame properties set on every delivered frame when the host supports them.
inline constexpr char kSourceFrameProperty[] = "VelocitorSourceFrame";  // int
inline constexpr char kMultiplierProperty[] = "VelocitorMultiplier";    // float
inline constexpr char kSectionProperty[] = "VelocitorSection";          // string
// With blend_frames: the number of source frames the output frame blends
// (1 where it is one source frame unchanged).
inline constexpr char kBlendFramesProperty[] = "VelocitorBlendFrames";  // int
// VelocitorRamps only: the number of the ramp the frame belongs to.
inline constexpr char kRampProperty[] = "VelocitorRamp";                // int

// "frame:141:multiplier:2.00000000000000000:section:full speed": the source
// frame, the multiplier correctly rounded to exactly 17 decimals, and the
// section name. The same bytes in every process locale.
std::string FrameVariableText(int sourceFrame, double multiplier, std::string_view section);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_FRAME_ANNOTATION_H
