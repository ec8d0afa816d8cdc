// The stretch of output frames a plot and a CSV cover: the whole retimed
// clip, frames FROM:TO, or a ramp with a few frames around it.
#ifndef VELOCITOR_PLAN_FRAME_RANGE_H
#define VELOCITOR_PLAN_FRAME_RANGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velocitor::plan {

struct RampPlan;

// Output frames first to last, both included.
struct FrameWindow {
    std::int32_t first = 0;
    std::int32_t last = 0;

    std::int32_t FrameCount() const { return last - first + 1; }
    bool Contains(std::int32_t output) const { return output >= first && output <= last; }
};

enum class RangeKind { WholeClip, Frames, RampUp, RampDown, Ramps };

// A range as the command line names it, before the plan says where the
// ramps lie.
struct RangeRequest {
    RangeKind kind = RangeKind::WholeClip;
    FrameWindow frames;  // for RangeKind::Frames
};

// "FROM:TO" (output frames, FROM <= TO, both 0 or more), "ramp-up",
// "ramp-down" or "ramps"; empty for any other text.
std::optional<RangeRequest> ParseRange(std::string_view text);

// The windows a range covers in a plan, in output order: one, or for
// "ramps" two when the ramps lie so far apart that one window would spend
// most of its width between them. Throws std::out_of_range with a message
// for frames FROM:TO that are not all output frames of the plan.
struct ResolvedRange {
    std::vector<FrameWindow> windows;
    // What the range is, for titles: "output frames 5393 to 5464 (the ramp up
    // and 7 frames on each side)"; empty for the whole clip.
    std::string description;
};

ResolvedRange ResolveRange(const RampPlan& plan, const RangeRequest& request);

// Frames on each side of a ramp of `rampFrames` output frames when a range
// shows it: a few frames, more for a long ramp.
std::int32_t RampMargin(std::int32_t rampFrames);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_FRAME_RANGE_H
