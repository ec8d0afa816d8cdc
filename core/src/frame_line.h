// The picture's curve in output frames, as the picture curve and the synced
// audio both build it (velocitor/picture_curve.h, velocitor/synced_audio.h).
//
// The frame line is made of ramps: one ramp over every frame, or the pieces
// of a chain (velocitor/chain.h), each its ramp's output frames shifted to
// where the piece lies in the output and its source positions shifted by
// the piece's source start. It is cut into runs of one section of one ramp
// each (in the frame lookup's order of tests; runs of different ramps are
// never joined), each run's formula is classified as rising throughout,
// falling up to a vertex and rising after it, or falling, and a sweep walks
// from the last frame before the first ramp into the section after the last
// one, choosing
// for each stretch of frames the section's formula, a straight line to the
// next frame, or a bridge to the first later frame that passes the current
// one. A smooth ramp's formula rises throughout (where it would not, the
// ramp down keeps the linear formulas); a caller may have its frames joined
// by lines and bridges instead.
#ifndef VELOCITOR_FRAME_LINE_H
#define VELOCITOR_FRAME_LINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "integer_arithmetic.h"
#include "smooth_ramp.h"
#include "velocitor/chain.h"
#include "velocitor/core.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace velocitor::detail {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The furthest frame the sweep goes: beyond any bridge out of a real ramp,
// and near enough to zero that k + 1 and frame differences never overflow.
constexpr std::int64_t kFrameLimit = std::int64_t{1} << 62;

using Section = PictureSection;

// True for a ramp computed by a computing constructor of VelocitorCore:
// multipliers finite and greater than 0, averages finite.
bool IsComputedRamp(const VelocitorCore& core);

// The frame lookup's section of output frame n, tested in its order, for
// any 64-bit n.
Section SectionOf(const RampTimeline<std::int32_t>& t, std::int64_t n);

// The exact number of steps from `start` to x: formed in 64 bits and then
// converted for a whole frame, subtracted in double for a fractional one.
inline double StepsFrom(std::int64_t start, std::int64_t x) { return DifferenceAsDouble(x, start); }
inline double StepsFrom(std::int64_t start, double x) { return x - static_cast<double>(start); }
// The same for the steps back from `end` to x.
inline double StepsBackFrom(std::int64_t end, std::int64_t x) { return DifferenceAsDouble(end, x); }
inline double StepsBackFrom(std::int64_t end, double x) { return static_cast<double>(end) - x; }

// GetCurrentMultiplier at a position given by its steps from rangeStart.
inline double MultiplierAfter(double steps, std::int64_t rangeStart, std::int64_t rangeEnd, double from, double to) {
    if (from == to) return to;
    if (steps < 0.0) return from;
    const double range = DifferenceAsDouble(rangeEnd, rangeStart);
    if (steps > range) return to;
    if (rangeStart == rangeEnd) return from;
    return (steps * (to - from)) / range + from;
}

// Whether the frame lookup plays `section` with the smooth formulas: a ramp
// of two frames or more of a smooth core, and for the ramp down one whose
// smooth speed stays at or above zero.
bool IsSmoothSection(const VelocitorCore& core, Section section);

// Lowest and highest speed of a smooth ramp (up or down) over the fractions
// f0 .. f1 of it.
struct SpeedRange {
    double low;
    double high;
};
SpeedRange SmoothSpeedRange(bool up, const SyncedAudioSmoothRamp& ramp, double f0, double f1);

// The frame lookup's source position of output position x in `section`
// before its final rounding, in the lookup's own order of operations, with
// the exact steps from each section start (x whole: the lookup's own value).
template <typename X>
double SectionPosition(const VelocitorCore& core, Section section, X x) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const double S = core.startMultiplier;
    const double F = core.fullMultiplier;
    const double E = core.endMultiplier;
    switch (section) {
        case Section::Before:
            return StepsFrom(0, x) * S;
        case Section::After:
            // The lookup's (n - 1) - downEndOut, which is exact either way.
            return static_cast<double>(t.afterStartIn) + StepsFrom(std::int64_t{t.downEndOut} + 1, x) * E;
        case Section::FullSpeed:
            return static_cast<double>(t.fullStartIn) + StepsFrom(t.fullStartOut, x) * F;
        case Section::RampUp: {
            const double steps = StepsFrom(t.upStartOut, x);
            if (IsSmoothSection(core, section)) {
                const double p = steps / DifferenceAsDouble<std::int64_t>(t.upEndOut, t.upStartOut);
                return static_cast<double>(t.upStartIn) + steps * SmoothUpFactor(p, S, core.upAverageMultiplier);
            }
            const double factor = MultiplierAfter(steps, t.upStartOut, t.upEndOut, S, core.upAverageMultiplier);
            return static_cast<double>(t.upStartIn) + steps * factor;
        }
        case Section::RampDown: {
            // A one-frame ramp down is its anchor; its average speed has no meaning.
            if (t.downStartOut == t.downEndOut) return static_cast<double>(t.downEndIn);
            const double average = core.downFrameAverageMultiplier;
            if (IsSmoothSection(core, section)) {
                const double q =
                    StepsFrom(t.downStartOut, x) / DifferenceAsDouble<std::int64_t>(t.downEndOut, t.downStartOut);
                return static_cast<double>(t.downEndIn) -
                       StepsBackFrom(t.downEndOut, x) * SmoothDownFactor(q, F, E, SmoothDownBump(average, F, E));
            }
            const double m = MultiplierAfter(StepsFrom(t.downStartOut, x), t.downStartOut, t.downEndOut, E, average);
            return static_cast<double>(t.downEndIn) - StepsBackFrom(t.downEndOut, x) * (average + E - m);
        }
    }
    return 0.0;
}

// The ramps of a frame line, in output order. Line frame x of ramp i lies
// in its ramp's own output at x - outputStart; the first ramp reaches back
// to INT64_MIN, the last on to INT64_MAX, every other one from its
// outputStart to its outputEnd.
using LineRamps = std::vector<ChainPiece>;

// One ramp over every frame, unshifted.
LineRamps RampsOf(const VelocitorCore& core);

// The first and last line frame of ramp i.
std::int64_t FirstFrameOf(const LineRamps& ramps, std::size_t i);
std::int64_t LastFrameOf(const LineRamps& ramps, std::size_t i);

// The ramp's own output position of line position x: exact for whole x, and
// for fractional x of frames inside the 32-bit range.
inline std::int64_t LocalPosition(std::int64_t x, std::int64_t outputStart) { return x - outputStart; }
inline double LocalPosition(double x, std::int64_t outputStart) { return x - static_cast<double>(outputStart); }

// SectionPosition of line position x in `section` of `ramp`: its source start
// plus its ramp's position there. A ramp that is not shifted (a single ramp,
// a chain's first) gives exactly its ramp's own expression.
template <typename X>
double RampPosition(const ChainPiece& ramp, Section section, X x) {
    if (ramp.outputStart == 0 && ramp.inputStart == 0) return SectionPosition(ramp.core, section, x);
    const double position = SectionPosition(ramp.core, section, LocalPosition(x, ramp.outputStart));
    return static_cast<double>(ramp.inputStart) + position;
}

// The smooth ramp of a smooth section of `ramp`, in line frames and source
// frames, as the synced audio's pieces name it.
SyncedAudioSmoothRamp SmoothRampOf(const ChainPiece& ramp, Section section);

// Source frame a + b * t + c * t^2 at output frame x, t = x - origin: the
// section's formula as a polynomial, for the synced audio's pieces (of the
// sections that are not smooth).
struct Polynomial {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    std::int64_t origin = 0;

    double SlopeAt(std::int64_t x) const { return b + 2.0 * c * DifferenceAsDouble(x, origin); }
};

// The section's formula of `ramp`, in line frames and source frames.
Polynomial FormulaOf(const ChainPiece& ramp, Section section);

// A stretch of the frame line, frames from <= x < to.
struct Stretch {
    std::int64_t from;  // kInt64Min: open toward the past
    std::int64_t to;    // kInt64Max: open toward the future
    bool line;          // straight line from fromPosition to toPosition; otherwise the section's formula
    Section section;
    std::size_t ramp;   // index into the line's ramps of the ramp whose section it is
    double fromPosition;
    double toPosition;
};

// Whether the sweep follows the formula of a smooth section of ramp i
// between frames; where it answers false, the section's frames are joined by
// lines and bridges.
using FollowsSmoothFormula = std::function<bool(std::size_t ramp, Section section)>;

// The stretches of computed ramps (at least one), in output order; they tile
// every 64-bit frame. Without `followsFormula` every smooth section follows
// its formula.
std::vector<Stretch> SweepFrameLine(const LineRamps& ramps, const FollowsSmoothFormula& followsFormula = nullptr);

}  // namespace velocitor::detail

#endif  // VELOCITOR_FRAME_LINE_H
