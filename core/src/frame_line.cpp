// Construction of the frame line's stretches (frame_line.h).
#include "frame_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velocitor::detail {

bool IsComputedRamp(const VelocitorCore& core) {
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    return positive(core.startMultiplier) && positive(core.fullMultiplier) && positive(core.endMultiplier) &&
           std::isfinite(core.upAverageMultiplier) && std::isfinite(core.downFrameAverageMultiplier);
}

Section SectionOf(const RampTimeline<std::int32_t>& t, std::int64_t n) {
    if (n < t.upStartOut) return Section::Before;
    if (n > t.downEndOut) return Section::After;
    if (t.fullStartOut <= n && n <= t.fullEndOut) return Section::FullSpeed;
    if (n <= t.upEndOut) return Section::RampUp;
    return Section::RampDown;
}

bool IsSmoothSection(const VelocitorCore& core, Section section) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    if (section == Section::RampUp) return core.ease == RampEase::Smooth && t.upEndOut > t.upStartOut;
    if (section == Section::RampDown) return core.FrameRampDownEase() == RampEase::Smooth;
    return false;
}

SyncedAudioSmoothRamp SmoothRampOf(const ChainPiece& ramp, Section section) {
    const VelocitorCore& core = ramp.core;
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const std::int64_t shift = ramp.outputStart;
    const double source = static_cast<double>(ramp.inputStart);
    if (section == Section::RampUp)
        return {t.upStartOut + shift, t.upEndOut + shift, source + static_cast<double>(t.upStartIn),
                core.startMultiplier, core.fullMultiplier, core.upAverageMultiplier};
    return {t.downStartOut + shift, t.downEndOut + shift, source + static_cast<double>(t.downEndIn),
            core.fullMultiplier, core.endMultiplier, core.downFrameAverageMultiplier};
}

namespace {

double SmoothSpeed(bool up, const SyncedAudioSmoothRamp& r, double f) {
    if (up) return SmoothUpMultiplier(f, r.from, r.to);
    return SmoothDownMultiplier(f, r.from, r.to, SmoothDownBump(r.average, r.from, r.to));
}

}  // namespace

// The ramp up's smoothstep is monotonic; the ramp down's speed has one
// extremum at most inside the ramp, where its derivative
// 6q(1 - q)((to - from) + 10 * bump * (1 - 2q)) changes sign.
SpeedRange SmoothSpeedRange(bool up, const SyncedAudioSmoothRamp& r, double f0, double f1) {
    const double first = SmoothSpeed(up, r, f0);
    const double last = SmoothSpeed(up, r, f1);
    SpeedRange range{std::min(first, last), std::max(first, last)};
    const double bump = SmoothDownBump(r.average, r.from, r.to);
    if (!up && bump != 0.0) {
        const double turn = 0.5 + (r.to - r.from) / (20.0 * bump);
        if (turn > f0 && turn < f1) {
            const double v = SmoothSpeed(up, r, turn);
            range.low = std::min(range.low, v);
            range.high = std::max(range.high, v);
        }
    }
    return range;
}

LineRamps RampsOf(const VelocitorCore& core) {
    return {ChainPiece{core, 0, 0, core.outputFrameCount - 1}};
}

std::int64_t FirstFrameOf(const LineRamps& ramps, std::size_t i) {
    return i == 0 ? kInt64Min : ramps[i].outputStart;
}

std::int64_t LastFrameOf(const LineRamps& ramps, std::size_t i) {
    return i + 1 == ramps.size() ? kInt64Max : ramps[i].outputEnd;
}

namespace {

Polynomial OwnFormulaOf(const VelocitorCore& core, Section section) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const double S = core.startMultiplier;
    const double E = core.endMultiplier;
    switch (section) {
        case Section::Before:
            return {0.0, S, 0.0, 0};
        case Section::After:
            return {static_cast<double>(t.afterStartIn), E, 0.0, std::int64_t{t.downEndOut} + 1};
        case Section::FullSpeed:
            return {static_cast<double>(t.fullStartIn), core.fullMultiplier, 0.0, t.fullStartOut};
        case Section::RampUp: {
            // upStartIn + t * (t * (average - S) / range + S).
            const std::int64_t range = std::int64_t{t.upEndOut} - t.upStartOut;
            const double c = range > 0 ? (core.upAverageMultiplier - S) / static_cast<double>(range) : 0.0;
            return {static_cast<double>(t.upStartIn), S, c, t.upStartOut};
        }
        case Section::RampDown: {
            // downEndIn - y * (E + y * (average - E) / range), y = downEndOut - x.
            const std::int64_t range = std::int64_t{t.downEndOut} - t.downStartOut;
            if (range <= 0) return {static_cast<double>(t.downEndIn), 0.0, 0.0, t.downEndOut};
            const double c = (core.downFrameAverageMultiplier - E) / static_cast<double>(range);
            return {static_cast<double>(t.downEndIn), E, -c, t.downEndOut};
        }
    }
    return {};
}

}  // namespace

Polynomial FormulaOf(const ChainPiece& ramp, Section section) {
    Polynomial formula = OwnFormulaOf(ramp.core, section);
    if (ramp.inputStart != 0) formula.a += static_cast<double>(ramp.inputStart);
    formula.origin += ramp.outputStart;
    return formula;
}

namespace {

enum class Shape {
    Rising,              // the formula rises over the whole run
    FallingThenRising,   // it falls up to a vertex, then rises
    Falling,             // neither: the run is crossed by bridges only
    Lines,               // a smooth ramp not followed between frames: lines and bridges from frame to frame
};

struct Run {
    Section section;
    std::size_t ramp;
    std::int64_t first;  // kInt64Min: the section before the first ramp, open toward the past
    std::int64_t last;   // kInt64Max: the section after the last, open toward the future
    Polynomial formula;
    Shape shape;
    std::int64_t lastFalling;  // FallingThenRising: the frames first .. lastFalling fall

    // Frames over which the formula is followed between frames.
    std::int64_t FormulaFirst() const { return shape == Shape::Rising ? first : lastFalling + 1; }
    bool HasFormula() const { return shape != Shape::Falling && shape != Shape::Lines; }
    bool FallsAt(std::int64_t n) const {
        return shape == Shape::Falling || (shape == Shape::FallingThenRising && n <= lastFalling);
    }
};

class FrameLine {
public:
    FrameLine(const LineRamps& ramps, const FollowsSmoothFormula& followsFormula)
        : ramps_(ramps), followsFormula_(followsFormula) {
        for (std::size_t i = 0; i < ramps.size(); ++i) AddRuns(i);
    }

    // P(n): the frame lookup's source position of output frame n before its
    // final rounding, in the ramp holding n.
    double PositionAt(std::int64_t n) const {
        const std::size_t i = RampIndexOf(n);
        const ChainPiece& ramp = ramps_[i];
        return RampPosition(ramp, SectionOf(ramp.core.frameTimeline, LocalPosition(n, ramp.outputStart)), n);
    }

    std::vector<Stretch> Sweep() const {
        std::vector<Stretch> stretches;
        std::int64_t k = runs_.front().last;
        stretches.push_back({kInt64Min, k, false, runs_.front().section, runs_.front().ramp, 0.0, 0.0});
        for (;;) {
            const std::size_t r = RunIndexOf(k);
            const Run& run = runs_[r];
            if (run.HasFormula() && run.FormulaFirst() <= k && k < run.last) {
                stretches.push_back({k, run.last, false, run.section, run.ramp, 0.0, 0.0});
                if (run.last == kInt64Max) break;
                k = run.last;
                continue;
            }
            const double here = PositionAt(k);
            // Inside a falling stretch the next frame is known to lie lower.
            const bool falling = k < run.last && run.FallsAt(k) && run.FallsAt(k + 1);
            if (!falling) {
                const double next = PositionAt(k + 1);
                if (next > here) {
                    stretches.push_back({k, k + 1, true, run.section, run.ramp, here, next});
                    ++k;
                    continue;
                }
            }
            const Crossing crossing = NextAbove(k, here);
            AddBridge(stretches, k, here, crossing, run);
            k = crossing.frame;
            if (k >= kFrameLimit) {
                stretches.push_back({k, kInt64Max, false, runs_.back().section, runs_.back().ramp, 0.0, 0.0});
                break;
            }
        }
        return stretches;
    }

private:
    struct Crossing {
        std::int64_t frame;
        double position;
    };

    // The bridge from frame k (position `here`) to the crossing frame j. Up
    // to j - 1 the picture shows round(here), so a straight line that would
    // pass round(here) + 0.5 before j, leading the picture by more than half
    // a frame, is bent: it runs to round(here) + 0.5 at j - 1 and from there
    // to the crossing. Where no later frame passes (only far beyond any real
    // ramp) the sound holds rather than step back.
    static void AddBridge(std::vector<Stretch>& stretches, std::int64_t k, double here, const Crossing& crossing,
                          const Run& run) {
        const std::int64_t j = crossing.frame;
        const double target = std::max(here, crossing.position);
        const double frames = DifferenceAsDouble(j, k);
        const double beforeCrossing = here + (target - here) * (frames - 1.0) / frames;
        const double halfFrameAhead = std::round(here) + 0.5;
        if (j - 1 > k && beforeCrossing > halfFrameAhead) {
            const double bend = std::max(here, halfFrameAhead);
            stretches.push_back({k, j - 1, true, run.section, run.ramp, here, bend});
            stretches.push_back({j - 1, j, true, run.section, run.ramp, bend, target});
            return;
        }
        stretches.push_back({k, j, true, run.section, run.ramp, here, target});
    }

    // Ramp i's runs: its own sections, cut where the lookup's tests change
    // their answer and neighbours of the same section joined, kept to the
    // ramp's frames of the line and shifted there.
    void AddRuns(std::size_t i) {
        const ChainPiece& ramp = ramps_[i];
        const RampTimeline<std::int32_t>& t = ramp.core.frameTimeline;
        const std::int64_t start = t.upStartOut;
        std::vector<std::int64_t> cuts{start, std::int64_t{t.upEndOut} + 1, std::int64_t{t.fullStartOut},
                                       std::int64_t{t.fullEndOut} + 1, std::int64_t{t.downEndOut} + 1};
        cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](std::int64_t cut) { return cut < start; }),
                   cuts.end());
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

        struct Own {
            Section section;
            std::int64_t first;
            std::int64_t last;
        };
        std::vector<Own> sections{{Section::Before, kInt64Min, start - 1}};
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            const std::int64_t last = c + 1 < cuts.size() ? cuts[c + 1] - 1 : kInt64Max;
            const Section section = SectionOf(t, cuts[c]);
            if (sections.back().section == section) {
                sections.back().last = last;
            } else {
                sections.push_back({section, cuts[c], last});
            }
        }

        const std::int64_t lineFirst = FirstFrameOf(ramps_, i);
        const std::int64_t lineLast = LastFrameOf(ramps_, i);
        const auto toLine = [&](std::int64_t own) {
            return own == kInt64Min || own == kInt64Max ? own : own + ramp.outputStart;
        };
        for (const Own& own : sections) {
            const std::int64_t first = std::max(toLine(own.first), lineFirst);
            const std::int64_t last = std::min(toLine(own.last), lineLast);
            if (first <= last) runs_.push_back(MakeRun(i, own.section, first, last));
        }
    }

    Run MakeRun(std::size_t ramp, Section section, std::int64_t first, std::int64_t last) const {
        Run run{section, ramp, first, last, FormulaOf(ramps_[ramp], section), Shape::Rising, 0};
        if (IsSmoothSection(ramps_[ramp].core, section)) {
            if (followsFormula_ && !followsFormula_(ramp, section)) run.shape = Shape::Lines;
            return run;
        }
        const Polynomial& f = run.formula;
        if (first == last) return run;  // no frame interval inside it
        if (f.c == 0.0) {
            if (!(f.b > 0.0)) run.shape = Shape::Falling;
            return run;
        }
        // Curved runs are ramps, which have both ends.
        const double firstSlope = f.SlopeAt(first);
        const double lastSlope = f.SlopeAt(last);
        if (firstSlope >= 0.0 && lastSlope >= 0.0) return run;
        if (f.c > 0.0 && firstSlope < 0.0 && lastSlope >= 0.0) {
            // The slope rises through zero at the vertex: frames up to it fall.
            const double vertex = static_cast<double>(f.origin) - f.b / (2.0 * f.c);
            const double lastFalling = std::floor(vertex);
            run.lastFalling = lastFalling < static_cast<double>(first)  ? first
                              : lastFalling >= static_cast<double>(last) ? last
                                                                         : static_cast<std::int64_t>(lastFalling);
            run.shape = run.lastFalling < last ? Shape::FallingThenRising : Shape::Falling;
            return run;
        }
        run.shape = Shape::Falling;
        return run;
    }

    // The ramp holding line frame n: the last one starting at or before it,
    // the first for any n before the second.
    std::size_t RampIndexOf(std::int64_t n) const {
        std::size_t low = 1;
        std::size_t high = ramps_.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (n < ramps_[middle].outputStart) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low - 1;
    }

    // The runs tile every frame in order: the first whose last frame is at
    // or after n (a chain has several runs per ramp).
    std::size_t RunIndexOf(std::int64_t n) const {
        const auto found = std::lower_bound(runs_.begin(), runs_.end(), n,
                                            [](const Run& run, std::int64_t value) { return run.last < value; });
        return found == runs_.end() ? runs_.size() - 1 : static_cast<std::size_t>(found - runs_.begin());
    }

    // First frame in [low, high] above v, where the positions rise over
    // those frames and the one at high lies above v.
    std::int64_t FirstAbove(std::int64_t low, std::int64_t high, double v) const {
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (PositionAt(middle) > v) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    // The first frame after k whose position lies above v. Falling parts of
    // runs can only be above v at the run's first frame: the frames after it
    // lie lower still.
    Crossing NextAbove(std::int64_t k, double v) const {
        for (const Run& run : runs_) {
            if (run.last <= k) continue;
            const std::int64_t entry = std::max(run.first, k + 1);
            std::int64_t from = entry;
            // A smooth ramp crossed by lines rises as a whole.
            if (run.shape == Shape::Falling || run.shape == Shape::FallingThenRising) {
                if (entry == run.first && PositionAt(entry) > v) return {entry, PositionAt(entry)};
                if (run.shape == Shape::Falling) continue;
                from = std::max(entry, run.lastFalling + 1);
                if (from > run.last) continue;
            }
            if (run.last == kInt64Max) return Gallop(from, v);
            if (!(PositionAt(run.last) > v)) continue;
            const std::int64_t frame = FirstAbove(from, run.last, v);
            return {frame, PositionAt(frame)};
        }
        return {kFrameLimit, PositionAt(kFrameLimit)};
    }

    // The open section after the ramp: steps doubling from `from` until one
    // lands above v, then the first frame above it between the last two.
    Crossing Gallop(std::int64_t from, double v) const {
        if (PositionAt(from) > v) return {from, PositionAt(from)};
        std::int64_t low = from;
        std::int64_t step = 1;
        for (;;) {
            const std::int64_t high = kFrameLimit - low > step ? low + step : kFrameLimit;
            if (PositionAt(high) > v) {
                const std::int64_t frame = FirstAbove(low + 1, high, v);
                return {frame, PositionAt(frame)};
            }
            if (high >= kFrameLimit) return {kFrameLimit, PositionAt(kFrameLimit)};
            low = high;
            step = step > kFrameLimit / 2 ? kFrameLimit : step * 2;
        }
    }

    const LineRamps& ramps_;
    const FollowsSmoothFormula& followsFormula_;
    std::vector<Run> runs_;
};

}  // namespace

std::vector<Stretch> SweepFrameLine(const LineRamps& ramps, const FollowsSmoothFormula& followsFormula) {
    return FrameLine(ramps, followsFormula).Sweep();
}

}  // namespace velocitor::detail
