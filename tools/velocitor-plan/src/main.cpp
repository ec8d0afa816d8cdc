// velocitor-plan: prints the ramp a Velocitor call applies, and writes it as
// CSV, JSON, an SVG or a PNG plot, without a host.
#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "command_line.h"
#include "csv_report.h"
#include "frame_range.h"
#include "json_report.h"
#include "png_render.h"
#include "ramp_plan.h"
#include "svg_plot.h"
#include "text_report.h"

namespace {

using velocitor::plan::RampPlan;

// A refused call and a failed write share exit code 1, so a script can tell them apart only by the
// text on standard error.
constexpr int kRefused = 1;
constexpr int kCannotWrite = 1;
constexpr int kUsageError = 2;
constexpr int kInternalError = 3;

// Writes to `path`, or to standard output for "-"; false after telling why
// on standard error.
bool WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write) {
    if (path == velocitor::plan::kStandardOutput) {
        write(std::cout);
        // Buffered text may fail only when it is really written, so the flush has to come before
        // the stream is tested.
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    // Binary mode keeps PNG bytes intact on Windows, where text mode would write each newline byte
    // as two bytes.
    std::ofstream file(path, std::ios::binary);
    if (file) {
        write(file);
        // Closing writes out the rest of the buffer and marks the stream as failed if that does
        // not work, so the test below also catches a disk that fills up at the end.
        file.close();
    }
    if (!file) {
        const int error = errno;
        std::cerr << "velocitor-plan: cannot write " << path << ": "
                  << (error != 0 ? std::generic_category().message(error) : "write failed") << '\n';
        return false;
    }
    return true;
}

bool ToStandardOutput(const std::optional<std::string>& path) {
    return path && *path == velocitor::plan::kStandardOutput;
}

int Run(int argc, const char* const* argv) {
    const velocitor::plan::ParsedCommandLine parsed =
        velocitor::plan::ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.command) return parsed.exitCode;
    const velocitor::plan::PlanCommand& command = *parsed.command;

    RampPlan plan;
    try {
        plan = command.chain ? velocitor::plan::MakeChainPlan(command.clip, *command.chain)
                             : velocitor::plan::MakeRampPlan(command.clip, command.arguments);
    } catch (const std::invalid_argument& refused) {
        // The same words the script error gives.
        std::cerr << "Velocitor: " << refused.what() << '\n';
        return kRefused;
    }
    velocitor::plan::ResolvedRange range;
    try {
        // The range is checked before any report is written, so a range outside the plan leaves no
        // partial output behind.
        range = velocitor::plan::ResolveRange(plan, command.range);
    } catch (const std::out_of_range& outside) {
        std::cerr << "velocitor-plan: " << outside.what() << "\nRun with --help for more information.\n";
        return kUsageError;
    }

    // The text report gives way when a CSV, SVG or PNG goes to standard output, since the two
    // would mix in one stream.
    if (command.json) {
        velocitor::plan::WriteJsonReport(plan, std::cout);
    } else if (!ToStandardOutput(command.csvPath) && !ToStandardOutput(command.svgPath) &&
               !ToStandardOutput(command.pngPath)) {
        velocitor::plan::WriteTextReport(plan, std::cout);
    }
    bool written = true;
    if (command.csvPath) {
        // The &= operator does not short-circuit, so a failed CSV does not stop the plots from
        // being written, yet the failure still reaches the exit code.
        written &= WriteOutput(*command.csvPath, [&](std::ostream& out) {
            velocitor::plan::WriteCsvReport(plan, range.windows, out);
        });
    }
    if (command.svgPath || command.pngPath) {
        // The PNG is drawn from this same SVG text, so it is needed even when only a PNG was asked
        // for.
        const std::string svg = velocitor::plan::SvgPlot(plan, range);
        if (command.svgPath) written &= WriteOutput(*command.svgPath, [&](std::ostream& out) { out << svg; });
        if (command.pngPath) {
            std::string png;
            try {
                png = velocitor::plan::RenderPng(svg);
            } catch (const std::runtime_error& error) {
                std::cerr << "velocitor-plan: cannot draw " << *command.pngPath << ": " << error.what() << '\n';
                return kCannotWrite;
            }
            written &= WriteOutput(*command.pngPath, [&](std::ostream& out) { out << png; });
        }
    }
    std::cout.flush();
    // Testing std::cout here catches a failure in the JSON or text report, which did not go
    // through WriteOutput.
    return written && std::cout ? 0 : kCannotWrite;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Run catches only the exceptions it expects from each step. Others, such as the
        // std::logic_error from SectionFromName, end with their own exit code.
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "velocitor-plan: internal error: " << error.what() << '\n';
        return kInternalError;
    }
}
