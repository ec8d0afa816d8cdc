// The picture's curve (velocitor/picture_curve.h): the frame line's
// stretches, kept as pieces and evaluated at any output time.
#include "velocitor/picture_curve.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "frame_line.h"

using namespace velocitor::detail;

namespace {

// Throws on the first ramp that fails the test. Both constructors call it before PiecesOf, so the
// sweep sees only ramps that passed.
void RequireComputedRamps(const LineRamps& ramps) {
    for (const ChainPiece& ramp : ramps) {
        if (!IsComputedRamp(ramp.core))
            throw std::invalid_argument(
                "The picture's curve needs a computed ramp: its multipliers must be finite and greater than 0");
    }
}

// Keeps the sweep's order, which PositionAt's binary search relies on: the pieces must run by
// ascending firstFrame.
std::vector<PictureCurvePiece> PiecesOf(const LineRamps& ramps) {
    std::vector<PictureCurvePiece> pieces;
    for (const Stretch& s : SweepFrameLine(ramps)) {
        pieces.push_back({s.from, s.to, s.line, s.section, s.fromPosition, s.toPosition, s.ramp});
    }
    return pieces;
}

}  // namespace

// Without pieces, PositionAt answers 0 for any time.
PictureCurve::PictureCurve() : core_(), ramps_(), pieces_() {}

PictureCurve::PictureCurve(const PictureCurve& other) = default;
PictureCurve& PictureCurve::operator=(const PictureCurve& other) = default;
PictureCurve::~PictureCurve() = default;

PictureCurve::PictureCurve(const VelocitorCore& core) : core_(core), ramps_(RampsOf(core)), pieces_() {
    RequireComputedRamps(ramps_);
    pieces_ = PiecesOf(ramps_);
}

// The emptiness test must come first, since front() needs an element. Core() then gives the
// chain's first ramp only; Ramps() gives all of them.
PictureCurve::PictureCurve(const VelocitorChain& chain) : core_(), ramps_(chain.Pieces()), pieces_() {
    if (ramps_.empty()) throw std::invalid_argument("The picture's curve needs a computed chain: this one has no ramp");
    RequireComputedRamps(ramps_);
    core_ = ramps_.front().core;
    pieces_ = PiecesOf(ramps_);
}

double PictureCurve::PositionAt(double t) const {
    if (pieces_.empty()) return 0.0;
    // The first piece is open toward the past: only the later ones' starts
    // are compared.
    const auto after = std::upper_bound(pieces_.begin() + 1, pieces_.end(), t, [](double value,
                                                                                 const PictureCurvePiece& piece) {
        // Strictly less, so a time equal to a piece's firstFrame already belongs to that piece.
        return value < static_cast<double>(piece.firstFrame);
    });
    // The search starts at the second piece, so stepping back one always lands on a piece, even
    // for a time before every start.
    const PictureCurvePiece& p = *(after - 1);
    // p.ramp is an index into ramps_, so pieces_ and ramps_ must always change together.
    if (!p.line) return RampPosition(ramps_[p.ramp], p.section, t);
    // Frames 10 to 14 rising from position 20 to 28 give a slope of 2.
    const double slope = (p.toPosition - p.fromPosition) / DifferenceAsDouble(p.endFrame, p.firstFrame);
    return p.fromPosition + slope * StepsFrom(p.firstFrame, t);
}

const std::vector<PictureCurvePiece>& PictureCurve::Pieces() const { return pieces_; }

const VelocitorCore& PictureCurve::Core() const { return core_; }

const std::vector<ChainPiece>& PictureCurve::Ramps() const { return ramps_; }
