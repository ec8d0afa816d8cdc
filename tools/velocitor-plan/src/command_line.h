// The command line of velocitor-plan.
#ifndef VELOCITOR_PLAN_COMMAND_LINE_H
#define VELOCITOR_PLAN_COMMAND_LINE_H

#include <optional>
#include <ostream>
#include <string>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "clip_description.h"
#include "frame_range.h"

namespace velocitor::plan {

// "-" as a file name: standard output.
inline constexpr const char* kStandardOutput = "-";

struct PlanCommand {
    ClipDescription clip;
    ScriptArguments arguments;
    // Several values for a per-ramp argument: a VelocitorRamps call.
    std::optional<ChainArguments> chain;
    std::optional<std::string> csvPath;
    std::optional<std::string> svgPath;
    std::optional<std::string> pngPath;
    RangeRequest range;  // of the CSV and the plot
    bool json = false;
};

// Either a command to carry out, or the exit code of a command line that
// has been answered already: help printed to `out` (0), or a usage error
// printed to `err` (2).
struct ParsedCommandLine {
    std::optional<PlanCommand> command;
    int exitCode = 0;
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_COMMAND_LINE_H
