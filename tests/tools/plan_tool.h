// velocitor-plan as the tests run it: the built binary, the typical request
// of the README, and readers of its CSV output.
#ifndef VELOCITOR_TESTS_PLAN_TOOL_H
#define VELOCITOR_TESTS_PLAN_TOOL_H

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_process.h"

namespace tooltest {

inline constexpr char kPlanPath[] = VELOCITOR_PLAN_PATH;

inline ProcessResult RunPlan(const std::vector<std::string>& arguments) { return RunProcess(kPlanPath, arguments); }

// 240 frames at 24 fps with 48 kHz audio, double speed from source frame 48
// to 191, one second up and one second down, variable "ramp".
inline std::vector<std::string> TypicalRequest() {
    return {"--frames",     "240", "--fps",        "24", "--audio-rate", "48000", "--first_frame",   "48",
            "--last_frame", "191", "--full_multiplier", "2", "--up_seconds", "1",  "--down_seconds", "1",
            "--script_variable", "ramp"};
}

// A file name of its own for this test process: the tests of the suite run
// as parallel processes, and other builds' suites may run beside them.
inline std::string ScratchPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "velocitor-plan-" + std::to_string(getpid()) + "-" + name;
}

inline std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

struct CsvRow {
    std::vector<std::string> fields;
};

// Lines split at commas; no field of the tool's CSV is quoted.
inline std::vector<CsvRow> ParseCsv(const std::string& text) {
    std::vector<CsvRow> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        CsvRow row;
        std::string field;
        std::istringstream fields(line);
        while (std::getline(fields, field, ',')) row.fields.push_back(field);
        if (!line.empty() && line.back() == ',') row.fields.emplace_back();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_PLAN_TOOL_H
