// The smooth ramps as their formulas define them, written for the tests
// apart from the library: the source position and multiplier of an output
// position inside a ramp, from the timeline the linear ramp has too, and
// the position between frames that the synced sound follows, in long double.
#ifndef VELOCITOR_TESTS_SMOOTH_REFERENCE_H
#define VELOCITOR_TESTS_SMOOTH_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "velocitor/core.h"

namespace smoothref {

// Which formulas hold at a position.
enum class Where {
    Outside,     // not on a ramp of two positions or more: the linear ramp's answer holds
    SmoothUp,    // on the ramp up
    SmoothDown,  // on the ramp down
    LinearDown,  // on a ramp down whose smooth speed could dip below zero
};

struct Answer {
    Where where = Where::Outside;
    std::int64_t source = 0;
    double multiplier = 0.0;
};

// The ramp down's bump c and whether it keeps the smooth formulas,
// evaluated in the order written: c = a - 0.5 * (F + E), refused below
// -(8 * m) / 15 with m = min(E, F).
inline double Bump(double average, double F, double E) { return average - 0.5 * (F + E); }
inline bool KeepsSmooth(double average, double F, double E) {
    const double m = E < F ? E : F;
    return !(Bump(average, F, E) < -(8.0 * m) / 15.0);
}

// Output position n of a timeline (frames or samples) with the down
// average of that lookup. The sections are decided by the lookup's tests in
// its order: before, after, full speed, ramp up, ramp down.
template <typename Position>
Answer At(const VelocitorCore& core, const RampTimeline<Position>& t, double downAverage, std::int64_t n) {
    const double S = core.startMultiplier;
    const double F = core.fullMultiplier;
    const double E = core.endMultiplier;
    const double A = core.upAverageMultiplier;
    if (n < t.upStartOut || n > t.downEndOut) return {};
    if (t.fullStartOut <= n && n <= t.fullEndOut) return {};
    if (n <= t.upEndOut) {
        if (t.upEndOut - t.upStartOut < 1) return {};
        const double delta = static_cast<double>(n - t.upStartOut);
        const double p = delta / static_cast<double>(t.upEndOut - t.upStartOut);
        const double w = ((2.0 - p) * p) * p;
        const double offset = std::round(delta * ((A - S) * w + S));
        return {Where::SmoothUp, t.upStartIn + static_cast<std::int64_t>(offset),
                S + ((F - S) * (((3.0 - 2.0 * p) * p) * p))};
    }
    if (t.downEndOut - t.downStartOut < 1) return {};
    if (!KeepsSmooth(downAverage, F, E)) return {Where::LinearDown};
    const double c = Bump(downAverage, F, E);
    const double r = static_cast<double>(t.downEndOut - n);
    const double q = static_cast<double>(n - t.downStartOut) / static_cast<double>(t.downEndOut - t.downStartOut);
    const double g = 0.5 * (1.0 + q * (1.0 + q * (1.0 - q)));
    const double H = 1.0 + q * (1.0 + q * (1.0 + q * (6.0 * q - 9.0)));
    const double offset = std::round(r * ((F + (E - F) * g) + c * H));
    const double multiplier = F + (E - F) * (((3.0 - 2.0 * q) * q) * q) + 30.0 * c * ((q * q) * ((1.0 - q) * (1.0 - q)));
    return {Where::SmoothDown, t.downEndIn - static_cast<std::int64_t>(offset), multiplier};
}

inline Answer Frame(const VelocitorCore& core, std::int64_t n) {
    return At(core, core.frameTimeline, core.downFrameAverageMultiplier, n);
}

inline Answer Sample(const VelocitorCore& core, std::int64_t s) {
    return At(core, core.sampleTimeline, core.downSampleAverageMultiplier, s);
}

// The picture's position at the fractional output frame x on a smooth ramp
// of the frame timeline, in source frames: the smooth formula before its
// rounding. x must lie on a ramp of two frames or more that keeps the
// smooth formulas.
inline long double PositionBetweenFrames(const VelocitorCore& core, long double x) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const long double S = core.startMultiplier;
    const long double F = core.fullMultiplier;
    const long double E = core.endMultiplier;
    if (x <= t.upEndOut) {
        const long double delta = x - t.upStartOut;
        const long double p = delta / (t.upEndOut - t.upStartOut);
        const long double A = core.upAverageMultiplier;
        return t.upStartIn + delta * ((A - S) * (2 - p) * p * p + S);
    }
    const long double c = Bump(core.downFrameAverageMultiplier, core.fullMultiplier, core.endMultiplier);
    const long double r = t.downEndOut - x;
    const long double q = (x - t.downStartOut) / (t.downEndOut - t.downStartOut);
    const long double g = 0.5L * (1 + q + q * q - q * q * q);
    const long double H = 1 + q + q * q + q * q * q * (6 * q - 9);
    return t.downEndIn - r * (F + (E - F) * g + c * H);
}

}  // namespace smoothref

#endif  // VELOCITOR_TESTS_SMOOTH_REFERENCE_H
