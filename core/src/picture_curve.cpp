// The picture's curve (velocitor/picture_curve.h): the frame line's
// stretches, kept as pieces and evaluated at any output time.
#include "velocitor/picture_curve.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "frame_line.h"

using namespace velocitor::detail;

PictureCurve::PictureCurve() : core_(), pieces_() {}

PictureCurve::PictureCurve(const PictureCurve& other) = default;
PictureCurve& PictureCurve::operator=(const PictureCurve& other) = default;
PictureCurve::~PictureCurve() = default;

PictureCurve::PictureCurve(const VelocitorCore& core) : core_(core), pieces_() {
    if (!IsComputedRamp(core))
        throw std::invalid_argument(
            "The picture's curve needs a computed ramp: its multipliers must be finite and greater than 0");
    for (const Stretch& s : SweepFrameLine(core)) {
        pieces_.push_back({s.from, s.to, s.line, s.section, s.fromPosition, s.toPosition});
    }
}

double PictureCurve::PositionAt(double t) const {
    if (pieces_.empty()) return 0.0;
    // The first piece is open toward the past: only the later ones' starts
    // are compared.
    const auto after = std::upper_bound(pieces_.begin() + 1, pieces_.end(), t, [](double value,
                                                                                 const PictureCurvePiece& piece) {
        return value < static_cast<double>(piece.firstFrame);
    });
    const PictureCurvePiece& p = *(after - 1);
    if (!p.line) return SectionPosition(core_, p.section, t);
    const double slope = (p.toPosition - p.fromPosition) / DifferenceAsDouble(p.endFrame, p.firstFrame);
    return p.fromPosition + slope * StepsFrom(p.firstFrame, t);
}

const std::vector<PictureCurvePiece>& PictureCurve::Pieces() const { return pieces_; }

const VelocitorCore& PictureCurve::Core() const { return core_; }
