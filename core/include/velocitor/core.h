// Velocitor ramp timing: the arithmetic of a speed ramp, free of any host.
//
// A ramp plays a clip at a start speed up to source frame `firstFrame`,
// accelerates linearly to a full speed, holds it, and decelerates linearly to
// an end speed so that the ramp down ends exactly on source frame `lastFrame`.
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

// The complete timing of one speed ramp. A plain value record: computed by
// the ten-argument constructor, then only read. The lookups are safe to call
// from several threads at once.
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
