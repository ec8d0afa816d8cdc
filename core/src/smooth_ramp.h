// The smooth ramps' formulas, shared by the lookups and the synced audio.
//
// Ramp up, p the fraction of it played (0 at its first position, 1 at its
// last): speed S + (F - S) * (3p^2 - 2p^3), a smoothstep, whose mean over
// the first p of the ramp gives the position through the factor below.
// Ramp down, q likewise: speed F + (E - F) * (3q^2 - 2q^3) + 30c * q^2(1 - q)^2,
// which starts at F and ends at E without a jolt and whose bump, of mean c
// over the ramp, keeps the mean at the landing-adjusted average; the factor
// is its mean over the part of the ramp still to come.
//
// Each expression is evaluated exactly as written (the build turns off
// fused multiply-add): some frames move under any other order.
#ifndef VELOCITOR_SMOOTH_RAMP_H
#define VELOCITOR_SMOOTH_RAMP_H

#include <algorithm>

namespace velocitor::detail {

// Position factor of the ramp up: position = upStartIn + steps * factor.
inline double SmoothUpFactor(double p, double start, double average) {
    const double w = ((2.0 - p) * p) * p;
    return (average - start) * w + start;
}

inline double SmoothUpMultiplier(double p, double start, double full) {
    return start + ((full - start) * (((3.0 - 2.0 * p) * p) * p));
}

// c: the mean of the ramp down's bump.
inline double SmoothDownBump(double average, double full, double end) { return average - 0.5 * (full + end); }

// False where the smooth speed could dip below zero (30 q^2 (1 - q)^2 peaks
// at 15/8); such a ramp down keeps the linear formulas.
inline bool SmoothDownHolds(double bump, double full, double end) {
    const double m = std::min(end, full);
    return !(bump < -(8.0 * m) / 15.0);
}

// Position factor of the ramp down: position = downEndIn - stepsToEnd * factor.
inline double SmoothDownFactor(double q, double full, double end, double bump) {
    const double g = 0.5 * (1.0 + q * (1.0 + q * (1.0 - q)));
    const double h = 1.0 + q * (1.0 + q * (1.0 + q * (6.0 * q - 9.0)));
    return (full + (end - full) * g) + bump * h;
}

inline double SmoothDownMultiplier(double q, double full, double end, double bump) {
    return full + (end - full) * (((3.0 - 2.0 * q) * q) * q) + 30.0 * bump * ((q * q) * ((1.0 - q) * (1.0 - q)));
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_SMOOTH_RAMP_H
