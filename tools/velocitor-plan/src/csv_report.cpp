#include "csv_report.h"

#include "number_text.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/source_frames.h"

namespace velocitor::plan {

void WriteCsvReport(const RampPlan& plan, const std::vector<FrameWindow>& windows, std::ostream& out) {
    out << "output_frame,source_frame,multiplier,section,variable_text,audio_source_sample\n";
    const bool audio = plan.lipSync.has_value();
    for (const FrameWindow& window : windows) {
        for (std::int32_t n = window.first; n <= window.last; ++n) {
            const FrameStep step = LookUpFrame(plan.ramp.core, n);
            // The frame shown; the variable text names the frame the lookup gives.
            out << step.output << ',' << ClampedSourceFrame(step.source, plan.clip.frameCount) << ',' << RoundTrip(step.multiplier) << ','
                << step.sectionName << ',' << FrameVariableText(step.source, step.multiplier, step.sectionName)
                << ',';
            if (audio) out << AudioSourceSample(plan, plan.syncedAudio.AudioSamplesFromFrames(n));
            out << '\n';
        }
    }
}

}  // namespace velocitor::plan
