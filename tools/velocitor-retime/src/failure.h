// How a run ends early: a Failure carries the message for the user and the
// exit status that goes with it.
#ifndef VELOCITOR_RETIME_TOOL_FAILURE_H
#define VELOCITOR_RETIME_TOOL_FAILURE_H

#include <stdexcept>
#include <string>

namespace velocitor::retime_tool {

// Exit statuses of velocitor-retime.
inline constexpr int kExitRefused = 1;  // input, ramp or output the tool cannot handle exactly
inline constexpr int kExitUsage = 2;    // a command line that makes no sense

class Failure : public std::runtime_error {
public:
    Failure(int exitStatus, const std::string& message) : std::runtime_error(message), exitStatus_(exitStatus) {}
    int ExitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

[[noreturn]] inline void Refuse(const std::string& message) { throw Failure(kExitRefused, message); }
[[noreturn]] inline void RefuseUsage(const std::string& message) { throw Failure(kExitUsage, message); }

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_FAILURE_H
