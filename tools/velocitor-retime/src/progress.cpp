/*
 * Reports a run's progress by rewriting one terminal line in place. Update draws the line at a
 * limited rate, Abandon blanks it, and Finish blanks it before printing the summary. They share
 * shownWidth_, the length of the text now on the line, where 0 means there is nothing to blank.
 */
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "number_text.h"

namespace velocitor::retime_tool {

namespace {

constexpr std::chrono::milliseconds kRefresh{250};

std::string Clock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    // Rounded once before splitting, so 59.6 s reads 01:00 and 3725 s reads 1:02:05.
    const long long whole = std::llround(seconds);
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    char text[32];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, rest);
    }
    return text;
}

}  // namespace

Progress::Mode ProgressModeFor(int descriptor, bool quiet) {
    if (quiet) return Progress::Mode::Silent;
    return isatty(descriptor) ? Progress::Mode::Live : Progress::Mode::SummaryOnly;
}

Progress::Progress(std::ostream& out, Mode mode, std::int64_t totalFrames, double frameSeconds)
    : out_(out),
      mode_(mode),
      total_(totalFrames),
      frameSeconds_(frameSeconds),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

double Progress::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(std::int64_t done) {
    if (mode_ != Mode::Live) return;
    const auto now = std::chrono::steady_clock::now();
    // The last frame is drawn however recent the previous line is, so the count ends at the total.
    if (now - lastShown_ < kRefresh && done < total_) return;
    lastShown_ = now;
    const double elapsed = Elapsed();
    const double framesPerSecond = elapsed > 0 ? done / elapsed : 0.0;
    // With no speed yet the time left is NAN, which Clock shows as dashes.
    const double left = framesPerSecond > 0 ? (total_ - done) / framesPerSecond : NAN;
    std::string line = "frame " + std::to_string(done) + " of " + std::to_string(total_) + "  " +
                       plan::Fixed(framesPerSecond, 1) + " fps (" + plan::Fixed(framesPerSecond * frameSeconds_, 2) +
                       "x real time)  " + Clock(left) + " left";
    const std::size_t width = line.size();
    // A carriage return erases nothing: after a line of 63 characters, one of 60 needs 3 spaces to
    // cover the old tail. The width is taken before padding.
    if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
    shownWidth_ = width;
    out_ << '\r' << line << std::flush;
}

void Progress::Abandon() {
    if (mode_ == Mode::Live && shownWidth_ > 0) out_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
}

void Progress::Finish(const std::string& summary) {
    Abandon();
    if (mode_ != Mode::Silent) out_ << summary << '\n' << std::flush;
}

}  // namespace velocitor::retime_tool
