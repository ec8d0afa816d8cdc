#include "csv_report.h"

#include "velocitor/retime/frame_annotation.h"
#include "number_text.h"

namespace velocitor::plan {

void WriteCsvReport(const RampPlan& plan, std::ostream& out) {
    out << "output_frame,source_frame,multiplier,section,variable_text\n";
    ForEachOutputFrame(plan.ramp.core, [&](const FrameStep& step) {
        out << step.output << ',' << step.source << ',' << RoundTrip(step.multiplier) << ','
            << step.sectionName << ',' << FrameVariableText(step.source, step.multiplier, step.sectionName) << '\n';
    });
}

}  // namespace velocitor::plan
