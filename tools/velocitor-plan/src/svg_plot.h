// The plan as a picture: source frame against output frame above, the
// multiplier against output frame below, the five sections shaded and
// labelled across both, and a legend. A range of output frames is drawn
// alone, or two ranges side by side; with few enough frames every output
// frame gets a marker, and repeats and steps back are marked.
#ifndef VELOCITOR_PLAN_SVG_PLOT_H
#define VELOCITOR_PLAN_SVG_PLOT_H

#include <ostream>
#include <string>

#include "frame_range.h"
#include "ramp_plan.h"

namespace velocitor::plan {

void WriteSvgPlot(const RampPlan& plan, const ResolvedRange& range, std::ostream& out);

// The same picture as one string, for rendering.
std::string SvgPlot(const RampPlan& plan, const ResolvedRange& range);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_SVG_PLOT_H
