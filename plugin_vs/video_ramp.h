// `Ramp`: the retimed video node. Every output frame is the source frame the
// ramp names, shared (copyFrame), with the frame properties the AviSynth+
// plugins write.
#ifndef VELOCITOR_VS_VIDEO_RAMP_H
#define VELOCITOR_VS_VIDEO_RAMP_H

#include <VapourSynth4.h>

namespace velocitor_vs {

void VS_CC CreateVideoRamp(const VSMap* in, VSMap* out, void* userData, VSCore* core, const VSAPI* vsapi);

// `Ramps`: the same for VelocitorRamps' chain of ramps, which also writes
// the ramp's number (VelocitorRamp).
void VS_CC CreateVideoRamps(const VSMap* in, VSMap* out, void* userData, VSCore* core, const VSAPI* vsapi);

}  // namespace velocitor_vs

#endif  // VELOCITOR_VS_VIDEO_RAMP_H
