// `RampAudio`: the retimed audio node, counted in a video node's frames.
// Every output sample is the source sample the ramp names; positions past
// the source's end are silence.
#ifndef VELOCITOR_VS_AUDIO_RAMP_H
#define VELOCITOR_VS_AUDIO_RAMP_H

#include <VapourSynth4.h>

namespace velocitor_vs {

void VS_CC CreateAudioRamp(const VSMap* in, VSMap* out, void* userData, VSCore* core, const VSAPI* vsapi);

// `RampsAudio`: the same for VelocitorRamps' chain of ramps, whose sound
// always follows the picture.
void VS_CC CreateAudioRamps(const VSMap* in, VSMap* out, void* userData, VSCore* core, const VSAPI* vsapi);

}  // namespace velocitor_vs

#endif  // VELOCITOR_VS_AUDIO_RAMP_H
