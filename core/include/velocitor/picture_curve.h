// The picture's curve: where in the source a retimed clip stands at any
// output time, whole frames and the times between them alike.
//
// C(t), in source frames at output time t (in output frames; it does not
// depend on any audio rate, a clip without audio has it too), is the curve
// the synced audio follows (velocitor/synced_audio.h):
//
//  - at a whole frame n, the frame lookup's source position before its final
//    rounding (GetAdjustedFrameProperties(n) shows round(C(n)));
//  - between two frames of one section, that section's formula;
//  - between two frames of different sections, a straight line;
//  - where the picture stands still or steps back, the bridge from frame k to
//    the first later frame that passes it, with its bend (see
//    synced_audio.h). Inside a bridge, C at a whole frame is the bridge's
//    value, so C never falls as t rises.
//
// C is defined for every t: negative t follows the section before the ramp,
// t past the last output frame the section after it.
//
// For a chain of ramps (velocitor/chain.h) C is the chain's curve: at a
// whole frame n of ramp i's piece, a(i-1) plus ramp i's position at
// n - outputStart; between two frames of one section of one ramp, that
// section's formula; between any others, across the joins of the pieces
// too, a line or a bridge as above (a bridge looks for the first later
// frame passing it in the ramps after too).
//
// Evaluation order. The frame line is cut into pieces (PictureCurvePiece);
// C(t) is the value of the piece holding t, computed as follows, each
// product, quotient and sum rounded to double, no fused multiply-add:
//
//  - on a line from frame f (position a) to frame g (position b):
//        a + ((b - a) / (double)(g - f)) * (t - f)
//  - on a section's formula: the frame lookup's own expression (core.h and
//    its construction) with the exact step count u = t - start, formed as
//    t - (double)start, in place of the whole one:
//        before:     u * S                                   (start 0)
//        ramp up:    upStartIn + u * m,                      (start upStartOut)
//                    m = (u * (A - S)) / (double)(upEndOut - upStartOut) + S,
//                    or m = A when A == S; A = upAverageMultiplier
//        full speed: fullStartIn + u * F                     (start fullStartOut)
//        ramp down:  downEndIn - ((double)downEndOut - t) * (D + E - m),
//                    m = (u * (D - E)) / (double)(downEndOut - downStartOut) + E,
//                    (start downStartOut), or m = D when D == E;
//                    D = downFrameAverageMultiplier
//        after:      afterStartIn + u * E                    (start downEndOut + 1)
//    and on a ramp that plays the smooth formulas (RampEase::Smooth, core.h),
//    their position with the exact steps in place of the whole ones:
//        ramp up:    upStartIn + u * ((A - S) * w + S),      (start upStartOut)
//                    p = u / (double)(upEndOut - upStartOut), w = ((2 - p) * p) * p
//        ramp down:  downEndIn - ((double)downEndOut - t) * ((F + (E - F) * g) + c * h),
//                    q = u / (double)(downEndOut - downStartOut), c, g, h as in core.h
//    At a whole t this is exactly the frame lookup's position. On a section
//    of a chain's ramp whose piece starts at output frame o and source frame
//    a (a piece other than the first), the same expression is evaluated at
//    t' = t - (double)o in place of t and added to (double)a:
//        a + (the expression at t').
// A piece is found by comparing t with (double)firstFrame; the pieces of a
// real ramp start at frames far inside the range where doubles are exact.
#ifndef VELOCITOR_PICTURE_CURVE_H
#define VELOCITOR_PICTURE_CURVE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velocitor/chain.h"
#include "velocitor/core.h"
#include "velocitor/export.h"

// The five sections of a ramp, in output order.
enum class PictureSection { Before, RampUp, FullSpeed, RampDown, After };

// One stretch of output frames, firstFrame <= t < endFrame, over which C
// is one line or one section's formula.
struct PictureCurvePiece {
    std::int64_t firstFrame;  // INT64_MIN: open toward the past
    std::int64_t endFrame;    // INT64_MAX: open toward the future
    bool line;                // a straight line; otherwise `section`'s formula
    PictureSection section;   // the section of the frame the piece starts in
    double fromPosition;      // a line's C at firstFrame
    double toPosition;        // a line's C at endFrame
    std::size_t ramp = 0;     // index into Ramps() of the ramp whose section it is
};

// The picture's curve of one ramp: a plain value, computed once and then
// only read; the lookups are safe to call from several threads at once.
class VELOCITOR_CORE_API PictureCurve {
public:
    // An empty curve: no pieces, C answers 0 everywhere.
    PictureCurve();

    // The curve of `core`, a ramp computed by one of its computing
    // constructors, with either ease.
    // Throws std::invalid_argument for a core whose multipliers are not
    // finite and greater than 0 (a default-constructed one).
    explicit PictureCurve(const VelocitorCore& core);

    // The curve of a chain of ramps. Throws std::invalid_argument for a
    // chain without ramps.
    explicit PictureCurve(const VelocitorChain& chain);

    PictureCurve(const PictureCurve& other);
    PictureCurve& operator=(const PictureCurve& other);
    ~PictureCurve();

    // C(t), in source frames, for any t; NaN for a NaN t.
    double PositionAt(double t) const;

    // The pieces in output order. They tile every 64-bit frame: the first
    // starts at INT64_MIN, the last ends at INT64_MAX, each ends where the
    // next one starts. Empty for an empty curve.
    const std::vector<PictureCurvePiece>& Pieces() const;

    // The ramp the curve was computed from, a chain's first (every field 0
    // for an empty curve).
    const VelocitorCore& Core() const;

    // The ramps the curve was computed from, as a chain's pieces: a single
    // ramp is one piece starting at output frame 0 and source frame 0.
    // Empty for an empty curve.
    const std::vector<ChainPiece>& Ramps() const;

private:
    VelocitorCore core_;
    std::vector<ChainPiece> ramps_;
    std::vector<PictureCurvePiece> pieces_;
};

#endif  // VELOCITOR_PICTURE_CURVE_H
