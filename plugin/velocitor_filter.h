// The clip the host sees for a `Velocitor` or `VelocitorRamps` call: every
// output audio sample is an unchanged copy of the source sample the ramps
// name (or, with smooth_audio, the band-limited sound there), and every
// output frame the source frame they name or, with blend_frames, the blend
// of the source frames it spans.
#ifndef VELOCITOR_FILTER_H
#define VELOCITOR_FILTER_H

#include <cstdint>
#include <string>

#include <avisynth.h>

#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/frame_planes.h"
#include "velocitor/frontend/retiming.h"

class Velocitor : public GenericVideoFilter {
public:
    // `retiming` is a call resolved against this child's properties.
    // Detects here, once, whether the host carries frame properties.
    Velocitor(PClip child, const velocitor::Retiming& retiming, IScriptEnvironment* env);

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override;
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;

private:
    void PublishVariable(const velocitor::FramePlace& place, IScriptEnvironment* env) const;
    static void SetFrameProperties(PVideoFrame& frame, const velocitor::FramePlace& place, IScriptEnvironment* env);
    // The blend of the weighted source frames, carrying the properties of
    // the frame of the largest weight; the source frame itself where one
    // frame carries all the weight. Asks the child for those frames only.
    PVideoFrame BlendedFrame(const velocitor::BlendWeights& weights, IScriptEnvironment* env);

    std::string scriptVariable;
    bool publishVariable;
    // The resolved call: the ramps for the frames, and the timeline the
    // audio follows.
    velocitor::Retiming retiming;
    // The host keys its variable table by the first name pointer it gets and
    // keeps it for the environment's life, longer than this filter lives: the
    // name handed to SetVar is this copy in host-owned storage.
    const char* savedVariableName;
    bool hostHasFrameProperties;
    // The planes a blend goes over; read only with blend_frames.
    velocitor::FramePlanes planes;
};

#endif  // VELOCITOR_FILTER_H
