// Chains of ramps for the tests: a generator of chains laid out on a clip as
// a user would lay them out, and the chain's frames straight from its
// definition (each ramp VelocitorCore's on the rest of the clip, the pieces
// laid end to end).
#ifndef VELOCITOR_TESTS_CHAIN_DRAWS_H
#define VELOCITOR_TESTS_CHAIN_DRAWS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ramp_draws.h"
#include "velocitor/chain.h"
#include "velocitor/core.h"

struct ChainConfig {
    std::int32_t inputFrameCount;
    double framesPerSecond;
    double startMultiplier;
    std::vector<ChainedRamp> ramps;
    std::int64_t samplesPerFrame;

    VelocitorChain Build() const {
        return VelocitorChain(inputFrameCount, framesPerSecond, startMultiplier, ramps, samplesPerFrame);
    }
};

// The chain, or nothing where the library refuses it (generated chains are
// drawn without knowing every refusal).
inline std::optional<VelocitorChain> AcceptedChain(const ChainConfig& c) {
    try {
        return c.Build();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

inline std::ostream& operator<<(std::ostream& out, const ChainConfig& c) {
    out << "{N=" << c.inputFrameCount << " fps=" << c.framesPerSecond << " S=" << c.startMultiplier
        << " spf=" << c.samplesPerFrame;
    for (const ChainedRamp& r : c.ramps)
        out << " [" << r.firstFrame << ".." << r.lastFrame << " F=" << r.fullMultiplier << " up=" << r.upSeconds
            << " down=" << r.downSeconds << " E=" << r.endMultiplier
            << (r.ease == RampEase::Smooth ? " smooth" : "") << "]";
    return out << "}";
}

// One output frame as a user sees it.
struct ChainedFrame {
    int sourceFrame;
    double multiplier;
    std::string section;
    int ramp;

    bool operator==(const ChainedFrame& o) const {
        return sourceFrame == o.sourceFrame && multiplier == o.multiplier && section == o.section && ramp == o.ramp;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ChainedFrame& f) {
    return out << "{" << f.sourceFrame << ", " << f.multiplier << ", \"" << f.section << "\", ramp " << f.ramp << "}";
}

inline ChainedFrame FrameOf(const VelocitorChain& chain, std::int32_t n) {
    const auto [frame, multiplier, section] = chain.GetAdjustedFrameProperties(n);
    return {frame, multiplier, section, chain.GetRampNumber(n)};
}

// Every output frame of the chain the config describes, built from the
// definition: a0 = 0; ramp i is VelocitorCore on N - a(i-1) frames from
// first - a(i-1) to last - a(i-1), starting at the previous end speed;
// a(i) = a(i-1) + its afterStartIn. Its output frames 0 to downEndOut (all
// of them for the last ramp) follow, shifted by a(i-1); its "before" frames
// belong to ramp i - 1.
inline std::vector<ChainedFrame> FramesByDefinition(const ChainConfig& c) {
    std::vector<ChainedFrame> frames;
    std::int32_t rest = 0;
    double speed = c.startMultiplier;
    for (std::size_t i = 0; i < c.ramps.size(); ++i) {
        const ChainedRamp& r = c.ramps[i];
        const VelocitorCore core(c.inputFrameCount - rest, r.firstFrame - rest, r.lastFrame - rest,
                                 c.framesPerSecond, r.upSeconds, r.downSeconds, speed, r.fullMultiplier,
                                 r.endMultiplier, c.samplesPerFrame, r.ease);
        const bool last = i + 1 == c.ramps.size();
        const std::int32_t count = last ? core.outputFrameCount : core.frameTimeline.downEndOut + 1;
        for (std::int32_t n = 0; n < count; ++n) {
            const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(n);
            const int ramp = static_cast<int>(section == "before" ? i : i + 1);
            frames.push_back({frame + rest, multiplier, section, ramp});
        }
        rest += core.frameTimeline.afterStartIn;
        speed = r.endMultiplier;
    }
    return frames;
}

// The same chain with smooth and linear ramps mixed: ramp i smooth where
// bit i % 8 of `pattern` is set.
inline ChainConfig WithEases(ChainConfig c, unsigned pattern) {
    for (std::size_t i = 0; i < c.ramps.size(); ++i)
        c.ramps[i].ease = (pattern >> (i % 8)) & 1u ? RampEase::Smooth : RampEase::Linear;
    return c;
}

// Chains of 1 to `maxRamps` ramps at multipliers from 0.1 to 32 (the slow
// ones that make the picture stand still at a join among them), ramps of no
// frame, one frame and a few seconds, each starting on the first frame after
// the one before it, a few frames later or far later. Draws only from the
// raw engine output, so every standard library makes the same chains.
class ChainGenerator {
public:
    explicit ChainGenerator(std::uint64_t seed) : draws_(seed) {}

    ChainConfig Next(double framesPerSecond, std::int64_t samplesPerFrame, int maxRamps) {
        ChainConfig c{0, framesPerSecond, Multiplier(), {}, samplesPerFrame};
        const int count = 1 + static_cast<int>(draws_.Below(static_cast<std::uint64_t>(maxRamps)));
        std::int64_t rest = static_cast<std::int64_t>(draws_.Below(3 * static_cast<std::uint64_t>(framesPerSecond)));
        double speed = c.startMultiplier;
        for (int i = 0; i < count; ++i) {
            ChainedRamp r;
            r.fullMultiplier = Multiplier();
            r.endMultiplier = Multiplier();
            r.upSeconds = RampSeconds(framesPerSecond);
            r.downSeconds = RampSeconds(framesPerSecond);
            const std::int64_t apart = FramesApartForBothRamps(framesPerSecond, r.upSeconds, r.downSeconds, speed,
                                                              r.fullMultiplier, r.endMultiplier);
            const std::int64_t gap = i == 0 ? 0 : Gap(framesPerSecond);
            r.firstFrame = static_cast<std::int32_t>(rest + gap);
            r.lastFrame = static_cast<std::int32_t>(r.firstFrame + apart +
                                                    static_cast<std::int64_t>(draws_.Below(
                                                        static_cast<std::uint64_t>(2 * framesPerSecond) + 1)));
            rest = r.lastFrame + static_cast<std::int64_t>(std::round(r.endMultiplier));
            speed = r.endMultiplier;
            c.ramps.push_back(r);
        }
        c.inputFrameCount = static_cast<std::int32_t>(
            rest + 1 + static_cast<std::int64_t>(draws_.Below(4 * static_cast<std::uint64_t>(framesPerSecond))));
        return c;
    }

private:
    double Multiplier() {
        if (draws_.Below(6) == 0) return Narrowed(draws_.Uniform(0.1, 0.5));
        return Narrowed(std::exp(draws_.Uniform(std::log(0.1), std::log(32.0))));
    }
    double RampSeconds(double framesPerSecond) {
        switch (draws_.Below(5)) {
            case 0: return 0.0;
            case 1: return Narrowed(1.0 / framesPerSecond);
            default: return Narrowed(draws_.Uniform(0.0, 4.0));
        }
    }
    // On the first frame after the previous ramp, a frame or two later, or
    // seconds later.
    std::int64_t Gap(double framesPerSecond) {
        switch (draws_.Below(4)) {
            case 0: return 0;
            case 1: return 1 + static_cast<std::int64_t>(draws_.Below(2));
            default: return static_cast<std::int64_t>(draws_.Below(static_cast<std::uint64_t>(5 * framesPerSecond)));
        }
    }

    PortableDraws draws_;
};

#endif  // VELOCITOR_TESTS_CHAIN_DRAWS_H
