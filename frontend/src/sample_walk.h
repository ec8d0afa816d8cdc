// Source sample numbers for a run of consecutive output samples, computed far
// cheaper than one VelocitorCore::GetAdjustedSampleNumber call each.
//
// A lookup spends most of its time deciding the section, checking for
// overflow and calling the rounding function; none of that changes from one
// output sample to the next inside a section. The walk splits the run where
// one of the lookup's section tests changes its answer, checks once per piece
// that no intermediate value can leave the range where plain arithmetic is
// exact, and then computes the lookup's positions in a tight loop: at a
// whole speed the products are exact integers and integer arithmetic gives
// them directly; on the ramps a division-free quadratic does, wherever it can
// vouch for the rounding (rounded_quadratic.h), and the lookup's own
// expressions, operation for operation, do elsewhere. So the positions are
// the lookup's, bit for bit. The smooth ramps' positions (RampEase::Smooth)
// come from the core's lookup itself. Pieces that fail the range check (output
// positions near the 64-bit limits, or results that would saturate) are
// handed to the core's lookup unchanged. Fill also says how the positions it
// wrote are ordered, which lets the audio routine cut its source requests
// from the ends of a run; ProgressionAt and RampAt describe whole pieces, so
// that the routine can copy them without a stored position per sample.
//
// Header-only so that the loops inline into the audio routine.
#ifndef VELOCITOR_SAMPLE_WALK_H
#define VELOCITOR_SAMPLE_WALK_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "polynomial_lanes.h"
#include "rounded_quadratic.h"
#include "velocitor/core.h"

namespace velocitor {

class SampleWalk {
public:
    explicit SampleWalk(const VelocitorCore& core)
        : core_(core),
          t_(core.sampleTimeline),
          boundsSmall_(Small(t_.upStartOut) && Small(t_.upEndOut) && Small(t_.fullStartOut) &&
                       Small(t_.fullEndOut) && Small(t_.downStartOut) && Small(t_.downEndOut)) {}

    // What Fill knows about the order of the positions it wrote, from the
    // sections' arithmetic: each step one source sample up (speed 1), never
    // down (any positive speed), or not known.
    enum class Order { Consecutive = 0, Ascending = 1, Unknown = 2 };

    // Output positions n, n + 1, ... whose source positions are first,
    // first + step, ...: a whole speed in a section of constant speed.
    struct Progression {
        std::int64_t length = 0;  // 0: the positions from n on are no such progression
        std::int64_t first = 0;
        std::int64_t step = 0;
    };

    // The progression from output position n on, at most maxCount long and
    // within n's section, so that the caller can copy source samples by a
    // fixed stride without a position per sample. Length 0 where Fill would
    // compute the positions otherwise. maxCount >= 1, and the output
    // positions n .. n + maxCount - 1 must not overflow.
    Progression ProgressionAt(std::int64_t n, std::int64_t maxCount) const {
        const std::int64_t count = std::min(maxCount, RunLength(n));
        if (!boundsSmall_ || !Small(n) || !Small(n + (count - 1))) return {};
        const Section section = SectionOf(n);
        if (!IsConstant(section)) return {};
        const ConstantSpeed c = ConstantSpeedIn(section, n);
        return WholeSpeed(c.base, c.firstSteps, count, c.speed);
    }

    // Output positions n .. n + length - 1 on a ramp whose source
    // positions are base ± rint(v_i) of a rounded quadratic (see
    // rounded_quadratic.h) wherever its values are certified, never fall,
    // and come from values of at least 0: what the audio routine needs to
    // copy samples straight from the quadratic's lanes.
    struct Ramp {
        std::int64_t length = 0;  // 0: no such ramp from n on
        detail::RoundedQuadratic quadratic{};
    };

    // The ramp piece from n on, at most maxCount long, as Ramp describes;
    // length 0 where the quadratic does not apply. Same requirements as
    // ProgressionAt.
    Ramp RampAt(std::int64_t n, std::int64_t maxCount) const {
        const std::int64_t count = std::min(maxCount, RunLength(n));
        if (!boundsSmall_ || !Small(n) || !Small(n + (count - 1))) return {};
        const RampQuadratic ramp = RisingQuadraticAt(n, count);
        if (!ramp.applies) return {};
        return {count, ramp.quadratic};
    }

    // The core's lookup itself, for positions the walk has no number for.
    std::int64_t SourceSample(std::int64_t s) const { return core_.GetAdjustedSampleNumber(s); }

    // Output positions n .. n + length - 1 of a section at a fractional
    // speed whose source positions base + round(steps * speed) the
    // polynomial lanes give (polynomial_lanes.h), the lanes' value i being
    // the position of output n + i; length 0 elsewhere. Same requirements as
    // ProgressionAt.
    struct Polynomial {
        std::int64_t length = 0;
        detail::LanePolynomial polynomial{};
        double start = 0;
    };

    Polynomial PolynomialAt(std::int64_t n, std::int64_t maxCount) const {
        const std::int64_t count = std::min(maxCount, RunLength(n));
        if (!boundsSmall_ || !Small(n) || !Small(n + (count - 1))) return {};
        const Section section = SectionOf(n);
        if (!IsConstant(section)) return {};
        const ConstantSpeed c = ConstantSpeedIn(section, n);
        return Linear(c.base, c.firstSteps, count, c.speed);
    }

    // Number of output positions from n on that lie in n's section (the
    // pieces Fill computes in one go).
    std::int64_t PieceLength(std::int64_t n) const { return RunLength(n); }

    // positions[i] = core.GetAdjustedSampleNumber(first + i) for i in
    // [0, count), count >= 1. The output positions first .. first + count - 1
    // must not overflow.
    Order Fill(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        Order order = Order::Consecutive;
        std::int64_t filled = 0;
        while (filled < count) {
            const std::int64_t piece = std::min(count - filled, RunLength(first));
            std::int64_t* const written = positions + filled;
            Order pieceOrder = FillPiece(first, piece, written);
            if (filled > 0) pieceOrder = Weaker(pieceOrder, Joint(written[-1], written[0]));
            order = Weaker(order, pieceOrder);
            filled += piece;
            if (filled < count) first += piece;
        }
        return order;
    }

private:
    enum class Section { Before, RampUp, FullSpeed, RampDown, After };

    // Beyond this magnitude a difference or product might no longer be an
    // exact integer in a double, or base + offset might overflow; such pieces
    // go to the core.
    static constexpr double kExactLimit = 4503599627370496.0;  // 2^52
    // Values the lanes round (polynomial_lanes.h).
    static constexpr double kLaneLimit = 2251799813685248.0;  // 2^51

    // The lookup's section tests, in its order.
    Section SectionOf(std::int64_t n) const {
        if (n < t_.upStartOut) return Section::Before;
        if (n > t_.downEndOut) return Section::After;
        if (t_.fullStartOut <= n && n <= t_.fullEndOut) return Section::FullSpeed;
        if (n <= t_.upEndOut) return Section::RampUp;
        return Section::RampDown;
    }

    static bool IsConstant(Section section) { return section != Section::RampUp && section != Section::RampDown; }

    // Whether the sample lookup plays a ramp section with the smooth formulas.
    bool IsSmooth(Section section) const {
        if (section == Section::RampUp) return core_.ease == RampEase::Smooth && t_.upEndOut > t_.upStartOut;
        if (section == Section::RampDown) return core_.SampleRampDownEase() == RampEase::Smooth;
        return false;
    }

    // A smooth ramp piece: the lookup's positions, and whether they rose.
    Order SmoothRamp(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        bool ascending = true;
        for (std::int64_t i = 0; i < count; ++i) {
            positions[i] = core_.GetAdjustedSampleNumber(first + i);
            ascending &= i == 0 || positions[i] >= positions[i - 1];
        }
        return ascending ? Order::Ascending : Order::Unknown;
    }

    // Where the positions of a section of constant speed come from: output
    // n plays source position base + round(firstSteps * speed), and each
    // output position after it one step further.
    struct ConstantSpeed {
        std::int64_t base = 0;
        std::int64_t firstSteps = 0;
        double speed = 0;
    };

    // `section` is SectionOf(n), one of constant speed.
    ConstantSpeed ConstantSpeedIn(Section section, std::int64_t n) const {
        if (section == Section::Before) return {0, n, core_.startMultiplier};
        if (section == Section::After) return {t_.afterStartIn, n - t_.downEndOut - 1, core_.endMultiplier};
        return {t_.fullStartIn, n - t_.fullStartOut, core_.fullMultiplier};
    }

    // Number of positions from n on for which every section test gives the
    // same answer as at n: up to the next position where one of the compared
    // bounds is crossed.
    std::int64_t RunLength(std::int64_t n) const {
        std::int64_t next = INT64_MAX;
        const auto consider = [&](std::int64_t boundary) {
            if (boundary > n && boundary < next) next = boundary;
        };
        consider(t_.upStartOut);
        consider(t_.fullStartOut);
        // The "past the end" bounds are exclusive; at INT64_MAX nothing lies beyond.
        if (t_.downEndOut < INT64_MAX) consider(t_.downEndOut + 1);
        if (t_.fullEndOut < INT64_MAX) consider(t_.fullEndOut + 1);
        if (t_.upEndOut < INT64_MAX) consider(t_.upEndOut + 1);
        // No bound beyond n (or only one at INT64_MAX, whose piece then
        // reaches a position that FillPiece hands to the core anyway).
        if (next == INT64_MAX) return INT64_MAX;
        // From far below zero the distance itself may not fit.
        if (n < 0 && next > INT64_MAX + n) return INT64_MAX;
        return next - n;
    }

    // round() with halves away from zero, as the core's std::round, for
    // |x| < 2^52: the truncated integer and the fraction x - t are both exact.
    static std::int64_t RoundExact(double x) {
        const auto t = static_cast<std::int64_t>(x);
        const double fraction = x - static_cast<double>(t);
        return t + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
    }

    static bool Small(double v) { return std::fabs(v) < kExactLimit; }
    static bool Small(std::int64_t v) { return v > -INT64_C(4503599627370496) && v < INT64_C(4503599627370496); }

    // True when base + round(steps * speed) stays exact for every steps of
    // magnitude up to maxSteps and every speed of magnitude up to maxSpeed.
    static bool ExactRange(std::int64_t base, double maxSteps, double maxSpeed) {
        if (!Small(base) || !Small(maxSteps) || !std::isfinite(maxSpeed)) return false;
        // One unit of slack covers the rounding of the products.
        return Small(maxSteps * (maxSpeed + 1.0));
    }

    static Order Weaker(Order a, Order b) { return a > b ? a : b; }

    // The order across the seam between two pieces.
    static Order Joint(std::int64_t previous, std::int64_t next) {
        if (next < previous) return Order::Unknown;
        return previous < INT64_MAX && next == previous + 1 ? Order::Consecutive : Order::Ascending;
    }

    Order FillWithLookups(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        for (std::int64_t i = 0; i < count; ++i) positions[i] = core_.GetAdjustedSampleNumber(first + i);
        return Order::Unknown;
    }

    // Output positions first .. last lie in one section.
    Order FillPiece(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        const std::int64_t last = first + (count - 1);
        // All differences below are formed between positions of this piece
        // and the timeline's output bounds; keeping both small keeps them exact.
        if (!boundsSmall_ || !Small(first) || !Small(last)) return FillWithLookups(first, count, positions);
        const Section section = SectionOf(first);
        if (IsSmooth(section)) return SmoothRamp(first, count, positions);
        if (section == Section::RampUp) return RampUp(first, count, positions);
        if (section == Section::RampDown) return RampDown(first, count, positions);
        const ConstantSpeed c = ConstantSpeedIn(section, first);
        return Constant(c.base, c.firstSteps, count, c.speed, positions, first);
    }

    static bool ConstantInRange(std::int64_t base, std::int64_t firstSteps, std::int64_t count, double speed) {
        return ExactRange(base, std::max(std::fabs(static_cast<double>(firstSteps)),
                                         std::fabs(static_cast<double>(firstSteps + (count - 1)))),
                          std::fabs(speed));
    }

    static bool IsWholeSpeed(double speed) { return speed == std::floor(speed) && std::fabs(speed) < 2147483648.0; }

    // A whole speed times a whole step count is a whole number below 2^52
    // where ConstantInRange holds: the double product is exact and rounding
    // leaves it, so integer arithmetic gives the same positions.
    static Progression WholeSpeed(std::int64_t base, std::int64_t firstSteps, std::int64_t count, double speed) {
        if (!IsWholeSpeed(speed) || !ConstantInRange(base, firstSteps, count, speed)) return {};
        const auto step = static_cast<std::int64_t>(speed);
        return {count, base + firstSteps * step, step};
    }

    // base + round(steps * speed) as lanes see it: the product is
    // steps * (speed + steps * 0), the same double, for values from 0 to 2^51.
    static bool LinearInLanes(std::int64_t firstSteps, std::int64_t count, double speed) {
        const double lastSteps = static_cast<double>(firstSteps + (count - 1));
        return firstSteps >= 0 && speed > 0 && lastSteps * speed < kLaneLimit;
    }

    static Polynomial Linear(std::int64_t base, std::int64_t firstSteps, std::int64_t count, double speed) {
        if (IsWholeSpeed(speed) || !ConstantInRange(base, firstSteps, count, speed) ||
            !LinearInLanes(firstSteps, count, speed))
            return {};
        return {count, {0.0, speed, 0.0, false, base}, static_cast<double>(firstSteps)};
    }

    // base + round(steps * speed) with steps = firstSteps, firstSteps + 1, ...
    Order Constant(std::int64_t base, std::int64_t firstSteps, std::int64_t count, double speed,
                  std::int64_t* positions, std::int64_t first) const {
        if (!ConstantInRange(base, firstSteps, count, speed)) return FillWithLookups(first, count, positions);
        if (IsWholeSpeed(speed)) {
            const Progression progression = WholeSpeed(base, firstSteps, count, speed);
            std::int64_t position = progression.first;
            for (std::int64_t i = 0; i < count; ++i, position += progression.step) positions[i] = position;
            if (progression.step == 1) return Order::Consecutive;
            return progression.step >= 0 ? Order::Ascending : Order::Unknown;
        }
        // Values from 0 to 2^51 round in lanes as RoundExact does.
        std::int64_t lanes = 0;
        if (LinearInLanes(firstSteps, count, speed)) {
            lanes = detail::FillRoundedPolynomial({0.0, speed, 0.0, false, base}, static_cast<double>(firstSteps),
                                                  count, positions);
        }
        for (std::int64_t i = lanes; i < count; ++i) {
            const double steps = static_cast<double>(firstSteps + i);
            positions[i] = base + RoundExact(steps * speed);
        }
        // Rounded products of rising step counts and a positive speed never fall.
        return speed > 0 ? Order::Ascending : Order::Unknown;
    }

    // A ramp piece's positions as a rounded quadratic, where it applies.
    struct RampQuadratic {
        bool applies = false;
        detail::RoundedQuadratic quadratic{};
        double tolerance = 0;
    };

    // The division-free evaluation needs its values below 2^51 and a
    // tolerance that leaves most values certified.
    static bool QuadraticApplies(double maxP, double maxFactor, double tolerance) {
        return std::isfinite(maxFactor) && maxP >= 0 && maxP * (maxFactor + 1.0) < 2251799813685248.0 &&
               tolerance < 0.25;
    }

    // True when the positions base ± round(lookup value) of a run never fall.
    // The lookup's values lie within the tolerance of the real quadratic,
    // and so do the run's own values v_i; the quadratic's steps change
    // linearly along the run, so if v's first and last steps (in the
    // direction that raises the positions) exceed twice the tolerance, the
    // quadratic rises by more than the tolerance at every step, and the
    // lookup's values do too.
    static bool RisesThroughout(const RampQuadratic& ramp, std::int64_t count) {
        if (count < 2) return true;
        const auto rise = [&](std::int64_t i) {
            const double step = detail::rounded_quadratic::ValueAt(ramp.quadratic, i + 1) -
                                detail::rounded_quadratic::ValueAt(ramp.quadratic, i);
            return ramp.quadratic.subtract ? -step : step;
        };
        return rise(0) > 2 * ramp.tolerance && rise(count - 2) > 2 * ramp.tolerance;
    }

    // The lookup's ramp up: upStartIn + round(steps * factor), factor running
    // linearly from S at upStartOut toward the up average at upEndOut.
    struct UpRamp {
        double from;
        double to;
        std::int64_t rangeStart;
        std::int64_t rangeEnd;
        std::int64_t base;
    };
    UpRamp Up() const {
        return {core_.startMultiplier, core_.upAverageMultiplier, t_.upStartOut, t_.upEndOut, t_.upStartIn};
    }

    // The lookup's ramp down: downEndIn - round(steps * (downAverage + E -
    // m)), steps counted back from downEndOut, m running linearly from E at
    // downStartOut toward the down average at downEndOut.
    struct DownRamp {
        double endSpeed;
        double average;
        std::int64_t rangeStart;
        std::int64_t rangeEnd;
        std::int64_t base;
    };
    DownRamp Down() const {
        return {core_.endMultiplier, core_.downSampleAverageMultiplier, t_.downStartOut, t_.downEndOut, t_.downEndIn};
    }

    // Every step of the lookup stays exact on first .. first + count - 1.
    bool UpInRange(const UpRamp& u, std::int64_t first, std::int64_t count) const {
        const double maxSpeed = std::max(std::fabs(u.from), std::fabs(u.to));
        // The lookup clamps positions outside the range; a timeline whose
        // sections keep their order never puts one there.
        return first >= u.rangeStart && first + (count - 1) <= u.rangeEnd &&
               ExactRange(u.base, static_cast<double>(u.rangeEnd - u.rangeStart), maxSpeed);
    }

    bool DownInRange(const DownRamp& d, std::int64_t first, std::int64_t count) const {
        // m lies between E and the average, which bounds the speed sum - m.
        const double maxSpeed = 2.0 * (std::fabs(d.average) + std::fabs(d.endSpeed));
        return first >= d.rangeStart && first + (count - 1) <= d.rangeEnd && std::isfinite(d.average) &&
               ExactRange(d.base, static_cast<double>(d.rangeEnd - d.rangeStart), maxSpeed);
    }

    // The quadratic of an in-range ramp-up piece whose speed changes.
    static RampQuadratic UpQuadratic(const UpRamp& u, std::int64_t first, std::int64_t count) {
        if (u.from == u.to || u.rangeStart == u.rangeEnd) return {};
        const double delta = u.to - u.from;
        const double range = static_cast<double>(u.rangeEnd - u.rangeStart);
        const double firstSteps = static_cast<double>(first - u.rangeStart);
        // Every term of the factor lies within |from| + |to|.
        const double maxFactor = std::fabs(u.from) + std::fabs(u.to);
        const double maxP = firstSteps + static_cast<double>(count - 1);
        const double tolerance = detail::RoundedQuadraticTolerance(maxP, maxFactor);
        if (!QuadraticApplies(maxP, maxFactor, tolerance)) return {};
        return {true,
                {firstSteps, 1.0, firstSteps, delta / range, u.from, u.base, false, 0.5 - tolerance},
                tolerance};
    }

    // The same for the ramp down: steps * (sum - endSpeed - j * delta /
    // range), j counted from downStartOut, every term within maxSpeed.
    static RampQuadratic DownQuadratic(const DownRamp& d, std::int64_t first) {
        if (d.endSpeed == d.average || d.rangeStart == d.rangeEnd) return {};
        const double sum = d.average + d.endSpeed;
        const double delta = d.average - d.endSpeed;
        const double range = static_cast<double>(d.rangeEnd - d.rangeStart);
        const double maxSpeed = 2.0 * (std::fabs(d.average) + std::fabs(d.endSpeed));
        const double firstSteps = static_cast<double>(d.rangeEnd - first);
        const double tolerance = detail::RoundedQuadraticTolerance(firstSteps, maxSpeed);
        if (!QuadraticApplies(firstSteps, maxSpeed, tolerance)) return {};
        return {true,
                {firstSteps, -1.0, static_cast<double>(first - d.rangeStart), -(delta / range), sum - d.endSpeed,
                 d.base, true, 0.5 - tolerance},
                tolerance};
    }

    // The ramp piece from n on as a quadratic whose positions rise and
    // whose values are at least 0, as the audio routine's copy needs.
    RampQuadratic RisingQuadraticAt(std::int64_t n, std::int64_t count) const {
        RampQuadratic ramp;
        const Section section = SectionOf(n);
        if (IsSmooth(section)) return {};
        switch (section) {
            case Section::RampUp: {
                const UpRamp u = Up();
                if (UpInRange(u, n, count)) ramp = UpQuadratic(u, n, count);
                break;
            }
            case Section::RampDown: {
                const DownRamp d = Down();
                if (DownInRange(d, n, count)) ramp = DownQuadratic(d, n);
                break;
            }
            default:
                break;
        }
        if (!ramp.applies || !RisesThroughout(ramp, count) ||
            !detail::rounded_quadratic::ValuesNonNegative(ramp.quadratic, count)) {
            return {};
        }
        return ramp;
    }

    // Positions of a ramp piece: from its quadratic where it applies,
    // otherwise from the lookup's own chain, checking the order as it goes.
    template <typename Exact>
    static Order FillRamp(const RampQuadratic& ramp, std::int64_t count, std::int64_t* positions,
                          const Exact& exact) {
        if (ramp.applies) {
            detail::FillRoundedQuadratic(ramp.quadratic, count, positions, exact);
            return RisesThroughout(ramp, count) ? Order::Ascending : Order::Unknown;
        }
        bool ascending = true;
        std::int64_t previous = INT64_MIN;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t position = exact(i);
            ascending &= position >= previous;
            previous = position;
            positions[i] = position;
        }
        return ascending ? Order::Ascending : Order::Unknown;
    }

    Order RampUp(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        const UpRamp u = Up();
        if (!UpInRange(u, first, count)) return FillWithLookups(first, count, positions);
        if (u.from == u.to || u.rangeStart == u.rangeEnd) {
            // GetCurrentMultiplier answers a constant here: `to` for equal
            // speeds, `from` on a one-position range.
            const double factor = u.from == u.to ? u.to : u.from;
            for (std::int64_t i = 0; i < count; ++i) {
                const double steps = static_cast<double>(first + i - u.rangeStart);
                positions[i] = u.base + RoundExact(steps * factor);
            }
            return factor > 0 ? Order::Ascending : Order::Unknown;
        }
        const double delta = u.to - u.from;
        const double range = static_cast<double>(u.rangeEnd - u.rangeStart);
        const auto exact = [&](std::int64_t i) {
            const double steps = static_cast<double>(first + i - u.rangeStart);
            const double factor = (steps * delta) / range + u.from;
            return u.base + RoundExact(steps * factor);
        };
        return FillRamp(UpQuadratic(u, first, count), count, positions, exact);
    }

    Order RampDown(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        const DownRamp d = Down();
        if (!DownInRange(d, first, count)) return FillWithLookups(first, count, positions);
        const double sum = d.average + d.endSpeed;
        if (d.endSpeed == d.average || d.rangeStart == d.rangeEnd) {
            const double m = d.endSpeed == d.average ? d.average : d.endSpeed;
            const double speed = sum - m;
            for (std::int64_t i = 0; i < count; ++i) {
                const double steps = static_cast<double>(d.rangeEnd - (first + i));
                positions[i] = d.base - RoundExact(steps * speed);
            }
            // Falling step counts at a positive speed: the positions rise.
            return speed > 0 ? Order::Ascending : Order::Unknown;
        }
        const double delta = d.average - d.endSpeed;
        const double range = static_cast<double>(d.rangeEnd - d.rangeStart);
        const auto exact = [&](std::int64_t i) {
            const std::int64_t n = first + i;
            const double m = (static_cast<double>(n - d.rangeStart) * delta) / range + d.endSpeed;
            const double steps = static_cast<double>(d.rangeEnd - n);
            return d.base - RoundExact(steps * (sum - m));
        };
        return FillRamp(DownQuadratic(d, first), count, positions, exact);
    }

    const VelocitorCore& core_;
    const RampTimeline<std::int64_t>& t_;
    const bool boundsSmall_;
};

}  // namespace velocitor

#endif  // VELOCITOR_SAMPLE_WALK_H
