/*
 * Builds the record of one output frame from what the core's lookup returns, and turns the section
 * name back into its enum value.
 */
#include "frame_step.h"

#include <stdexcept>
#include <tuple>

namespace velocitor::plan {

std::string_view SectionName(Section section) { return kSectionNames[static_cast<std::size_t>(section)]; }

Section SectionFromName(std::string_view name) {
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        // The index can be cast because the enum lists its values in the same order as the name
        // table.
        if (kSectionNames[i] == name) return static_cast<Section>(i);
    }
    throw std::logic_error("unknown section name: " + std::string(name));
}

FrameStep LookUpFrame(const VelocitorCore& core, std::int32_t output) {
    FrameStep step;
    step.output = output;
    std::tie(step.source, step.multiplier, step.sectionName) = core.GetAdjustedFrameProperties(output);
    step.section = SectionFromName(step.sectionName);
    return step;
}

}  // namespace velocitor::plan
