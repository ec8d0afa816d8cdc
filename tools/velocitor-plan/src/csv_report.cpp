#include "csv_report.h"

#include "number_text.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/source_frames.h"

namespace velocitor::plan {

namespace {

// The source frames output frame n shows: 1 without blend_frames.
std::size_t FramesBlended(const RampPlan& plan, std::int32_t n) {
    if (!BlendsFrames(plan)) return 1;
    return BlendWeightsOf(CurveOf(plan), n, plan.clip.frameCount).count;
}

}  // namespace

void WriteCsvReport(const RampPlan& plan, const std::vector<FrameWindow>& windows, std::ostream& out) {
    // A VelocitorRamps call adds the ramp's number (VelocitorRamp).
    out << "output_frame,source_frame,multiplier,section,variable_text,audio_source_sample,frames_blended"
        << (plan.chain ? ",ramp\n" : "\n");
    const bool audio = plan.lipSync.has_value();
    for (const FrameWindow& window : windows) {
        for (std::int32_t n = window.first; n <= window.last; ++n) {
            const FrameStep step = LookUpFrame(plan, n);
            // The frame shown; the variable text names the frame the lookup gives.
            out << step.output << ',' << ClampedSourceFrame(step.source, plan.clip.frameCount) << ',' << RoundTrip(step.multiplier) << ','
                << step.sectionName << ',' << FrameVariableText(step.source, step.multiplier, step.sectionName)
                << ',';
            if (audio) out << AudioSourceSample(plan, plan.syncedAudio.AudioSamplesFromFrames(n));
            out << ',' << FramesBlended(plan, n);
            if (plan.chain) out << ',' << step.ramp;
            out << '\n';
        }
    }
}

}  // namespace velocitor::plan
