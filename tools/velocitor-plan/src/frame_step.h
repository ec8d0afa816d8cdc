// One output frame as the plugin delivers it: the source frame, the
// multiplier and the section the frame lookup names.
#ifndef VELOCITOR_PLAN_FRAME_STEP_H
#define VELOCITOR_PLAN_FRAME_STEP_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "velocitor/core.h"

namespace velocitor::plan {

// The five sections in the order they play.
enum class Section { Before, RampUp, FullSpeed, RampDown, After };
inline constexpr std::size_t kSectionCount = 5;
inline constexpr std::array<std::string_view, kSectionCount> kSectionNames{
    "before", "ramp up", "full speed", "ramp down", "after"};

std::string_view SectionName(Section section);
// The section the lookup names; throws std::logic_error for a name the
// lookups never give.
Section SectionFromName(std::string_view name);

// What the plugin delivers for one output frame.
struct FrameStep {
    std::int32_t output = 0;
    std::int32_t source = 0;
    double multiplier = 0.0;
    std::string sectionName;  // as the lookup gives it, for the variable text
    Section section = Section::Before;
    int ramp = 0;  // a VelocitorRamps call's ramp number (VelocitorRamp); 0 for Velocitor's
    // The ramp whose block of sections holds the frame, from 1: its own
    // ramp but for the frames before a ramp up, which belong to the ramp
    // after them. 0 for Velocitor's.
    int block = 0;
};

FrameStep LookUpFrame(const VelocitorCore& core, std::int32_t output);

// Calls visit(const FrameStep&) for every output frame of the retimed clip,
// in order.
template <typename Visit>
void ForEachOutputFrame(const VelocitorCore& core, Visit&& visit) {
    for (std::int32_t n = 0; n < core.outputFrameCount; ++n) visit(LookUpFrame(core, n));
}

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_FRAME_STEP_H
