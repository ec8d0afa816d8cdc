/*
 * Turns bad ramp arguments into std::invalid_argument before any arithmetic uses them. Each check
 * returns silently on a good value; otherwise it builds a message with the offending number and
 * hands it to Reject, the single place that throws. The chain's constructor catches that type and
 * puts the ramp's number in front of the text. Nothing here keeps state.
 */
#include "argument_checks.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "integer_arithmetic.h"

namespace velocitor::detail {
namespace {

// Shortest text that reads back as the same double, independent of the
// process locale (messages must not change with a decimal comma).
std::string NumberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest form of a double needs at most 24 characters, so to_chars cannot run out of
    // room and its error code is not tested.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

[[noreturn]] void Reject(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace

void RequirePositiveMultiplier(const char* name, double value) {
    // Both zeros fail value > 0.0, so -0.0 is refused here, while the seconds and frame rate
    // checks let it through.
    if (!std::isfinite(value) || !(value > 0.0))
        Reject(std::string(name) + " must be a finite number greater than 0 (got " + NumberText(value) + ")");
}

void RequireSeconds(const char* name, double value) {
    if (!std::isfinite(value) || value < 0.0)
        Reject(std::string(name) + " must be a finite number of seconds, 0 or more (got " + NumberText(value) + ")");
}

void RequireFrameRate(double value) {
    if (!std::isfinite(value) || value < 0.0)
        Reject("The frame rate must be a finite number, 0 or more (got " + NumberText(value) + ")");
}

void RequireFrameCount(std::int32_t value) {
    if (value < 0) Reject("The clip's frame count must not be negative (got " + std::to_string(value) + ")");
}

void RequireSamplesPerFrame(std::int64_t value) {
    if (value < 0) Reject("The samples per frame must not be negative (got " + std::to_string(value) + ")");
}

void RequireEase(RampEase ease) {
    // A cast can give the enum a value outside its enumerators, so both are compared by name.
    if (ease != RampEase::Linear && ease != RampEase::Smooth)
        Reject("ease must be RampEase::Linear or RampEase::Smooth (got " +
               std::to_string(static_cast<int>(ease)) + ")");
}

std::int32_t RampLengthInFrames(const char* secondsName, double framesPerSecond, double seconds) {
    // Finite, non-negative factors keep the product from being NaN, which 0 times infinity would
    // give.
    const double frames = framesPerSecond * seconds;
    if (!FitsByTruncation<std::int32_t>(frames))
        Reject(std::string(secondsName) + " is too long for the frame rate: the ramp would be " + NumberText(frames) +
               " frames, more than a frame number holds (2147483647)");
    // Drops the fraction: 29.97 * 2.5 = 74.925 gives 74 frames. The range test must come first, as
    // converting an out-of-range double is undefined.
    return static_cast<std::int32_t>(frames);
}

// Declared noreturn, which holds only while Reject always throws.
void ThrowFrameTimelineOverflow() {
    Reject("The ramp's positions do not fit 32-bit frame numbers: use shorter ramps, other multipliers "
           "or frame numbers closer to the clip");
}

void ThrowSampleTimelineOverflow() {
    Reject("The ramp's positions do not fit 64-bit audio sample numbers: use shorter ramps, other multipliers "
           "or fewer samples per frame");
}

}  // namespace velocitor::detail
