// Construction of a chain: every ramp's core on the rest of the clip, and
// where its piece lies in the chain's output.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "integer_arithmetic.h"
#include "velocitor/chain.h"

using namespace velocitor::detail;

namespace {

[[noreturn]] void Refuse(const std::string& message) { throw std::invalid_argument(message); }

std::string RampPrefix(std::size_t index) { return "ramp " + std::to_string(index + 1) + ": "; }

// A multiplier as the script wrote it: the shortest text of the float it was
// narrowed to where it is one, else the shortest text of the double.
std::string MultiplierText(double value) {
    char text[64];
    const auto narrowed = static_cast<float>(value);
    const auto written = static_cast<double>(narrowed) == value
                             ? std::to_chars(text, text + sizeof text, narrowed)
                             : std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// A ramp may start on the first frame after the previous one, a(i-1), or
// later; a user who writes first = last + 1 after an end speed of 2 meets
// this, so the message says where a(i-1) comes from.
void RequireStartAfterPrevious(std::size_t index, const ChainedRamp& ramp, const ChainedRamp& previous,
                               std::int32_t restStart, std::int32_t inputFrameCount) {
    const std::string rounded = std::to_string(static_cast<long long>(std::round(previous.endMultiplier)));
    const std::string origin = "(its last_frame " + std::to_string(previous.lastFrame) + " + round(end_multiplier " +
                               MultiplierText(previous.endMultiplier) + ") = " + std::to_string(previous.lastFrame) +
                               " + " + rounded + ")";
    const std::string before = "ramp " + std::to_string(index);
    if (ramp.firstFrame < restStart)
        Refuse(RampPrefix(index) + "first_frame " + std::to_string(ramp.firstFrame) + " lies before frame " +
               std::to_string(restStart) + ", the first frame after " + before + " " + origin + ": ramp " +
               std::to_string(index + 1) + " can start at frame " + std::to_string(restStart) + " or later");
    if (restStart >= inputFrameCount)
        Refuse(RampPrefix(index) + "nothing of the clip's " + std::to_string(inputFrameCount) +
               " frames is left for it: " + before + " plays on to frame " + std::to_string(restStart) + " " +
               origin);
}

// Every ramp but the last keeps its output frames up to its downEndOut; the
// ramps after it take over from there. A piece without frames, or one that
// ends before its own ramp up does (the full-speed section snapped to fewer
// than no frames), has nothing to hand over.
void RequireWholePiece(std::size_t index, const VelocitorCore& core, std::int32_t outputStart) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    if (t.downEndOut >= 0 && t.downEndOut >= t.upEndOut) return;
    const auto chained = [&](std::int32_t local) { return std::to_string(std::int64_t{outputStart} + local); };
    const std::string ends = "its ramp down would end on output frame " + chained(t.downEndOut);
    const std::string cut = t.downEndOut < 0 ? "before its first output frame " + chained(0)
                                             : "before its ramp up ends on output frame " + chained(t.upEndOut);
    Refuse(RampPrefix(index) + ends + ", " + cut +
           ", so the ramp after it would cut into it: move first_frame and last_frame further apart, or shorten "
           "the ramps");
}

[[noreturn]] void ThrowOutputOverflow() {
    Refuse("The chain's output would have more frames than a frame number holds (2147483647): use fewer ramps or "
           "higher multipliers");
}

}  // namespace

VelocitorChain::VelocitorChain()
    : pieces_(),
      outputStarts_(),
      bucketPieces_(),
      bucketShift_(0),
      inputFrameCount_(0),
      outputFrameCount_(0),
      startMultiplier_(0.0) {}

// Stretches of about a quarter of the mean piece, at least one frame: most
// hold no piece's start, so a lookup finds its piece at once.
void VelocitorChain::IndexPieces() {
    const std::int64_t frames = std::max<std::int64_t>(outputFrameCount_, 1);
    const std::int64_t wanted = std::max<std::int64_t>(1, frames / (4 * static_cast<std::int64_t>(pieces_.size())));
    bucketShift_ = 0;
    while ((std::int64_t{2} << bucketShift_) <= wanted) ++bucketShift_;
    bucketPieces_.clear();
    std::uint32_t piece = 0;
    for (std::int64_t start = 0; start < frames; start += std::int64_t{1} << bucketShift_) {
        while (piece + 1 < outputStarts_.size() && outputStarts_[piece + 1] <= start) ++piece;
        bucketPieces_.push_back(piece);
    }
}

VelocitorChain::VelocitorChain(const VelocitorChain& other) = default;
VelocitorChain& VelocitorChain::operator=(const VelocitorChain& other) = default;
VelocitorChain::~VelocitorChain() = default;

VelocitorChain::VelocitorChain(std::int32_t inputFrameCount, double framesPerSecond, double startMultiplier,
                               const std::vector<ChainedRamp>& ramps, std::int64_t samplesPerFrame)
    : VelocitorChain() {
    if (ramps.empty()) Refuse("The chain has no ramp: it needs at least one");
    inputFrameCount_ = inputFrameCount;
    startMultiplier_ = startMultiplier;

    std::int32_t restStart = 0;  // a(i-1)
    std::int32_t outputStart = 0;
    double speedBefore = startMultiplier;
    pieces_.reserve(ramps.size());
    for (std::size_t index = 0; index < ramps.size(); ++index) {
        const ChainedRamp& ramp = ramps[index];
        if (index > 0) RequireStartAfterPrevious(index, ramp, ramps[index - 1], restStart, inputFrameCount);

        // first >= a(i-1) and a(i-1) < N. Frame numbers outside the clip are
        // the core's to take, so a(i-1) lies below 0 where the ramp before
        // ends before the clip; from there the first frame and the clip's
        // end may lie further than a frame number counts. last - a(i-1) may
        // not fit either, for a last frame far below the clip.
        std::int32_t restFrames = 0;
        std::int32_t restFirst = 0;
        try {
            restFrames = CheckedSub(inputFrameCount, restStart);
            restFirst = CheckedSub(ramp.firstFrame, restStart);
        } catch (const PositionOverflow&) {
            Refuse(RampPrefix(index) + "its part of the clip starts at frame " + std::to_string(restStart) +
                   ", before the clip, and its first_frame " + std::to_string(ramp.firstFrame) +
                   " or the clip's end (frame " + std::to_string(std::int64_t{inputFrameCount} - 1) +
                   ") lies more frames after that than a frame number holds (2147483647)");
        }
        VelocitorCore core;
        try {
            const std::int32_t restLast = CheckedSub(ramp.lastFrame, restStart);
            core = VelocitorCore(restFrames, restFirst, restLast, framesPerSecond, ramp.upSeconds, ramp.downSeconds,
                                 speedBefore, ramp.fullMultiplier, ramp.endMultiplier, samplesPerFrame, ramp.ease);
        } catch (const PositionOverflow&) {
            Refuse(RampPrefix(index) + "last_frame " + std::to_string(ramp.lastFrame) + " lies too far before frame " +
                   std::to_string(restStart) + ", where the ramp's part of the clip starts");
        } catch (const std::invalid_argument& refusal) {
            Refuse(RampPrefix(index) + refusal.what());
        }

        const bool last = index + 1 == ramps.size();
        if (!last) RequireWholePiece(index, core, outputStart);
        const std::int32_t pieceFrames = last ? core.outputFrameCount : core.frameTimeline.downEndOut + 1;
        std::int32_t outputEnd = 0;
        std::int32_t nextStart = 0;
        try {
            outputEnd = CheckedSub(CheckedAdd(outputStart, pieceFrames), 1);
            nextStart = CheckedAdd(restStart, core.frameTimeline.afterStartIn);
        } catch (const PositionOverflow&) {
            ThrowOutputOverflow();
        }
        pieces_.push_back({core, restStart, outputStart, outputEnd});
        if (last) break;
        if (outputEnd == MaxOf<std::int32_t>()) ThrowOutputOverflow();
        outputStart = outputEnd + 1;
        restStart = nextStart;
        speedBefore = ramp.endMultiplier;
    }
    outputFrameCount_ = pieces_.back().outputEnd + 1;
    for (const ChainPiece& piece : pieces_) outputStarts_.push_back(piece.outputStart);
    IndexPieces();
}
