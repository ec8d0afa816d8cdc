// The two things velocitor-retime does with a command: retime INPUT into
// OUTPUT, or print the plan of the ramp for INPUT.
#ifndef VELOCITOR_RETIME_TOOL_RETIME_JOB_H
#define VELOCITOR_RETIME_TOOL_RETIME_JOB_H

#include <ostream>

#include "command_line.h"
#include "progress.h"

namespace velocitor::retime_tool {

// Writes OUTPUT; progress and the summary go to `messages` as `mode` says.
// Throws Failure when the run is refused or fails, with nothing written
// under OUTPUT.
void RunRetime(const RetimeCommand& command, std::ostream& messages, Progress::Mode mode);

// Prints velocitor-plan's table of the ramp for INPUT to `out`; writes no
// file.
void RunPlan(const RetimeCommand& command, std::ostream& out);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_RETIME_JOB_H
