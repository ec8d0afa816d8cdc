// Source sample numbers of the synced timeline for runs of consecutive output
// samples, the same as SyncedAudioTimeline::GetAdjustedSampleNumber gives,
// without its search for the piece and its call of the rounding function per
// sample. Offers the audio routine what SampleWalk offers for the default
// timeline: progressions at whole speeds and positions in one go elsewhere.
//
// Inside a piece every sample is a + w * (b + w * c) (or a - w * (...)) with
// w counted from the piece's reference; the loop steps w by one, which is
// exact while |w| < 2^53, evaluates the same operations in the same order,
// and rounds halves away from zero (polynomial_lanes.h): for values from 0
// to 2^51 that is the lookup's rounding, bit for bit. Pieces outside that
// range go to the lookup, and so do the pieces that follow a smooth ramp's
// formula, through its fill of a run (SourceSamples).
//
// Header-only so that the loops inline into the audio routine.
#ifndef VELOCITOR_SYNCED_WALK_H
#define VELOCITOR_SYNCED_WALK_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "polynomial_lanes.h"
#include "sample_walk.h"
#include "velocitor/synced_audio.h"

namespace velocitor {


class SyncedWalk {
public:
    using Order = SampleWalk::Order;
    using Progression = SampleWalk::Progression;
    using Ramp = SampleWalk::Ramp;

    explicit SyncedWalk(const SyncedAudioTimeline& timeline) : timeline_(timeline), pieces_(timeline.Pieces()) {}

    // Output positions n, n + 1, ... of one piece at a whole speed whose
    // source positions are first, first + step, ...; length 0 where the
    // piece is no such progression. maxCount >= 1, and the output positions
    // n .. n + maxCount - 1 must not overflow.
    Progression ProgressionAt(std::int64_t n, std::int64_t maxCount) const {
        if (pieces_.empty()) return {};
        const SyncedAudioPiece& p = pieces_[timeline_.PieceIndexOf(n)];
        const std::int64_t count = std::min(maxCount, Remaining(p, n));
        // A straight piece at a whole speed; descending pieces are curved.
        if (p.kind != SyncedAudioPieceKind::Polynomial || p.c != 0.0 || p.descending || !(p.b >= 1.0) || p.b > 2147483648.0 || p.b != std::floor(p.b)) return {};
        std::int64_t w0 = 0;
        std::int64_t w1 = 0;
        if (!SmallSteps(p, n, count, w0, w1)) return {};
        const double first = ValueAt(p, static_cast<double>(w0));
        const double last = ValueAt(p, static_cast<double>(w1));
        if (!(first >= 0.0) || !(last < kRoundingLimit) || !(std::fabs(p.a) < kRoundingLimit)) return {};
        // w * b is a whole number below 2^53, so a + w * b carries a's
        // fraction, give or take one rounding of at most a unit in the last
        // place of the largest value. Away from a half by more than that,
        // every value rounds the way a + w * b does exactly, and the
        // positions step by b.
        const double fraction = p.a - std::floor(p.a);
        const double unit = std::max(std::fabs(p.a), last) * kUnitScale;
        if (!(std::fabs(fraction - 0.5) > unit)) return {};
        return {count, RoundedHalfUp(first), static_cast<std::int64_t>(p.b)};
    }

    // No rounded quadratic of the default timeline's kind here.
    Ramp RampAt(std::int64_t, std::int64_t) const { return {}; }

    // Output positions n .. n + length - 1 of one piece whose source
    // positions the polynomial lanes give (polynomial_lanes.h): the lanes'
    // value i is the position of output n + i. Length 0 where the piece's
    // steps or values leave the lanes' range. Same requirements as
    // ProgressionAt.
    struct Polynomial {
        std::int64_t length = 0;
        detail::LanePolynomial polynomial{};
        double start = 0;
    };

    Polynomial PolynomialAt(std::int64_t n, std::int64_t maxCount) const {
        if (pieces_.empty()) return {};
        const SyncedAudioPiece& p = pieces_[timeline_.PieceIndexOf(n)];
        const std::int64_t count = std::min(maxCount, Remaining(p, n));
        if (p.kind != SyncedAudioPieceKind::Polynomial) return {};
        std::int64_t w0 = 0;
        std::int64_t w1 = 0;
        if (!SmallSteps(p, n, count, w0, w1)) return {};
        if (!(ValueAt(p, static_cast<double>(w0)) >= 0.0) || !(ValueAt(p, static_cast<double>(w1)) < kRoundingLimit))
            return {};
        return {count, {p.a, p.b, p.c, p.descending, 0}, static_cast<double>(w0)};
    }

    // Output positions from n on in n's piece.
    std::int64_t PieceLength(std::int64_t n) const {
        if (pieces_.empty()) return INT64_MAX;
        return Remaining(pieces_[timeline_.PieceIndexOf(n)], n);
    }

    // positions[i] = timeline.GetAdjustedSampleNumber(first + i) for i in
    // [0, count), count >= 1; the output positions first .. first + count - 1
    // must not overflow. The synced timeline never falls.
    Order Fill(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        if (pieces_.empty()) {
            std::fill(positions, positions + count, std::int64_t{0});
            return Order::Ascending;
        }
        std::int64_t filled = 0;
        while (filled < count) {
            const SyncedAudioPiece& p = pieces_[timeline_.PieceIndexOf(first)];
            const std::int64_t piece = std::min(count - filled, Remaining(p, first));
            FillPiece(p, first, piece, positions + filled);
            filled += piece;
            if (filled < count) first += piece;
        }
        return Order::Ascending;
    }

    std::int64_t SourceSample(std::int64_t s) const { return timeline_.GetAdjustedSampleNumber(s); }

private:
    static constexpr double kMagic = 4503599627370496.0;          // 2^52
    static constexpr double kRoundingLimit = 2251799813685248.0;  // 2^51
    static constexpr double kUnitScale = 1.0 / 2251799813685248.0;  // 2^-51: above a unit in the last place
    static constexpr std::int64_t kExactSteps = std::int64_t{1} << 53;

    static std::int64_t Remaining(const SyncedAudioPiece& p, std::int64_t n) {
        // lastSample >= n; the difference may not fit 64 bits.
        const auto span = static_cast<std::uint64_t>(p.lastSample) - static_cast<std::uint64_t>(n);
        return span >= static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(span) + 1;
    }

    // The steps w of output positions n and n + count - 1, where every w in
    // between is a whole number that a double holds exactly.
    static bool SmallSteps(const SyncedAudioPiece& p, std::int64_t n, std::int64_t count, std::int64_t& w0,
                           std::int64_t& w1) {
        const std::int64_t last = n + (count - 1);
        const auto within = [](std::int64_t a, std::int64_t b, std::int64_t& w) {
            if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b)) return false;
            w = a - b;
            return w > -kExactSteps && w < kExactSteps;
        };
        if (p.descending) return within(p.reference, n, w0) && within(p.reference, last, w1);
        return within(n, p.reference, w0) && within(last, p.reference, w1);
    }

    static double ValueAt(const SyncedAudioPiece& p, double w) {
        const double inner = p.b + w * p.c;
        return p.descending ? p.a - w * inner : p.a + w * inner;
    }

    static std::int64_t BitsOf(double x) {
        std::int64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }

    // round(v) with halves away from zero, for 0 <= v < 2^51: v + 2^52 holds
    // the nearest integer (ties to even) in its low bits; a tie that went
    // down is moved up.
    static std::int64_t RoundedHalfUp(double v) {
        const double y = v + kMagic;
        const std::int64_t rounded = BitsOf(y) - BitsOf(kMagic);
        return v - (y - kMagic) == 0.5 ? rounded + 1 : rounded;
    }

    void FillPiece(const SyncedAudioPiece& p, std::int64_t first, std::int64_t count, std::int64_t* positions) const {
        if (p.kind != SyncedAudioPieceKind::Polynomial) {
            timeline_.SourceSamples(first, count, positions);
            return;
        }
        std::int64_t w0 = 0;
        std::int64_t w1 = 0;
        // The piece never falls: its values lie between those at its ends.
        const bool fast = SmallSteps(p, first, count, w0, w1) && ValueAt(p, static_cast<double>(w0)) >= 0.0 &&
                          ValueAt(p, static_cast<double>(w1)) < kRoundingLimit;
        if (!fast) {
            for (std::int64_t i = 0; i < count; ++i) positions[i] = timeline_.GetAdjustedSampleNumber(first + i);
            return;
        }
        const double start = static_cast<double>(w0);
        const std::int64_t lanes =
            detail::FillRoundedPolynomial({p.a, p.b, p.c, p.descending, 0}, start, count, positions);
        for (std::int64_t i = lanes; i < count; ++i) {
            const double w = p.descending ? start - static_cast<double>(i) : start + static_cast<double>(i);
            positions[i] = RoundedHalfUp(ValueAt(p, w));
        }
    }

    const SyncedAudioTimeline& timeline_;
    const std::vector<SyncedAudioPiece>& pieces_;
};

}  // namespace velocitor

#endif  // VELOCITOR_SYNCED_WALK_H
