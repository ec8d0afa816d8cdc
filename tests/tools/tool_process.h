// Runs a built command-line tool as a real child process and collects what
// it printed and how it ended.
#ifndef VELOCITOR_TESTS_TOOL_PROCESS_H
#define VELOCITOR_TESTS_TOOL_PROCESS_H

#include <string>
#include <vector>

namespace tooltest {

struct ProcessResult {
    bool exited = false;  // false: ended by a signal (a crash)
    int exitCode = -1;    // when exited
    int signal = 0;       // when not exited
    std::string out;
    std::string err;
};

// Starts `program` with `arguments` (argv[1] on), standard input empty,
// waits for it and returns its exit and both output streams.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// A description of the run for failure messages.
std::string Describe(const ProcessResult& result);

// The lines of a program's output, without their line ends.
std::vector<std::string> LinesOf(const std::string& output);

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_TOOL_PROCESS_H
