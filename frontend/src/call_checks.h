// What the resolution of a Velocitor and of a VelocitorRamps call share: the
// defaults, the narrowing of script floats, and the refusals of a clip or a
// ramp that no host could play.
#ifndef VELOCITOR_FRONTEND_CALL_CHECKS_H
#define VELOCITOR_FRONTEND_CALL_CHECKS_H

#include <cstdint>
#include <string>

#include "velocitor/core.h"
#include "velocitor/frontend/arguments.h"

namespace velocitor::detail {

inline constexpr double kDefaultStartMultiplier = 1.0;
inline constexpr double kDefaultFullMultiplier = 2.0;

[[noreturn]] void Refuse(const std::string& message);

// The clip has frames and a frame rate that can be divided.
void RequireFrames(const ClipProperties& clip);
void RequireFrameRateDenominator(const ClipProperties& clip);

void RequireFrameOfClip(const char* name, std::int32_t frame, const ClipProperties& clip);

// Script floats are single precision: a script's 0.1 reaches the ramp as
// 0.100000001490116. A finite value beyond the float range has no single-
// precision form at all (converting it is undefined), so it is refused.
float ScriptFloat(const char* name, double value);

// Quarter of the clip's length in seconds at the integer frame rate, narrowed
// as a script float. Only asked for when a ramp length was left out.
float DefaultRampSeconds(const ClipProperties& clip, std::uint32_t framesPerSecond);

// The retimed clip has frames.
void RequireOutputFrames(std::int32_t outputFrameCount);
// The clip's audio can follow a ramp: it has whole samples per frame.
void RequireSamplesPerFrame(const ClipProperties& clip);
// The ramp's own sample timeline has a length.
void RequireAudioLength(const VelocitorCore& core, const ClipProperties& clip);

}  // namespace velocitor::detail

#endif  // VELOCITOR_FRONTEND_CALL_CHECKS_H
