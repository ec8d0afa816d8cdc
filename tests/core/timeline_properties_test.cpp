// Properties of the timelines over many generated ramp requests: the ramps
// land where their timelines say and the sections tile the output. The
// generator is seeded and draws from the raw engine output only, so every
// standard library produces the same configurations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "ramp_draws.h"
#include "velocitor/core.h"

namespace {

class RampRequestGenerator {
public:
    explicit RampRequestGenerator(std::uint64_t seed) : draws_(seed) {}

    RampConfig Next() {
        // Integer frame rates as the plugin passes them: 24000/1001,
        // 30000/1001 and 60000/1001 narrowed to 23, 29 and 59.
        static const int kFrameRates[] = {23, 24, 25, 29, 30, 50, 59, 60};
        static const int kSampleRates[] = {0, 8000, 44100, 48000, 96000};
        const int fps = kFrameRates[Below(std::size(kFrameRates))];
        const std::int64_t spf = kSampleRates[Below(std::size(kSampleRates))] / fps;

        // From a few frames to three hours, spread evenly over the orders of magnitude.
        const double maxFrames = 3.0 * 3600.0 * fps;
        const auto frames = static_cast<std::int32_t>(std::exp(Uniform(std::log(4.0), std::log(maxFrames))));
        const double duration = frames / static_cast<double>(fps);

        RampConfig c{};
        c.inputFrameCount = frames;
        c.framesPerSecond = fps;
        c.samplesPerFrame = spf;
        c.upSeconds = RampSeconds(duration);
        c.downSeconds = RampSeconds(duration);
        c.startMultiplier = Narrowed(Uniform(0.1, 4.0));
        c.fullMultiplier = Narrowed(Uniform(0.1, 12.0));
        c.endMultiplier = Narrowed(Uniform(0.1, 4.0));

        // Place the ramps so that they mostly fit: first_frame early enough
        // for both ramps, last_frame sometimes right at the overlap threshold
        // and sometimes anywhere up to the clip's end (or past it).
        const std::int64_t needed = FramesApartForBothRamps(fps, c.upSeconds, c.downSeconds, c.startMultiplier,
                                                            c.fullMultiplier, c.endMultiplier);
        const RampPlacement placement = PlaceFirstFrame(draws_, frames, needed);
        std::int64_t margin = 0;
        switch (Below(4)) {
            case 0: margin = static_cast<std::int64_t>(Below(8)) - 3; break;
            case 1: margin = placement.slack + static_cast<std::int64_t>(Below(50)); break;
            default: margin = static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(placement.slack) + 1)); break;
        }
        c.firstFrame = static_cast<std::int32_t>(placement.first);
        c.lastFrame = static_cast<std::int32_t>(std::min<std::int64_t>(placement.first + needed + margin, INT32_MAX));
        return c;
    }

private:
    std::uint64_t Below(std::uint64_t n) { return draws_.Below(n); }
    double Uniform(double low, double high) { return draws_.Uniform(low, high); }
    // Mostly ramps of up to ten seconds, sometimes up to half the clip,
    // sometimes just a frame or two.
    double RampSeconds(double duration) {
        switch (Below(4)) {
            case 0: return Narrowed(Uniform(0.0, 0.1));
            case 1: return Narrowed(Uniform(0.0, 0.45 * duration));
            default: return Narrowed(Uniform(0.0, std::min(10.0, 0.45 * duration)));
        }
    }

    PortableDraws draws_;
};

const char* ExpectedSection(const RampTimeline<std::int32_t>& t, std::int64_t n) {
    if (n < t.upStartOut) return "before";
    if (n <= t.upEndOut) return "ramp up";
    if (n <= t.fullEndOut) return "full speed";
    if (n <= t.downEndOut) return "ramp down";
    return "after";
}

template <typename Position>
Position FullSpeedCount(const RampTimeline<Position>& t) {
    return t.fullEndOut - t.fullStartOut + 1;
}

// The ramps land where the frame timeline says, and every output frame
// reports the section whose output range holds it.
void CheckFrameLanding(const VelocitorCore& core, const RampConfig& c) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    auto frame = [&](std::int32_t n) { return core.GetAdjustedFrameProperties(n); };
    using Found = std::tuple<int, std::string>;
    auto sourceAndSection = [&](std::int32_t n) {
        const auto [source, multiplier, section] = frame(n);
        return Found{source, section};
    };

    EXPECT_EQ(t.upStartIn, c.firstFrame);
    EXPECT_EQ(t.downEndIn, c.lastFrame);
    EXPECT_EQ(sourceAndSection(t.upStartOut), (Found{c.firstFrame, "ramp up"}));
    EXPECT_EQ(sourceAndSection(t.upEndOut), (Found{t.upEndIn, "ramp up"}));
    EXPECT_EQ(sourceAndSection(t.downStartOut), (Found{t.downStartIn, "ramp down"}));
    EXPECT_EQ(sourceAndSection(t.downEndOut), (Found{c.lastFrame, "ramp down"}));
    EXPECT_DOUBLE_EQ(std::get<1>(frame(t.upStartOut)), c.startMultiplier);
    EXPECT_DOUBLE_EQ(std::get<1>(frame(t.upEndOut)), c.fullMultiplier);
    EXPECT_DOUBLE_EQ(std::get<1>(frame(t.downStartOut)), c.fullMultiplier);
    EXPECT_DOUBLE_EQ(std::get<1>(frame(t.downEndOut)), c.endMultiplier);
    if (FullSpeedCount(t) > 0) {
        EXPECT_EQ(sourceAndSection(t.fullStartOut), (Found{t.fullStartIn, "full speed"}));
        EXPECT_EQ(std::get<2>(frame(t.fullEndOut)), "full speed");
    }
}

void CheckFrameTiling(const VelocitorCore& core, std::mt19937_64& probes) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    EXPECT_GE(t.upStartOut, 0);
    EXPECT_EQ(t.fullStartOut, t.upEndOut + 1);
    EXPECT_EQ(t.downStartOut, t.fullEndOut + 1);
    // Everything after the ramp down plays the rest of the clip at E.
    const auto after = static_cast<std::int32_t>(
        std::floor((core.inputFrameCount - t.downEndIn - 1) / core.endMultiplier));
    EXPECT_EQ(core.outputFrameCount, t.downEndOut + 1 + after);

    // With a negative full-speed count the ranges overlap and the order of
    // the lookup's tests decides; the sections then do not tile.
    if (FullSpeedCount(t) < 0) return;
    auto checkAt = [&](std::int64_t n) {
        if (n < INT32_MIN || n > INT32_MAX) return;
        EXPECT_EQ(std::get<2>(core.GetAdjustedFrameProperties(static_cast<std::int32_t>(n))),
                  ExpectedSection(t, n))
            << "n=" << n;
    };
    if (core.outputFrameCount <= 3000) {
        for (std::int64_t n = -2; n < core.outputFrameCount + 2; ++n) checkAt(n);
        return;
    }
    for (const std::int64_t edge : {t.upStartOut, t.fullStartOut, t.downStartOut, t.downEndOut + 1}) {
        checkAt(edge - 1);
        checkAt(edge);
    }
    for (int i = 0; i < 64; ++i)
        checkAt(static_cast<std::int64_t>(probes() % static_cast<std::uint64_t>(core.outputFrameCount)));
}

void CheckSampleLanding(const VelocitorCore& core, const RampConfig& c) {
    const RampTimeline<std::int64_t>& t = core.sampleTimeline;
    const std::int64_t spf = c.samplesPerFrame;
    EXPECT_EQ(core.GetAdjustedSampleNumber(t.upStartOut), c.firstFrame * spf);
    EXPECT_EQ(core.GetAdjustedSampleNumber(t.upEndOut), t.upEndIn);
    EXPECT_EQ(core.GetAdjustedSampleNumber(t.downStartOut), t.downStartIn);
    EXPECT_EQ(core.GetAdjustedSampleNumber(t.downEndOut), (c.lastFrame + std::int64_t{1}) * spf - 1);
    if (FullSpeedCount(t) > 0) {
        EXPECT_EQ(core.GetAdjustedSampleNumber(t.fullStartOut), t.fullStartIn);
    }
}

TEST(TimelineProperties, RampsLandOnTheirTimelinesAndSectionsTileTheOutput) {
    RampRequestGenerator generator(0x7e10c170ULL);
    std::mt19937_64 probes(0x5ec7105ULL);
    int frameLandingsChecked = 0;
    int sampleLandingsChecked = 0;
    for (int i = 0; i < 10000; ++i) {
        const RampConfig c = generator.Next();
        SCOPED_TRACE(testing::Message() << "configuration " << i << " " << c);
        VelocitorCore core;
        try {
            core = c.Build();
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Ramps cannot overlap!", 0), 0u) << error.what();
            continue;
        }
        const auto upFrames = static_cast<std::int32_t>(c.framesPerSecond * c.upSeconds);
        const auto downFrames = static_cast<std::int32_t>(c.framesPerSecond * c.downSeconds);

        const double S = c.startMultiplier;
        const double F = c.fullMultiplier;
        const double E = c.endMultiplier;

        CheckFrameTiling(core, probes);
        // Landing holds for ramps of two frames or more that advance the
        // source (Cu, Cd > 0), with a full-speed section of zero frames or more.
        if (upFrames >= 2 && downFrames >= 2 && CalculateRampInputCount(0, upFrames, S, F) > 0 &&
            CalculateRampInputCount(0, downFrames, E, F) > 0 && FullSpeedCount(core.frameTimeline) >= 0) {
            CheckFrameLanding(core, c);
            ++frameLandingsChecked;
        }
        const RampTimeline<std::int64_t>& samples = core.sampleTimeline;
        EXPECT_EQ(samples.fullStartOut, samples.upEndOut + 1);
        EXPECT_EQ(samples.downStartOut, samples.fullEndOut + 1);
        const std::int64_t upSamples = c.samplesPerFrame * upFrames;
        const std::int64_t downSamples = c.samplesPerFrame * downFrames;
        if (upSamples >= 2 && downSamples >= 2 && CalculateRampInputCount(0, upSamples, S, F) > 0 &&
            CalculateRampInputCount(0, downSamples, E, F) > 0 && FullSpeedCount(samples) >= 0) {
            CheckSampleLanding(core, c);
            ++sampleLandingsChecked;
        }
        if (HasFailure()) return;
    }
    // Guards the generator: most requests must reach the landing checks.
    EXPECT_GT(frameLandingsChecked, 3000);
    EXPECT_GT(sampleLandingsChecked, 2500);
}

// Outside those conditions the arithmetic differs from the landing rule, and
// is kept as it computes.
TEST(TimelineExceptions, OneFrameRampUpShowsFirstFrameBelowItsEnd) {
    const RampConfig c{240, 48, 191, 24.0, 0.05, 1.0, 1.0, 2.0, 1.0, 2000};
    const VelocitorCore core = c.Build();
    EXPECT_EQ(core.frameTimeline.upStartOut, core.frameTimeline.upEndOut);
    EXPECT_EQ(core.frameTimeline.upEndIn, 47);
    EXPECT_EQ(std::get<0>(core.GetAdjustedFrameProperties(core.frameTimeline.upStartOut)), 48);
}

TEST(TimelineExceptions, SlowTwoFrameRampUpCoversNoSource) {
    // round(1 * 0.4) = 0: Cu = 0, so upEndIn is first_frame - 1 while the
    // ramp's last frame still shows first_frame.
    const RampConfig c{240, 48, 191, 24.0, 0.1, 1.0, 0.3, 0.5, 1.0, 2000};
    const VelocitorCore core = c.Build();
    EXPECT_EQ(core.frameTimeline.upEndOut - core.frameTimeline.upStartOut + 1, 2);
    EXPECT_EQ(core.frameTimeline.upEndIn, 47);
    EXPECT_EQ(core.GetAdjustedFrameProperties(core.frameTimeline.upEndOut),
              std::make_tuple(48, 0.5, std::string("ramp up")));
}

TEST(TimelineExceptions, OneFrameRampDownShowsLastFrame) {
    const RampConfig c{240, 48, 191, 24.0, 1.0, 0.05, 1.0, 2.0, 1.0, 2000};
    const VelocitorCore core = c.Build();
    ASSERT_EQ(core.frameTimeline.downStartOut, core.frameTimeline.downEndOut);
    EXPECT_EQ(core.frameTimeline.downStartIn, 193);
    EXPECT_EQ(std::get<0>(core.GetAdjustedFrameProperties(core.frameTimeline.downStartOut)), 191);
}

TEST(TimelineExceptions, FullSpeedOfMinusOneFrameSharesAnOutputPosition) {
    const RampConfig c{240, 38, 76, 24.0, 0.25, 0.25, 0.5, 6.5, 1.5, 2000};
    const VelocitorCore core = c.Build();
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    EXPECT_EQ(t.fullEndOut, t.fullStartOut - 2);
    EXPECT_EQ(t.downStartOut, t.upEndOut);
    // The ramp up is tested first, so it keeps the shared position.
    EXPECT_EQ(core.GetAdjustedFrameProperties(t.upEndOut),
              std::make_tuple(t.upEndIn, 6.5, std::string("ramp up")));
    // 76 before, 6 up, -1 full, 6 down, floor(163 / 1.5) = 108 after.
    EXPECT_EQ(core.outputFrameCount, 76 + 6 - 1 + 6 + 108);
}

}  // namespace
