// velocitor-retime: applies a Velocitor speed ramp to a video file, frame
// for frame and sample for sample as the plugin does, without a host.
#include <exception>
#include <iostream>

#include "command_line.h"
#include "failure.h"
#include "libav.h"
#include "progress.h"
#include "retime_job.h"

namespace {

constexpr int kInternalError = 3;

int Run(int argc, const char* const* argv) {
    using namespace velocitor::retime_tool;
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.command) return parsed.exitStatus;
    const RetimeCommand& command = *parsed.command;
    // FFmpeg's own log lines would only repeat, less clearly, what the
    // refusals say.
    av_log_set_level(AV_LOG_FATAL);
    try {
        if (command.plan) {
            RunPlan(command, std::cout);
            std::cout.flush();
            return std::cout ? 0 : kExitRefused;
        }
        RunRetime(command, std::cerr, ProgressModeFor(2, command.quiet));
        return 0;
    } catch (const Failure& failure) {
        std::cerr << "velocitor-retime: " << failure.what() << '\n';
        return failure.ExitStatus();
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "velocitor-retime: internal error: " << error.what() << '\n';
        return kInternalError;
    }
}
