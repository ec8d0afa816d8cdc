// A ramp request written the way the tests read best: one value per
// constructor argument, named, and a helper that builds the core from it.
#ifndef VELOCITOR_TESTS_RAMP_CONFIG_H
#define VELOCITOR_TESTS_RAMP_CONFIG_H

#include <array>
#include <cstdint>
#include <ostream>

#include "velocitor/core.h"

struct RampConfig {
    std::int32_t inputFrameCount;
    std::int32_t firstFrame;
    std::int32_t lastFrame;
    double framesPerSecond;
    double upSeconds;
    double downSeconds;
    double startMultiplier;
    double fullMultiplier;
    double endMultiplier;
    std::int64_t samplesPerFrame;
    RampEase ease = RampEase::Linear;

    // A linear request goes through the ten-argument constructor, the one
    // that every caller from before the eased ramps uses.
    VelocitorCore Build() const {
        if (ease == RampEase::Linear) {
            return VelocitorCore(inputFrameCount, firstFrame, lastFrame, framesPerSecond, upSeconds,
                                 downSeconds, startMultiplier, fullMultiplier, endMultiplier,
                                 samplesPerFrame);
        }
        return VelocitorCore(inputFrameCount, firstFrame, lastFrame, framesPerSecond, upSeconds, downSeconds,
                             startMultiplier, fullMultiplier, endMultiplier, samplesPerFrame, ease);
    }

    RampConfig With(RampEase other) const {
        RampConfig c = *this;
        c.ease = other;
        return c;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RampConfig& c) {
    return out << "{N=" << c.inputFrameCount << " a=" << c.firstFrame << " b=" << c.lastFrame
               << " fps=" << c.framesPerSecond << " up=" << c.upSeconds
               << " down=" << c.downSeconds << " S=" << c.startMultiplier
               << " F=" << c.fullMultiplier << " E=" << c.endMultiplier
               << " spf=" << c.samplesPerFrame << (c.ease == RampEase::Smooth ? " smooth" : "") << "}";
}

// The typical request: 240 frames at 24 fps, ramp from 48 to 191 at double
// speed, one second each way, 48 kHz audio.
inline RampConfig TypicalRequest() {
    return {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000};
}

// The plugin's defaults on a 300-frame clip at 30000/1001 fps (narrowed to
// 29): both ramps 75/29 s long in single precision, 1601 samples per frame.
inline RampConfig DefaultsOn300Frames() {
    const double rampSeconds = static_cast<double>(2.5862069f);
    return {300, 0, 299, 29.0, rampSeconds, rampSeconds, 1.0, 2.0, 1.0, 1601};
}

// The thirteen positions in declared order, so that a whole timeline is
// compared (and printed on failure) at once.
template <typename Position>
std::array<Position, 13> Positions(const RampTimeline<Position>& t) {
    return {t.upStartOut,   t.upEndOut,   t.upStartIn,    t.upEndIn,    t.fullStartOut,
            t.fullEndOut,   t.fullStartIn, t.fullEndIn,   t.downStartOut, t.downEndOut,
            t.downStartIn,  t.downEndIn,  t.afterStartIn};
}

#endif  // VELOCITOR_TESTS_RAMP_CONFIG_H
