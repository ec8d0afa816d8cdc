// The plan as one JSON document, for programs.
#ifndef VELOCITOR_PLAN_JSON_REPORT_H
#define VELOCITOR_PLAN_JSON_REPORT_H

#include <ostream>

#include "ramp_plan.h"

namespace velocitor::plan {

void WriteJsonReport(const RampPlan& plan, std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_JSON_REPORT_H
