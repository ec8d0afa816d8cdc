// Lookups: output position -> source position. The first test that holds
// decides the section. Differences are formed wide and the rounded products
// added with saturation, which gives the plain 32-bit (or 64-bit) result
// wherever that does not overflow and the type's limit where it would.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "integer_arithmetic.h"
#include "smooth_ramp.h"
#include "velocitor/core.h"

using namespace velocitor::detail;

namespace {

enum class Section { Before, RampUp, FullSpeed, RampDown, After };

const char* SectionName(Section section) {
    switch (section) {
        case Section::Before: return "before";
        case Section::RampUp: return "ramp up";
        case Section::FullSpeed: return "full speed";
        case Section::RampDown: return "ramp down";
        case Section::After: return "after";
    }
    return "";
}

template <typename T>
T ClampTo(std::int64_t v) {
    if (v > MaxOf<T>()) return MaxOf<T>();
    if (v < MinOf<T>()) return MinOf<T>();
    return static_cast<T>(v);
}

// base + (T)round(steps * speed), saturated to T.
template <typename T>
T Advance(T base, double steps, double speed) {
    const auto offset = SaturatingTruncate<std::int64_t>(std::round(steps * speed));
    return ClampTo<T>(SaturatingAdd<std::int64_t>(base, offset));
}

// base - (T)round(steps * speed), saturated to T.
template <typename T>
T Retreat(T base, double steps, double speed) {
    const auto offset = SaturatingTruncate<std::int64_t>(std::round(steps * speed));
    return ClampTo<T>(SaturatingSub<std::int64_t>(base, offset));
}

struct Lookup {
    Section section;
    std::int64_t source;
    double multiplier;
};

// The ease of a ramp down of two positions or more: the core's, unless the
// smooth speed would dip below zero with this lookup's average.
template <typename T>
RampEase DownEase(const VelocitorCore& core, const RampTimeline<T>& t, double downAverage) {
    if (core.ease != RampEase::Smooth || !(t.downEndOut > t.downStartOut)) return RampEase::Linear;
    const double bump = SmoothDownBump(downAverage, core.fullMultiplier, core.endMultiplier);
    return SmoothDownHolds(bump, core.fullMultiplier, core.endMultiplier) ? RampEase::Smooth : RampEase::Linear;
}

template <typename T>
Lookup Locate(const RampTimeline<T>& t, T n, const VelocitorCore& core, double downAverage) {
    const double S = core.startMultiplier;
    const double F = core.fullMultiplier;
    const double E = core.endMultiplier;
    if (n < t.upStartOut) return {Section::Before, Advance<T>(0, static_cast<double>(n), S), S};
    if (n > t.downEndOut) {
        // n > downEndOut, so n - 1 cannot underflow.
        const double steps = DifferenceAsDouble<std::int64_t>(std::int64_t{n} - 1, t.downEndOut);
        return {Section::After, Advance<T>(t.afterStartIn, steps, E), E};
    }
    if (t.fullStartOut <= n && n <= t.fullEndOut) {
        const double steps = DifferenceAsDouble<std::int64_t>(n, t.fullStartOut);
        return {Section::FullSpeed, Advance<T>(t.fullStartIn, steps, F), F};
    }
    if (n <= t.upEndOut) {
        if (core.ease == RampEase::Smooth && t.upEndOut > t.upStartOut) {
            const double steps = DifferenceAsDouble<std::int64_t>(n, t.upStartOut);
            const double p = steps / DifferenceAsDouble<std::int64_t>(t.upEndOut, t.upStartOut);
            return {Section::RampUp, Advance<T>(t.upStartIn, steps, SmoothUpFactor(p, S, core.upAverageMultiplier)),
                    SmoothUpMultiplier(p, S, F)};
        }
        const double factor = GetCurrentMultiplier(n, t.upStartOut, t.upEndOut, S, core.upAverageMultiplier);
        const double steps = DifferenceAsDouble<std::int64_t>(n, t.upStartOut);
        return {Section::RampUp, Advance<T>(t.upStartIn, steps, factor),
                GetCurrentMultiplier(n, t.upStartOut, t.upEndOut, S, F)};
    }
    if (DownEase(core, t, downAverage) == RampEase::Smooth) {
        const double bump = SmoothDownBump(downAverage, F, E);
        const double steps = DifferenceAsDouble<std::int64_t>(t.downEndOut, n);
        const double q = DifferenceAsDouble<std::int64_t>(n, t.downStartOut) /
                         DifferenceAsDouble<std::int64_t>(t.downEndOut, t.downStartOut);
        return {Section::RampDown, Retreat<T>(t.downEndIn, steps, SmoothDownFactor(q, F, E, bump)),
                SmoothDownMultiplier(q, F, E, bump)};
    }
    // The ramp down is mirrored from its end, its factor running from the
    // down average at its first position to E at its last.
    const double m = GetCurrentMultiplier(n, t.downStartOut, t.downEndOut, E, downAverage);
    const double steps = DifferenceAsDouble<std::int64_t>(t.downEndOut, n);
    return {Section::RampDown, Retreat<T>(t.downEndIn, steps, downAverage + E - m),
            F + E - GetCurrentMultiplier(n, t.downStartOut, t.downEndOut, E, F)};
}

}  // namespace

std::tuple<int, double, std::string> VelocitorCore::GetAdjustedFrameProperties(std::int32_t n) const {
    const Lookup found = Locate<std::int32_t>(frameTimeline, n, *this, downFrameAverageMultiplier);
    return {static_cast<int>(found.source), found.multiplier, SectionName(found.section)};
}

std::int64_t VelocitorCore::GetAdjustedSampleNumber(std::int64_t s) const {
    return Locate<std::int64_t>(sampleTimeline, s, *this, downSampleAverageMultiplier).source;
}

RampEase VelocitorCore::FrameRampDownEase() const {
    return DownEase(*this, frameTimeline, downFrameAverageMultiplier);
}

RampEase VelocitorCore::SampleRampDownEase() const {
    return DownEase(*this, sampleTimeline, downSampleAverageMultiplier);
}
