// Construction of both timelines. Each step follows one fixed order of
// operations: the results are exact source positions, so reordering the
// floating-point arithmetic would move frames.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "argument_checks.h"
#include "integer_arithmetic.h"
#include "ramp_arithmetic.h"
#include "velocitor/core.h"

using namespace velocitor::detail;

namespace {

struct Speeds {
    double start;
    double full;
    double end;
};

// Ramp input count as a position of type T; a count that does not fit is
// an overflow of the timeline being built, never a saturated value.
template <typename T>
T RampInputCount(std::int64_t count, double from, double to) {
    const std::int64_t offset = CheckedTruncate<std::int64_t>(LastStepOffset(count, from, to));
    return CheckedNarrow<T>(offset > 0 ? CheckedAdd<std::int64_t>(offset, 1) : offset);
}

// (T)round(v): every whole-speed step of the timelines.
template <typename T>
T RoundedStep(double v) {
    return CheckedTruncate<T>(std::round(v));
}

// Full-speed section snapped to whole full-speed steps between the end of
// the ramp up and the preliminary start of the ramp down; the ramp down then
// starts one step after the snapped end. upEndIn, downStartIn and downEndIn
// must be set.
template <typename T>
void SnapFullSpeedSection(RampTimeline<T>& t, const Speeds& speed) {
    const T fullStep = RoundedStep<T>(speed.full);
    t.fullStartIn = CheckedAdd<T>(t.upEndIn, fullStep);
    const T preliminaryEnd = CheckedSub<T>(t.downStartIn, fullStep);
    t.afterStartIn = CheckedAdd<T>(t.downEndIn, RoundedStep<T>(speed.end));
    const double steps = std::round(static_cast<double>(CheckedSub<T>(preliminaryEnd, t.fullStartIn)) / speed.full);
    // The product is truncated, not rounded: F = 1.3 over 8 steps gives 10.
    t.fullEndIn = CheckedAdd<T>(t.fullStartIn, CheckedTruncate<T>(steps * speed.full));
    t.downStartIn = CheckedAdd<T>(t.fullEndIn, fullStep);
}

// Average speed with which the rampLength - 1 steps of the ramp down,
// counted back from downEndIn, reach downStartIn exactly. A one-position
// ramp has no steps; its single position plays at the end speed.
template <typename T>
double DownAverageMultiplier(const RampTimeline<T>& t, T rampLength, double endSpeed) {
    if (rampLength == 1) return endSpeed;
    return static_cast<double>(CheckedSub<T>(t.downEndIn, t.downStartIn)) /
           static_cast<double>(CheckedSub<T>(rampLength, T{1}));
}

// Output side of a timeline whose source side is complete; returns the
// retimed length. Output before the ramp plays the source from 0 at the
// start speed, output after it the rest of the source at the end speed.
template <typename T>
T LayOutOutput(RampTimeline<T>& t, T upLength, T downLength, T inputCount, const Speeds& speed) {
    t.upStartOut = RoundedStep<T>(static_cast<double>(t.upStartIn) / speed.start);
    t.upEndOut = CheckedSub<T>(CheckedAdd<T>(t.upStartOut, upLength), T{1});
    t.fullStartOut = CheckedAdd<T>(t.upEndOut, T{1});
    const T fullSpan = CheckedAdd<T>(CheckedSub<T>(t.fullEndIn, t.fullStartIn), T{1});
    const T fullCount = CheckedTruncate<T>(std::ceil(static_cast<double>(fullSpan) / speed.full));
    t.fullEndOut = CheckedAdd<T>(CheckedSub<T>(t.fullStartOut, T{1}), fullCount);
    t.downStartOut = CheckedAdd<T>(t.fullEndOut, T{1});
    t.downEndOut = CheckedAdd<T>(CheckedSub<T>(t.downStartOut, T{1}), downLength);

    const T afterSpan = CheckedSub<T>(CheckedSub<T>(inputCount, t.downEndIn), T{1});
    const T afterCount = CheckedTruncate<T>(std::floor(static_cast<double>(afterSpan) / speed.end));
    T total = CheckedAdd<T>(afterCount, t.upStartOut);
    total = CheckedAdd<T>(total, fullCount);
    total = CheckedAdd<T>(total, downLength);
    return CheckedAdd<T>(total, upLength);
}

[[noreturn]] void ThrowOverlap(std::int32_t upCount, std::int32_t downCount) {
    std::int32_t apart;
    try {
        apart = CheckedAdd<std::int32_t>(CheckedAdd<std::int32_t>(upCount, downCount), 1);
    } catch (const PositionOverflow&) {
        ThrowFrameTimelineOverflow();
    }
    throw std::invalid_argument("Ramps cannot overlap! For this clip, first_frame and last_frame must be at least " +
                                std::to_string(apart) + " frames apart!");
}

}  // namespace

VelocitorCore::VelocitorCore()
    : upSeconds(0.0),
      downSeconds(0.0),
      startMultiplier(0.0),
      fullMultiplier(0.0),
      endMultiplier(0.0),
      upAverageMultiplier(0.0),
      downFrameAverageMultiplier(0.0),
      downSampleAverageMultiplier(0.0),
      samplesPerFrame(0),
      inputFrameCount(0),
      outputFrameCount(0),
      inputSampleCount(0),
      outputSampleCount(0),
      frameTimeline(),
      sampleTimeline(),
      ease(RampEase::Linear) {}

VelocitorCore::VelocitorCore(const VelocitorCore& other) = default;
VelocitorCore& VelocitorCore::operator=(const VelocitorCore& other) = default;
VelocitorCore::~VelocitorCore() = default;

VelocitorCore::VelocitorCore(std::int32_t inputFrameCount, std::int32_t firstFrame, std::int32_t lastFrame,
                             double framesPerSecond, double upSeconds, double downSeconds, double startMultiplier,
                             double fullMultiplier, double endMultiplier, std::int64_t samplesPerFrame)
    : VelocitorCore(inputFrameCount, firstFrame, lastFrame, framesPerSecond, upSeconds, downSeconds,
                    startMultiplier, fullMultiplier, endMultiplier, samplesPerFrame, RampEase::Linear) {}

// The ease changes only the lookups inside the ramps: the timelines are
// built alike.
VelocitorCore::VelocitorCore(std::int32_t inputFrameCount, std::int32_t firstFrame, std::int32_t lastFrame,
                             double framesPerSecond, double upSeconds, double downSeconds, double startMultiplier,
                             double fullMultiplier, double endMultiplier, std::int64_t samplesPerFrame,
                             RampEase ease)
    : VelocitorCore() {
    RequireFrameCount(inputFrameCount);
    RequireFrameRate(framesPerSecond);
    RequireSeconds("up_seconds", upSeconds);
    RequireSeconds("down_seconds", downSeconds);
    RequirePositiveMultiplier("start_multiplier", startMultiplier);
    RequirePositiveMultiplier("full_multiplier", fullMultiplier);
    RequirePositiveMultiplier("end_multiplier", endMultiplier);
    RequireSamplesPerFrame(samplesPerFrame);
    RequireEase(ease);

    this->upSeconds = upSeconds;
    this->downSeconds = downSeconds;
    this->startMultiplier = startMultiplier;
    this->fullMultiplier = fullMultiplier;
    this->endMultiplier = endMultiplier;
    upAverageMultiplier = (startMultiplier + fullMultiplier) * 0.5;
    this->samplesPerFrame = samplesPerFrame;
    this->inputFrameCount = inputFrameCount;

    const Speeds speed{startMultiplier, fullMultiplier, endMultiplier};
    const std::int32_t upFrames = RampLengthInFrames("up_seconds", framesPerSecond, upSeconds);
    const std::int32_t downFrames = RampLengthInFrames("down_seconds", framesPerSecond, downSeconds);

    RampTimeline<std::int32_t> frames;
    std::int32_t upCount = 0;
    std::int32_t downCount = 0;
    try {
        // The ramp down is measured from its end backwards: its speed runs from E to F.
        upCount = RampInputCount<std::int32_t>(upFrames, startMultiplier, fullMultiplier);
        downCount = RampInputCount<std::int32_t>(downFrames, endMultiplier, fullMultiplier);

        frames.upStartIn = firstFrame;
        frames.upEndIn = CheckedAdd(CheckedSub(firstFrame, 1), upCount);
        if (frames.upEndIn <= 0) frames.upEndIn = 0;
        frames.downEndIn = lastFrame;
        const std::int32_t fromEnd = CheckedAdd(CheckedSub(lastFrame, downCount), 1);
        const std::int32_t lastSourceFrame = CheckedSub(inputFrameCount, 1);
        frames.downStartIn = fromEnd < lastSourceFrame ? fromEnd : lastSourceFrame;
        SnapFullSpeedSection(frames, speed);
        downFrameAverageMultiplier = DownAverageMultiplier(frames, downFrames, endMultiplier);
    } catch (const PositionOverflow&) {
        ThrowFrameTimelineOverflow();
    }
    if (!(frames.upEndIn < frames.downStartIn)) ThrowOverlap(upCount, downCount);
    try {
        outputFrameCount = LayOutOutput(frames, upFrames, downFrames, inputFrameCount, speed);
    } catch (const PositionOverflow&) {
        ThrowFrameTimelineOverflow();
    }

    // The sample timeline repeats the construction on ramps counted in
    // samples, independently: it is not limited at the last source sample,
    // not raised at 0 and not checked for overlap.
    RampTimeline<std::int64_t> samples;
    try {
        inputSampleCount = CheckedMul<std::int64_t>(inputFrameCount, samplesPerFrame);
        const std::int64_t upSamples = CheckedMul<std::int64_t>(samplesPerFrame, upFrames);
        const std::int64_t downSamples = CheckedMul<std::int64_t>(samplesPerFrame, downFrames);
        const std::int64_t upSampleCount = RampInputCount<std::int64_t>(upSamples, startMultiplier, fullMultiplier);
        const std::int64_t downSampleCount = RampInputCount<std::int64_t>(downSamples, endMultiplier, fullMultiplier);

        samples.upStartIn = CheckedMul<std::int64_t>(firstFrame, samplesPerFrame);
        samples.upEndIn = CheckedAdd<std::int64_t>(CheckedSub<std::int64_t>(samples.upStartIn, 1), upSampleCount);
        const std::int64_t framesThroughLast = CheckedAdd<std::int64_t>(lastFrame, 1);
        samples.downEndIn = CheckedSub<std::int64_t>(CheckedMul(framesThroughLast, samplesPerFrame), 1);
        samples.downStartIn =
            CheckedAdd<std::int64_t>(CheckedSub(samples.downEndIn, downSampleCount), 1);
        SnapFullSpeedSection(samples, speed);
        downSampleAverageMultiplier = DownAverageMultiplier(samples, downSamples, endMultiplier);
        outputSampleCount = LayOutOutput(samples, upSamples, downSamples, inputSampleCount, speed);
    } catch (const PositionOverflow&) {
        ThrowSampleTimelineOverflow();
    }

    frameTimeline = frames;
    sampleTimeline = samples;
    this->ease = ease;
}
