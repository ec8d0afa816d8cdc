// The plan as a picture: source frame against output frame above, the
// multiplier against output frame below, the five sections shaded and
// labelled across both.
#ifndef VELOCITOR_PLAN_SVG_PLOT_H
#define VELOCITOR_PLAN_SVG_PLOT_H

#include <ostream>

#include "ramp_plan.h"

namespace velocitor::plan {

void WriteSvgPlot(const RampPlan& plan, std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_SVG_PLOT_H
