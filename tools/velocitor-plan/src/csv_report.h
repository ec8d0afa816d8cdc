// The plan as one CSV row per output frame.
#ifndef VELOCITOR_PLAN_CSV_REPORT_H
#define VELOCITOR_PLAN_CSV_REPORT_H

#include <ostream>
#include <vector>

#include "frame_range.h"
#include "ramp_plan.h"

namespace velocitor::plan {

// Columns: output_frame, source_frame, multiplier (the shortest text that
// reads back as the same double), section, variable_text (the plugin's
// script-variable text), audio_source_sample (the source sample the audio
// plays at the frame's first output sample, AudioSamplesFromFrames(n), in
// the mode the call chose; empty for a clip without audio). No field holds a
// comma or quote, so none is quoted.
// One row for every output frame of the windows, in order.
void WriteCsvReport(const RampPlan& plan, const std::vector<FrameWindow>& windows, std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_CSV_REPORT_H
