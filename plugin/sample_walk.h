// Source sample numbers for a run of consecutive output samples, computed far
// cheaper than one VelocitorCore::GetAdjustedSampleNumber call each.
//
// A lookup spends most of its time deciding the section, checking for
// overflow and calling the rounding function; none of that changes from one
// output sample to the next inside a section. The walk splits the run where
// one of the lookup's section tests changes its answer, checks once per piece
// that no intermediate value can leave the range where plain arithmetic is
// exact, and then evaluates the lookup's own expressions, operation for
// operation, in a tight loop. The doubles are therefore the same bits as the
// lookup's and so are the positions; at a whole speed the products are exact
// integers and integer arithmetic gives them directly. Pieces that fail the
// range check (output positions near the 64-bit limits, or results that
// would saturate) are handed to the core's lookup unchanged. Fill also says
// how the positions it wrote are ordered, which lets the audio routine cut
// its source requests from the ends of a run.
//
// Header-only so that the loops inline into the audio routine.
#ifndef VELOCITOR_SAMPLE_WALK_H
#define VELOCITOR_SAMPLE_WALK_H

#include <algorithm>
#include <cmath>
#include <cstdint>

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

    // The lookup's section tests, in its order.
    Section SectionOf(std::int64_t n) const {
        if (n < t_.upStartOut) return Section::Before;
        if (n > t_.downEndOut) return Section::After;
        if (t_.fullStartOut <= n && n <= t_.fullEndOut) return Section::FullSpeed;
        if (n <= t_.upEndOut) return Section::RampUp;
        return Section::RampDown;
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
        switch (SectionOf(first)) {
            case Section::Before:
                return Constant(0, first, count, core_.startMultiplier, positions, first);
            case Section::After:
                return Constant(t_.afterStartIn, first - t_.downEndOut - 1, count, core_.endMultiplier, positions,
                                first);
            case Section::FullSpeed:
                return Constant(t_.fullStartIn, first - t_.fullStartOut, count, core_.fullMultiplier, positions,
                                first);
            case Section::RampUp:
                return RampUp(first, count, positions);
            case Section::RampDown:
                return RampDown(first, count, positions);
        }
        return FillWithLookups(first, count, positions);
    }

    // base + round(steps * speed) with steps = firstSteps, firstSteps + 1, ...
    Order Constant(std::int64_t base, std::int64_t firstSteps, std::int64_t count, double speed,
                  std::int64_t* positions, std::int64_t first) const {
        if (!ExactRange(base, std::max(std::fabs(static_cast<double>(firstSteps)),
                                       std::fabs(static_cast<double>(firstSteps + (count - 1)))),
                        std::fabs(speed))) {
            return FillWithLookups(first, count, positions);
        }
        if (speed == std::floor(speed) && std::fabs(speed) < 2147483648.0) {
            // A whole speed times a whole step count is a whole number below
            // 2^52 here: the double product is exact and rounding leaves it,
            // so integer arithmetic gives the same positions.
            const auto step = static_cast<std::int64_t>(speed);
            std::int64_t position = base + firstSteps * step;
            for (std::int64_t i = 0; i < count; ++i, position += step) positions[i] = position;
            if (step == 1) return Order::Consecutive;
            return step >= 0 ? Order::Ascending : Order::Unknown;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const double steps = static_cast<double>(firstSteps + i);
            positions[i] = base + RoundExact(steps * speed);
        }
        // Rounded products of rising step counts and a positive speed never fall.
        return speed > 0 ? Order::Ascending : Order::Unknown;
    }

    // upStartIn + round(steps * factor), factor running linearly from S at
    // upStartOut toward the up average at upEndOut.
    Order RampUp(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        const double from = core_.startMultiplier;
        const double to = core_.upAverageMultiplier;
        const std::int64_t rangeStart = t_.upStartOut;
        const std::int64_t rangeEnd = t_.upEndOut;
        const double maxSpeed = std::max(std::fabs(from), std::fabs(to));
        const double maxSteps = static_cast<double>(rangeEnd - rangeStart);
        // The lookup clamps positions outside the range; a timeline whose
        // sections keep their order never puts one there.
        if (first < rangeStart || first + (count - 1) > rangeEnd || !ExactRange(t_.upStartIn, maxSteps, maxSpeed))
            return FillWithLookups(first, count, positions);
        const std::int64_t base = t_.upStartIn;
        if (from == to || rangeStart == rangeEnd) {
            // GetCurrentMultiplier answers a constant here: `to` for equal
            // speeds, `from` on a one-position range.
            const double factor = from == to ? to : from;
            for (std::int64_t i = 0; i < count; ++i) {
                const double steps = static_cast<double>(first + i - rangeStart);
                positions[i] = base + RoundExact(steps * factor);
            }
            return factor > 0 ? Order::Ascending : Order::Unknown;
        }
        const double delta = to - from;
        const double range = static_cast<double>(rangeEnd - rangeStart);
        // The order of a ramp depends on its speeds: checked as it goes.
        bool ascending = true;
        std::int64_t previous = INT64_MIN;
        for (std::int64_t i = 0; i < count; ++i) {
            const double steps = static_cast<double>(first + i - rangeStart);
            const double factor = (steps * delta) / range + from;
            const std::int64_t position = base + RoundExact(steps * factor);
            ascending &= position >= previous;
            previous = position;
            positions[i] = position;
        }
        return ascending ? Order::Ascending : Order::Unknown;
    }

    // downEndIn - round(steps * (downAverage + E - m)), steps counted back
    // from downEndOut, m running linearly from E at downStartOut toward the
    // down average at downEndOut.
    Order RampDown(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        const double endSpeed = core_.endMultiplier;
        const double average = core_.downSampleAverageMultiplier;
        const std::int64_t rangeStart = t_.downStartOut;
        const std::int64_t rangeEnd = t_.downEndOut;
        // m lies between E and the average, which bounds the speed sum - m.
        const double maxSpeed = 2.0 * (std::fabs(average) + std::fabs(endSpeed));
        const double maxSteps = static_cast<double>(rangeEnd - rangeStart);
        if (first < rangeStart || first + (count - 1) > rangeEnd || !std::isfinite(average) ||
            !ExactRange(t_.downEndIn, maxSteps, maxSpeed))
            return FillWithLookups(first, count, positions);
        const std::int64_t base = t_.downEndIn;
        const double sum = average + endSpeed;
        if (endSpeed == average || rangeStart == rangeEnd) {
            const double m = endSpeed == average ? average : endSpeed;
            const double speed = sum - m;
            for (std::int64_t i = 0; i < count; ++i) {
                const double steps = static_cast<double>(rangeEnd - (first + i));
                positions[i] = base - RoundExact(steps * speed);
            }
            // Falling step counts at a positive speed: the positions rise.
            return speed > 0 ? Order::Ascending : Order::Unknown;
        }
        const double delta = average - endSpeed;
        const double range = static_cast<double>(rangeEnd - rangeStart);
        bool ascending = true;
        std::int64_t previous = INT64_MIN;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t n = first + i;
            const double m = (static_cast<double>(n - rangeStart) * delta) / range + endSpeed;
            const double steps = static_cast<double>(rangeEnd - n);
            const std::int64_t position = base - RoundExact(steps * (sum - m));
            ascending &= position >= previous;
            previous = position;
            positions[i] = position;
        }
        return ascending ? Order::Ascending : Order::Unknown;
    }

    const VelocitorCore& core_;
    const RampTimeline<std::int64_t>& t_;
    const bool boundsSmall_;
};

}  // namespace velocitor

#endif  // VELOCITOR_SAMPLE_WALK_H
