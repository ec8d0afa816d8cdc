// What the generators of ramp requests share: draws that every standard
// library makes alike, and the placement of a ramp's first_frame so that
// both ramps fit in the clip where they can.
#ifndef VELOCITOR_TESTS_RAMP_DRAWS_H
#define VELOCITOR_TESTS_RAMP_DRAWS_H

#include <algorithm>
#include <cstdint>
#include <random>

#include "velocitor/core.h"

// Draws from the raw output of a seeded engine only: the standard
// distributions give other numbers on other standard libraries.
class PortableDraws {
public:
    explicit PortableDraws(std::uint64_t seed) : engine_(seed) {}

    // A whole number in [0, n).
    std::uint64_t Below(std::uint64_t n) { return engine_() % n; }

    // A number in [low, high).
    double Uniform(double low, double high) {
        const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        return low + (high - low) * unit;
    }

private:
    std::mt19937_64 engine_;
};

// Seconds and multipliers reach the core in single precision.
inline double Narrowed(double v) { return static_cast<double>(static_cast<float>(v)); }

// How many frames first_frame and last_frame must at least be apart for the
// ramps not to overlap, at the integer frame rate the core is given.
inline std::int64_t FramesApartForBothRamps(double framesPerSecond, double upSeconds, double downSeconds,
                                           double startMultiplier, double fullMultiplier, double endMultiplier) {
    const auto upFrames = static_cast<std::int64_t>(framesPerSecond * upSeconds);
    const auto downFrames = static_cast<std::int64_t>(framesPerSecond * downSeconds);
    return CalculateRampInputCount(0, upFrames, startMultiplier, fullMultiplier) +
           CalculateRampInputCount(0, downFrames, endMultiplier, fullMultiplier) + 1;
}

// A first_frame drawn early enough that last_frame can lie `apart` frames
// later inside a clip of `frames` frames (0 where the clip is too short),
// and the frames that are then left after last_frame at the least distance.
struct RampPlacement {
    std::int64_t first = 0;
    std::int64_t slack = 0;
};

inline RampPlacement PlaceFirstFrame(PortableDraws& draws, std::int64_t frames, std::int64_t apart) {
    const std::int64_t room = std::max<std::int64_t>(0, frames - 1 - apart);
    const auto first = static_cast<std::int64_t>(draws.Below(static_cast<std::uint64_t>(room) + 1));
    return {first, room - first};
}

#endif  // VELOCITOR_TESTS_RAMP_DRAWS_H
