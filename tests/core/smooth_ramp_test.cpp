// Smooth ramps: the frame and sample lookups follow the smooth formulas
// inside the ramps and nothing else changes; the linear ease is the
// ten-argument constructor's ramp, bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "ramp_draws.h"
#include "smooth_reference.h"
#include "velocitor/core.h"

namespace {

// Short and long ramps at speeds from 0.1 to 32, with zero, one, two and
// three positions among them, on clips short enough to look up every
// frame. Draws only from the raw engine output.
class EasedRampGenerator {
public:
    explicit EasedRampGenerator(std::uint64_t seed) : draws_(seed) {}

    RampConfig Next() {
        static const int kFrameRates[] = {23, 24, 25, 29, 30, 50, 59, 60};
        static const int kSampleRates[] = {0, 8000, 44100, 48000, 96000};
        const int fps = kFrameRates[Below(std::size(kFrameRates))];
        RampConfig c{};
        c.framesPerSecond = fps;
        c.samplesPerFrame = kSampleRates[Below(std::size(kSampleRates))] / fps;
        c.inputFrameCount = static_cast<std::int32_t>(std::exp(Uniform(std::log(8.0), std::log(6000.0))));
        c.upSeconds = RampSeconds(fps);
        c.downSeconds = RampSeconds(fps);
        c.startMultiplier = Multiplier();
        c.fullMultiplier = Multiplier();
        c.endMultiplier = Multiplier();
        const std::int64_t needed = FramesApartForBothRamps(fps, c.upSeconds, c.downSeconds, c.startMultiplier,
                                                            c.fullMultiplier, c.endMultiplier);
        const RampPlacement placement = PlaceFirstFrame(draws_, c.inputFrameCount, needed);
        const std::int64_t margin =
            Below(3) == 0 ? static_cast<std::int64_t>(Below(4))
                          : static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(placement.slack) + 1));
        c.firstFrame = static_cast<std::int32_t>(placement.first);
        c.lastFrame = static_cast<std::int32_t>(placement.first + needed + margin);
        return c;
    }

private:
    std::uint64_t Below(std::uint64_t n) { return draws_.Below(n); }
    double Uniform(double low, double high) { return draws_.Uniform(low, high); }
    double Multiplier() { return Narrowed(std::exp(Uniform(std::log(0.1), std::log(32.0)))); }
    // Ramps of 0 to 3 frames, up to a second, or up to eight seconds.
    double RampSeconds(int fps) {
        switch (Below(4)) {
            case 0: return Narrowed((static_cast<double>(Below(4)) + 0.5) / fps);
            case 1: return Narrowed(Uniform(0.0, 1.0));
            default: return Narrowed(Uniform(0.0, 8.0));
        }
    }

    PortableDraws draws_;
};

// Accepted requests of the generator, as many as asked for.
template <typename Check>
int ForEachAcceptedRamp(std::uint64_t seed, int count, const Check& check) {
    EasedRampGenerator generator(seed);
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        const RampConfig c = generator.Next();
        VelocitorCore linear;
        try {
            linear = c.Build();
        } catch (const std::invalid_argument&) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << c);
        check(c, linear, c.With(RampEase::Smooth).Build());
        ++checked;
        if (testing::Test::HasFailure()) break;
    }
    return checked;
}

using FrameAnswer = std::tuple<int, double, std::string>;

FrameAnswer FrameAt(const VelocitorCore& core, std::int64_t n) {
    return core.GetAdjustedFrameProperties(static_cast<std::int32_t>(n));
}

// Every output frame, and the output samples of both sample ramps (all of
// a short ramp, a spread of a long one) and around their ends.
template <typename Visit>
void ForEachCheckedSample(const RampTimeline<std::int64_t>& t, const Visit& visit) {
    for (const auto& [from, to] : {std::pair{t.upStartOut - 2, t.upEndOut + 2},
                                   std::pair{t.downStartOut - 2, t.downEndOut + 2}}) {
        const std::int64_t length = to - from + 1;
        const std::int64_t stride = std::max<std::int64_t>(1, length / 4000);
        for (std::int64_t s = from; s <= to; s += stride) visit(s);
        visit(to);
    }
}

TEST(SmoothRamps, FollowTheSmoothFormulasInsideTheRampsOnly) {
    int smoothUp = 0;
    int smoothDown = 0;
    int linearDown = 0;
    const int checked = ForEachAcceptedRamp(0xea5edULL, 3000, [&](const RampConfig&, const VelocitorCore& linear,
                                                                   const VelocitorCore& smooth) {
        // Every timeline position and count stays.
        EXPECT_EQ(Positions(smooth.frameTimeline), Positions(linear.frameTimeline));
        EXPECT_EQ(Positions(smooth.sampleTimeline), Positions(linear.sampleTimeline));
        EXPECT_EQ(smooth.outputFrameCount, linear.outputFrameCount);
        EXPECT_EQ(smooth.outputSampleCount, linear.outputSampleCount);
        EXPECT_EQ(smooth.ease, RampEase::Smooth);

        for (std::int64_t n = -2; n <= std::int64_t{linear.outputFrameCount} + 2; ++n) {
            const smoothref::Answer expected = smoothref::Frame(linear, n);
            const FrameAnswer got = FrameAt(smooth, n);
            switch (expected.where) {
                case smoothref::Where::Outside:
                case smoothref::Where::LinearDown:
                    ASSERT_EQ(got, FrameAt(linear, n)) << "output frame " << n;
                    linearDown += expected.where == smoothref::Where::LinearDown;
                    break;
                case smoothref::Where::SmoothUp:
                case smoothref::Where::SmoothDown:
                    ASSERT_EQ(std::get<0>(got), expected.source) << "output frame " << n;
                    ASSERT_EQ(std::get<1>(got), expected.multiplier) << "output frame " << n;
                    ASSERT_EQ(std::get<2>(got), std::get<2>(FrameAt(linear, n))) << "output frame " << n;
                    smoothUp += expected.where == smoothref::Where::SmoothUp;
                    smoothDown += expected.where == smoothref::Where::SmoothDown;
                    break;
            }
        }
        ForEachCheckedSample(linear.sampleTimeline, [&](std::int64_t s) {
            const smoothref::Answer expected = smoothref::Sample(linear, s);
            const bool eased = expected.where == smoothref::Where::SmoothUp ||
                               expected.where == smoothref::Where::SmoothDown;
            ASSERT_EQ(smooth.GetAdjustedSampleNumber(s),
                      eased ? expected.source : linear.GetAdjustedSampleNumber(s))
                << "output sample " << s;
        });
    });
    EXPECT_GT(checked, 1800);
    // The generator reaches every kind of position.
    EXPECT_GT(smoothUp, 10000);
    EXPECT_GT(smoothDown, 10000);
    EXPECT_GT(linearDown, 100);
}

// The linear ease is today's ramp: the constructor that takes the ease
// gives the ten-argument constructor's record and lookups.
TEST(SmoothRamps, LinearEaseIsTheTenArgumentConstructorsRamp) {
    const int checked = ForEachAcceptedRamp(0x11ea4ULL, 500, [&](const RampConfig& c, const VelocitorCore& tenArguments,
                                                                 const VelocitorCore&) {
        const VelocitorCore linear(c.inputFrameCount, c.firstFrame, c.lastFrame, c.framesPerSecond, c.upSeconds,
                                   c.downSeconds, c.startMultiplier, c.fullMultiplier, c.endMultiplier,
                                   c.samplesPerFrame, RampEase::Linear);
        EXPECT_EQ(tenArguments.ease, RampEase::Linear);
        EXPECT_EQ(linear.ease, RampEase::Linear);
        EXPECT_EQ(Positions(linear.frameTimeline), Positions(tenArguments.frameTimeline));
        EXPECT_EQ(Positions(linear.sampleTimeline), Positions(tenArguments.sampleTimeline));
        EXPECT_EQ(linear.downFrameAverageMultiplier, tenArguments.downFrameAverageMultiplier);
        EXPECT_EQ(linear.downSampleAverageMultiplier, tenArguments.downSampleAverageMultiplier);
        for (std::int64_t n = -2; n <= std::int64_t{linear.outputFrameCount} + 2; ++n) {
            ASSERT_EQ(FrameAt(linear, n), FrameAt(tenArguments, n)) << "output frame " << n;
        }
        ForEachCheckedSample(linear.sampleTimeline, [&](std::int64_t s) {
            ASSERT_EQ(linear.GetAdjustedSampleNumber(s), tenArguments.GetAdjustedSampleNumber(s)) << "output sample " << s;
        });
    });
    EXPECT_GT(checked, 300);
}

// Where the smooth picture steps back to an earlier source frame, the
// linear one does too: the rule that keeps a ramp down linear where its
// smooth speed could dip below zero leaves no new step back.
TEST(SmoothRamps, StepBackNowhereTheLinearRampsDoNot) {
    const auto source = [](const VelocitorCore& core, std::int64_t n) { return std::get<0>(FrameAt(core, n)); };
    const int checked = ForEachAcceptedRamp(0xbacc0ULL, 20000, [&](const RampConfig&, const VelocitorCore& linear,
                                                                  const VelocitorCore& smooth) {
        const RampTimeline<std::int32_t>& t = linear.frameTimeline;
        for (std::int64_t n = std::int64_t{t.upStartOut} - 1; n <= t.downEndOut; ++n) {
            if (source(smooth, n + 1) < source(smooth, n)) {
                ASSERT_LT(source(linear, n + 1), source(linear, n)) << "smooth alone steps back after " << n;
            }
        }
    });
    EXPECT_GT(checked, 12000);
}

// The typical request, eased: 240 frames at 24 fps, from 48 to 191 at
// double speed, one second each way.
TEST(SmoothRamps, TypicalRequestByHand) {
    const VelocitorCore core = TypicalRequest().With(RampEase::Smooth).Build();
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    ASSERT_EQ(t.upStartOut, 48);
    ASSERT_EQ(t.upEndOut, 71);
    // Output frame 60: p = 12/23, w = (34/23)(12/23)(12/23) = 0.40240, the
    // factor 1 + 0.5 w = 1.20120, 12 * 1.20120 = 14.41 rounds to 14; the
    // linear ramp shows 63. The speed 1 + (45/23)(144/529) = 1.53259.
    const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(60);
    EXPECT_EQ(frame, 62);
    EXPECT_NEAR(multiplier, 1.0 + 6480.0 / 12167.0, 1e-15);
    EXPECT_EQ(section, "ramp up");
    EXPECT_EQ(std::get<0>(TypicalRequest().Build().GetAdjustedFrameProperties(60)), 63);

    // The speed starts and ends each ramp at the speeds around it, and the
    // ramps still land on their source frames.
    using Found = std::tuple<int, double, std::string>;
    EXPECT_EQ(core.GetAdjustedFrameProperties(t.upStartOut), (Found{48, 1.0, "ramp up"}));
    EXPECT_EQ(core.GetAdjustedFrameProperties(t.upEndOut), (Found{t.upEndIn, 2.0, "ramp up"}));
    EXPECT_EQ(core.GetAdjustedFrameProperties(t.downStartOut), (Found{t.downStartIn, 2.0, "ramp down"}));
    EXPECT_EQ(core.GetAdjustedFrameProperties(t.downEndOut), (Found{191, 1.0, "ramp down"}));
    EXPECT_EQ(core.FrameRampDownEase(), RampEase::Smooth);
    EXPECT_EQ(core.SampleRampDownEase(), RampEase::Smooth);
}

// A three-frame ramp down from 10 to 0.1 whose snapped full-speed end
// leaves it an average of 2.5: its bump c = 2.5 - 5.05 lies below
// -(8 * 0.1) / 15, and the smooth formula would show 205, 211, 210, a frame
// past last_frame and a step back. It keeps the linear ramp down.
TEST(SmoothRamps, RampDownThatWouldDipBelowZeroSpeedStaysLinear) {
    const RampConfig c{400, 48, 210, 24.0, 1.0, 3.0 / 24.0, 1.0, 10.0, 0.1, 2000};
    const VelocitorCore linear = c.Build();
    const VelocitorCore smooth = c.With(RampEase::Smooth).Build();
    const RampTimeline<std::int32_t>& t = smooth.frameTimeline;
    ASSERT_EQ(t.downEndOut - t.downStartOut, 2);
    ASSERT_EQ(smooth.downFrameAverageMultiplier, 2.5);
    EXPECT_EQ(smooth.FrameRampDownEase(), RampEase::Linear);
    for (std::int64_t n = t.downStartOut; n <= t.downEndOut; ++n) {
        EXPECT_EQ(FrameAt(smooth, n), FrameAt(linear, n)) << "output frame " << n;
        EXPECT_LE(std::get<0>(FrameAt(smooth, n)), 210) << "output frame " << n;
    }
    // The ramp up, and the ramp down of the samples with its own average,
    // are smooth.
    EXPECT_NE(FrameAt(smooth, t.upStartOut + 5), FrameAt(linear, t.upStartOut + 5));
    EXPECT_EQ(smooth.SampleRampDownEase(), RampEase::Smooth);
}

TEST(SmoothRamps, OnePositionRampsAndLinearCoresReportLinearRampDowns) {
    const VelocitorCore oneFrame = RampConfig{240, 48, 191, 24.0, 0.05, 0.05, 1.0, 2.0, 1.5, 2000}
                                       .With(RampEase::Smooth)
                                       .Build();
    ASSERT_EQ(oneFrame.frameTimeline.downStartOut, oneFrame.frameTimeline.downEndOut);
    EXPECT_EQ(oneFrame.FrameRampDownEase(), RampEase::Linear);
    EXPECT_EQ(TypicalRequest().Build().FrameRampDownEase(), RampEase::Linear);
    EXPECT_EQ(VelocitorCore().ease, RampEase::Linear);
    EXPECT_EQ(VelocitorCore().SampleRampDownEase(), RampEase::Linear);
}

TEST(SmoothRamps, AnEaseOutsideTheEnumerationIsRefused) {
    const RampConfig c = TypicalRequest();
    try {
        VelocitorCore(c.inputFrameCount, c.firstFrame, c.lastFrame, c.framesPerSecond, c.upSeconds, c.downSeconds,
                      c.startMultiplier, c.fullMultiplier, c.endMultiplier, c.samplesPerFrame,
                      static_cast<RampEase>(7));
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "ease must be RampEase::Linear or RampEase::Smooth (got 7)");
    }
}

// Refusals do not depend on the ease.
TEST(SmoothRamps, RefuseWhatTheLinearRampRefuses) {
    const RampConfig overlapping{240, 48, 100, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000};
    std::string messages[2];
    for (const RampEase ease : {RampEase::Linear, RampEase::Smooth}) {
        try {
            overlapping.With(ease).Build();
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            messages[ease == RampEase::Smooth] = error.what();
        }
    }
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_NE(messages[0].find("at least 73 frames apart"), std::string::npos);
}

}  // namespace
