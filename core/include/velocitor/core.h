// Velocitor ramp timing: the arithmetic of a speed ramp, free of any host.
//
// A ramp plays a clip at a start speed up to source frame `firstFrame`,
// accelerates to a full speed, holds it, and decelerates to an end speed so
// that the ramp down ends exactly on source frame `lastFrame`. The speed
// changes on the ramps either linearly or smoothly (RampEase).
// `VelocitorCore` is computed once from the clip's properties and the ramp
// parameters; its lookups then map any output frame or audio sample of the
// retimed clip to the source position that plays there.
//
// Numeric conventions: rounding halves away from zero, conversions to integers
// truncate toward zero, frame arithmetic is signed 32-bit and sample
// arithmetic signed 64-bit, and every expression is evaluated in one fixed
// order, so the positions are exact and the same on every machine.
#ifndef VELOCITOR_CORE_H
#define VELOCITOR_CORE_H

#include <cstdint>
#include <string>
#include <tuple>

#include "velocitor/export.h"

// The thirteen positions of one ramp, in output (Out) and source (In)
// positions. Every range is inclusive at both ends; an empty section has its
// end below its start. Sections never leave gaps in the output:
// fullStartOut == upEndOut + 1 and downStartOut == fullEndOut + 1.
template <typename Position>
struct RampTimeline {
    Position upStartOut{};    // first output position of the ramp up
    Position upEndOut{};      // last output position of the ramp up
    Position upStartIn{};     // source position where the ramp up begins
    Position upEndIn{};       // source position reached at the end of the ramp up
    Position fullStartOut{};  // first output position at full speed
    Position fullEndOut{};    // last output position at full speed
    Position fullStartIn{};   // source position of the first full-speed output
    Position fullEndIn{};     // source position of the last full-speed stretch
    Position downStartOut{};  // first output position of the ramp down
    Position downEndOut{};    // last output position of the ramp down
    Position downStartIn{};   // source position where the ramp down begins
    Position downEndIn{};     // source position where the ramp down ends
    Position afterStartIn{};  // source position of the first output after the ramp
};

// How the speed changes on the two ramps.
//  - Linear: along a straight line; on the ramp down the positions start
//    from a speed of 2 * average - end speed rather than the full speed.
//  - Smooth: along a smoothstep from the speed before the ramp to the one
//    after it, with no acceleration at either end; the ramp down adds a
//    bump of zero mean so that its average is still the one that lands
//    exactly on `lastFrame`. Only the positions and multipliers inside the
//    ramps differ from Linear: every timeline position, count and refusal is
//    the same. A ramp down whose smooth speed would dip below zero (its
//    bump c = average - (full + end) / 2 below -(8 * min(end, full)) / 15,
//    checked separately for the frame and the sample lookup with their own
//    averages) keeps the linear formulas, and so does a ramp of one
//    position.
// The smooth formulas, in the timeline's names (the frame and the sample
// lookup alike, each in its own positions), S, F, E the start, full and end
// multipliers and A = upAverageMultiplier:
//    ramp up:   d = n - upStartOut, p = d / (upEndOut - upStartOut),
//               w = ((2 - p) * p) * p,
//               source = upStartIn + round(d * ((A - S) * w + S)),
//               multiplier = S + ((F - S) * (((3 - 2 * p) * p) * p))
//    ramp down: r = downEndOut - n, q = (n - downStartOut) / (downEndOut - downStartOut),
//               a = the lookup's down average, c = a - 0.5 * (F + E),
//               g = 0.5 * (1 + q * (1 + q * (1 - q))),
//               h = 1 + q * (1 + q * (1 + q * (6 * q - 9))),
//               source = downEndIn - round(r * ((F + (E - F) * g) + c * h)),
//               multiplier = F + (E - F) * (((3 - 2 * q) * q) * q)
//                            + 30 * c * ((q * q) * ((1 - q) * (1 - q)))
// in doubles, products before sums, equal operators left to right, no fused
// multiply-add: any other order moves frames.
enum class RampEase { Linear, Smooth };

// The complete timing of one speed ramp. A plain value record: computed by
// a computing constructor, then only read. The lookups are safe to call
// from several threads at once.
//
// For library users: the eased ramps added `ease` and the constructor that
// takes it; the ten-argument constructor and every lookup of a linear ramp
// give exactly what they gave before, so existing code compiles and behaves
// unchanged. The record grew by that member, so programs built against the
// earlier header must be rebuilt: the shared library's soname changed with it.
class VELOCITOR_CORE_API VelocitorCore {
public:
    // Every field zero; lets a record be declared now and assigned later.
    VelocitorCore();

    // Computes both timelines. Throws std::invalid_argument when the ramps
    // overlap ("Ramps cannot overlap! ...") and when an argument would take
    // the arithmetic outside defined behaviour: multipliers must be finite
    // and greater than 0, seconds and the frame rate finite and not negative,
    // the frame count and samples per frame not negative, and every position
    // of the ramp must fit its position type.
    VelocitorCore(std::int32_t inputFrameCount, std::int32_t firstFrame, std::int32_t lastFrame,
                  double framesPerSecond, double upSeconds, double downSeconds,
                  double startMultiplier, double fullMultiplier, double endMultiplier,
                  std::int64_t samplesPerFrame);

    // The same ramp with the given ease; RampEase::Linear gives exactly the
    // ten-argument constructor's record. Throws std::invalid_argument as
    // that one does, and for an ease outside the enumeration.
    VelocitorCore(std::int32_t inputFrameCount, std::int32_t firstFrame, std::int32_t lastFrame,
                  double framesPerSecond, double upSeconds, double downSeconds,
                  double startMultiplier, double fullMultiplier, double endMultiplier,
                  std::int64_t samplesPerFrame, RampEase ease);

    VelocitorCore(const VelocitorCore& other);
    VelocitorCore& operator=(const VelocitorCore& other);
    ~VelocitorCore();

    // Source frame, multiplier in effect and section name ("before",
    // "ramp up", "full speed", "ramp down", "after") of output frame n.
    // Accepts any n; results beyond the 32-bit range saturate.
    std::tuple<int, double, std::string> GetAdjustedFrameProperties(std::int32_t n) const;

    // Source sample of output sample s. Accepts any s; results beyond the
    // 64-bit range saturate.
    std::int64_t GetAdjustedSampleNumber(std::int64_t s) const;

    // The ease the ramp down plays with in the frame lookup (and so in the
    // synced audio) and in the sample lookup: `ease`, except Linear where a
    // smooth ramp down would dip below zero speed with that lookup's average
    // or has a single position.
    RampEase FrameRampDownEase() const;
    RampEase SampleRampDownEase() const;

    double upSeconds;
    double downSeconds;
    double startMultiplier;
    double fullMultiplier;
    double endMultiplier;
    double upAverageMultiplier;
    double downFrameAverageMultiplier;
    double downSampleAverageMultiplier;
    std::int64_t samplesPerFrame;
    std::int32_t inputFrameCount;
    std::int32_t outputFrameCount;
    std::int64_t inputSampleCount;
    std::int64_t outputSampleCount;
    RampTimeline<std::int32_t> frameTimeline;
    RampTimeline<std::int64_t> sampleTimeline;
    RampEase ease;
};

// Number of source positions that a linear ramp of `count` output positions
// covers while its speed runs from `from` to `to`. `start` is ignored
// (callers pass 0). 0 for count <= 1. Results beyond the 64-bit range
// saturate; a NaN speed gives 0.
VELOCITOR_CORE_API std::int64_t CalculateRampInputCount(std::int64_t start, std::int64_t count,
                                                        double from, double to);

// Speed at `position` on a linear ramp from `from` (at rangeStart) to `to`
// (at rangeEnd), held constant outside the range. A zero-length range gives
// `from` (unless from equals to, which gives `to`).
VELOCITOR_CORE_API double GetCurrentMultiplier(std::int64_t position, std::int64_t rangeStart,
                                               std::int64_t rangeEnd, double from, double to);

// The same straight line without the clamps, extrapolated outside the range.
// A zero-length range gives `from`.
VELOCITOR_CORE_API double ScaleToRange(std::int64_t position, std::int64_t rangeStart,
                                       std::int64_t rangeEnd, double from, double to);

#endif  // VELOCITOR_CORE_H
