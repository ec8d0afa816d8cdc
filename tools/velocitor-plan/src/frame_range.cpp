/*
 * Turns the text of a range into windows of output frames in two steps. ParseRange checks the form
 * alone and needs no plan; ResolveRange later places the request in a finished plan, where the
 * clip's length and the ramps' positions are known. A ramp's window is the ramp plus a margin, cut
 * to the clip, and two such windows are joined when little lies between them. Each result carries
 * the wording that describes it.
 */
#include "frame_range.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "number_text.h"
#include "ramp_plan.h"

namespace velocitor::plan {

namespace {

constexpr std::int32_t kLeastRampMargin = 5;
constexpr std::int32_t kRampMarginDivisor = 8;

bool ParseFrame(std::string_view text, std::int32_t& value) {
    // Digits only: std::from_chars alone would accept a minus sign and stop quietly at the first
    // other character.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The error code catches numbers too large for 32 bits.
    return error == std::errc{} && stop == end;
}

std::string FramesText(const FrameWindow& w) {
    return "output frames " + std::to_string(w.first) + " to " + std::to_string(w.last);
}

// A ramp's output frames widened by its margin and cut to the clip. A ramp
// of no frames is the point where it would start.
FrameWindow AroundRamp(std::int32_t startOut, std::int32_t endOut, std::int32_t total) {
    const std::int32_t frames = std::max(0, endOut - startOut + 1);
    const std::int32_t margin = RampMargin(frames);
    // Computed in 64 bits, so a margin added near the limits of a 32-bit frame number cannot
    // overflow before the clamp. A ramp at 48 to 71 has 24 frames and a margin of 5, giving 43 to
    // 76; an empty one at 48 gives 43 to 53.
    const std::int64_t first = std::int64_t{startOut} - margin;
    const std::int64_t last = std::int64_t{startOut} + std::max(frames, 1) - 1 + margin;
    FrameWindow w;
    w.first = static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 0, total - 1));
    // The lower bound is w.first, not 0, so the window holds at least one frame. Both clamps need
    // a total of 1 or more.
    w.last = static_cast<std::int32_t>(std::clamp<std::int64_t>(last, w.first, total - 1));
    return w;
}

std::string RampText(const char* ramp, const FrameWindow& w, std::int32_t rampFrames) {
    // Says "up to" because the clip's start or end may have cut the margin short.
    return FramesText(w) + " (the " + std::string(ramp) + " and up to " + std::to_string(RampMargin(rampFrames)) +
           " frames on each side)";
}

}  // namespace

std::int32_t RampMargin(std::int32_t rampFrames) {
    // Integer division: the margin stays 5 up to 47 frames, then 48 frames give 6 and 58 give 7.
    return std::max(kLeastRampMargin, rampFrames / kRampMarginDivisor);
}

std::optional<RangeRequest> ParseRange(std::string_view text) {
    if (text == "ramp-up") return RangeRequest{RangeKind::RampUp, {}};
    if (text == "ramp-down") return RangeRequest{RangeKind::RampDown, {}};
    if (text == "ramps") return RangeRequest{RangeKind::Ramps, {}};
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    RangeRequest request{RangeKind::Frames, {}};
    // A second colon lands in the right-hand part and fails the digit test, as does an empty side.
    // Equal numbers pass: 10:10 is one frame.
    if (!ParseFrame(text.substr(0, colon), request.frames.first) ||
        !ParseFrame(text.substr(colon + 1), request.frames.last) || request.frames.first > request.frames.last) {
        return std::nullopt;
    }
    return request;
}

ResolvedRange ResolveRange(const RampPlan& plan, const RangeRequest& request) {
    const std::int32_t total = OutputFrameCount(plan);
    // A chain's first ramp up and last ramp down, in its output frames.
    std::int32_t upStart = 0;
    std::int32_t upEnd = 0;
    std::int32_t downStart = 0;
    std::int32_t downEnd = 0;
    std::int32_t upFrames = plan.upFrames;
    std::int32_t downFrames = plan.downFrames;
    if (plan.chain) {
        const ChainPiece& firstRamp = plan.chain->chain.Pieces().front();
        const ChainPiece& lastRamp = plan.chain->chain.Pieces().back();
        // A piece's timeline counts from the piece's own first output frame, so outputStart moves
        // it into the chain's: a ramp up at 12 in a piece that starts at 300 begins at 312.
        upStart = firstRamp.outputStart + firstRamp.core.frameTimeline.upStartOut;
        upEnd = firstRamp.outputStart + firstRamp.core.frameTimeline.upEndOut;
        downStart = lastRamp.outputStart + lastRamp.core.frameTimeline.downStartOut;
        downEnd = lastRamp.outputStart + lastRamp.core.frameTimeline.downEndOut;
        upFrames = plan.ramps.front().upFrames;
        downFrames = plan.ramps.back().downFrames;
    } else {
        const RampTimeline<std::int32_t>& t = plan.ramp.core.frameTimeline;
        upStart = t.upStartOut;
        upEnd = t.upEndOut;
        downStart = t.downStartOut;
        downEnd = t.downEndOut;
    }
    const FrameWindow up = AroundRamp(upStart, upEnd, total);
    const FrameWindow down = AroundRamp(downStart, downEnd, total);
    switch (request.kind) {
        case RangeKind::WholeClip:
            return {{FrameWindow{0, total - 1}}, ""};
        case RangeKind::Frames:
            // Testing the last frame is enough, since ParseRange lets through only 0 <= first <=
            // last.
            if (request.frames.last >= total) {
                throw std::out_of_range("--range " + std::to_string(request.frames.first) + ":" +
                                        std::to_string(request.frames.last) + " lies outside the retimed clip's " +
                                        Frames(total) + ", output frames 0 to " + std::to_string(total - 1));
            }
            return {{request.frames}, FramesText(request.frames)};
        case RangeKind::RampUp:
            return {{up}, RampText(plan.chain ? "first ramp up" : "ramp up", up, upFrames)};
        case RangeKind::RampDown:
            return {{down}, RampText(plan.chain ? "last ramp down" : "ramp down", down, downFrames)};
        case RangeKind::Ramps:
            break;
    }
    // A chain's ramps in one window: each has its place between the others.
    if (plan.chain) {
        const FrameWindow all{up.first, std::max(up.last, down.last)};
        return {{all}, FramesText(all) + " (every ramp and up to " +
                           std::to_string(std::max(RampMargin(upFrames), RampMargin(downFrames))) +
                           " frames on each side)"};
    }
    // One window over both ramps unless the stretch between them is wider
    // than the two windows together.
    const std::int64_t gap = std::int64_t{down.first} - up.last - 1;
    // With windows 43 to 76 and 145 to 178, 34 frames each, the gap is 68 and they are joined;
    // were the second to start at 146, both would be returned. Overlapping windows give a negative
    // gap and are joined too.
    if (gap <= std::int64_t{up.FrameCount()} + down.FrameCount()) {
        const FrameWindow both{up.first, std::max(up.last, down.last)};
        return {{both}, FramesText(both) + " (both ramps and up to " +
                            std::to_string(std::max(RampMargin(upFrames), RampMargin(downFrames))) +
                            " frames on each side)"};
    }
    return {{up, down}, RampText(plan.chain ? "first ramp up" : "ramp up", up, upFrames) + " and " +
                            RampText(plan.chain ? "last ramp down" : "ramp down", down, downFrames)};
}

}  // namespace velocitor::plan
