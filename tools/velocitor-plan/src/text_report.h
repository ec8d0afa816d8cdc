// The plan as a table for a person at a terminal.
#ifndef VELOCITOR_PLAN_TEXT_REPORT_H
#define VELOCITOR_PLAN_TEXT_REPORT_H

#include <ostream>

#include "ramp_plan.h"

namespace velocitor::plan {

void WriteTextReport(const RampPlan& plan, std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_TEXT_REPORT_H
