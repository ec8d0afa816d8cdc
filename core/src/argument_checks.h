// Rejection of constructor arguments that would take the ramp arithmetic
// outside defined behaviour, with messages that name the argument.
#ifndef VELOCITOR_ARGUMENT_CHECKS_H
#define VELOCITOR_ARGUMENT_CHECKS_H

#include <cstdint>

#include "velocitor/core.h"

namespace velocitor::detail {

void RequirePositiveMultiplier(const char* name, double value);
void RequireSeconds(const char* name, double value);
void RequireFrameRate(double value);
void RequireFrameCount(std::int32_t value);
void RequireSamplesPerFrame(std::int64_t value);
void RequireEase(RampEase ease);

// Ramp length in output frames, (int32)(framesPerSecond * seconds), rejected
// when the product does not fit a frame number.
std::int32_t RampLengthInFrames(const char* secondsName, double framesPerSecond, double seconds);

[[noreturn]] void ThrowFrameTimelineOverflow();
[[noreturn]] void ThrowSampleTimelineOverflow();

}  // namespace velocitor::detail

#endif  // VELOCITOR_ARGUMENT_CHECKS_H
