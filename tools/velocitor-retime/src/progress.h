// What the run says while it works: on a terminal a line of progress kept
// up to date (frames done of total, speed, time left), and one summary line
// at the end, to standard error; nothing with --quiet.
#ifndef VELOCITOR_RETIME_TOOL_PROGRESS_H
#define VELOCITOR_RETIME_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace velocitor::retime_tool {

class Progress {
public:
    enum class Mode { Silent, SummaryOnly, Live };

    // `frameSeconds`: how long one output frame plays, for the speed.
    Progress(std::ostream& out, Mode mode, std::int64_t totalFrames, double frameSeconds);

    // `done` output frames are written.
    void Update(std::int64_t done);

    // Replaces the progress line with `summary` (in every mode but Silent).
    void Finish(const std::string& summary);

    // Clears the progress line before an error is printed.
    void Abandon();

    // Seconds since the start.
    double Elapsed() const;

private:
    std::ostream& out_;
    Mode mode_;
    std::int64_t total_;
    double frameSeconds_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
    std::size_t shownWidth_ = 0;
};

// Live when `descriptor` is a terminal, the summary alone otherwise.
Progress::Mode ProgressModeFor(int descriptor, bool quiet);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_PROGRESS_H
