// Chains of ramps: each ramp VelocitorCore's on the rest of the clip, the
// pieces joined without a seam, one ramp exactly VelocitorCore's, and the
// refusals that name the ramp.
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "chain_draws.h"
#include "ramp_config.h"
#include "velocitor/chain.h"
#include "velocitor/core.h"

namespace {

// 600 frames at 24 fps: the typical ramp from 48 to 191 at double speed,
// then a slow-motion ramp from 300 to 500 at half speed.
ChainConfig TwoRamps() {
    return {600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {300, 500, 0.5, 1.0, 1.0, 1.0}}, 2000};
}

TEST(ChainFrames, TwoRampsPlayOneAfterTheOther) {
    const VelocitorChain chain = TwoRamps().Build();
    // Ramp 1 keeps the typical ramp's output frames 0 to 131; ramp 2 plays
    // the 408 frames from 192 on: 108 frames before it at speed 1, then its
    // ramps (24 frames each, 18 source frames each at 1 to 0.5) around 330
    // frames at half speed, then 99 frames after it.
    EXPECT_EQ(chain.OutputFrameCount(), 132 + 108 + 24 + 330 + 24 + 99);
    ASSERT_EQ(chain.Pieces().size(), 2u);
    EXPECT_EQ(chain.Pieces()[1].inputStart, 192);
    EXPECT_EQ(chain.Pieces()[1].outputStart, 132);
    struct Expected {
        std::int32_t n;
        ChainedFrame frame;
    };
    for (const Expected& e : {Expected{0, {0, 1.0, "before", 0}},
                              {47, {47, 1.0, "before", 0}},
                              {48, {48, 1.0, "ramp up", 1}},
                              {100, {141, 2.0, "full speed", 1}},
                              {131, {191, 1.0, "ramp down", 1}},
                              // Between the ramps: ramp 2's "before" at ramp 1's
                              // end speed, still counted as ramp 1.
                              {132, {192, 1.0, "before", 1}},
                              {239, {299, 1.0, "before", 1}},
                              {240, {300, 1.0, "ramp up", 2}},
                              {264, {318, 0.5, "full speed", 2}},
                              {617, {500, 1.0, "ramp down", 2}},
                              {618, {501, 1.0, "after", 2}},
                              {716, {599, 1.0, "after", 2}}}) {
        EXPECT_EQ(FrameOf(chain, e.n), e.frame) << "output frame " << e.n;
    }
}

TEST(ChainFrames, PositionsOutsideTheOutputGoOnAsTheFirstAndLastRampDo) {
    const VelocitorChain chain = TwoRamps().Build();
    EXPECT_EQ(FrameOf(chain, -5), (ChainedFrame{-5, 1.0, "before", 0}));
    EXPECT_EQ(FrameOf(chain, 717), (ChainedFrame{600, 1.0, "after", 2}));
    // At speed 1 the source stays 117 frames behind the output: 717 output
    // frames play 600 source frames.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(std::get<0>(chain.GetAdjustedFrameProperties(kMax)), kMax - 117);
    EXPECT_EQ(std::get<0>(chain.GetAdjustedFrameProperties(kMin)), kMin);
    // Faster after the last ramp, the far frames saturate.
    ChainConfig fast = TwoRamps();
    fast.ramps.back().endMultiplier = 3.0;
    EXPECT_EQ(std::get<0>(fast.Build().GetAdjustedFrameProperties(kMax)), kMax);
}

// A ramp that starts on the first frame after the one before, a(i-1), with
// no ramp up: VelocitorCore raises its upEndIn to its clip's frame 0, so its
// full speed starts round(F) after a(i-1), not round(F) - 1.
TEST(ChainFrames, AdjacentRampWithoutRampUpStartsFullSpeedRoundFLater) {
    const ChainConfig c{600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {192, 400, 3.0, 0.0, 1.0, 0.5}}, 2000};
    const VelocitorChain chain = c.Build();
    EXPECT_EQ(FrameOf(chain, 131), (ChainedFrame{191, 1.0, "ramp down", 1}));
    EXPECT_EQ(FrameOf(chain, 132), (ChainedFrame{195, 3.0, "full speed", 2}));
    EXPECT_EQ(FrameOf(chain, 133), (ChainedFrame{198, 3.0, "full speed", 2}));
}

TEST(ChainFrames, OneRampIsExactlyTheRampsOwn) {
    ChainGenerator generator(0x0e4a3bULL);
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        const ChainConfig c = generator.Next(i % 2 ? 24.0 : 29.0, 1601, 1);
        SCOPED_TRACE(testing::Message() << c);
        const ChainedRamp& r = c.ramps.front();
        const RampConfig single{c.inputFrameCount, r.firstFrame,    r.lastFrame,      c.framesPerSecond,
                                r.upSeconds,       r.downSeconds,   c.startMultiplier, r.fullMultiplier,
                                r.endMultiplier,   c.samplesPerFrame};
        VelocitorCore core;
        try {
            core = single.Build();
        } catch (const std::invalid_argument& refusal) {
            try {
                c.Build();
                ADD_FAILURE() << "the chain accepted what the ramp refuses: " << refusal.what();
            } catch (const std::invalid_argument& chained) {
                EXPECT_EQ(std::string(chained.what()), std::string("ramp 1: ") + refusal.what());
            }
            continue;
        }
        const VelocitorChain chain = c.Build();
        ASSERT_EQ(chain.OutputFrameCount(), core.outputFrameCount);
        for (std::int32_t n = -2; n < core.outputFrameCount + 2; ++n) {
            const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(n);
            const ChainedFrame expected{frame, multiplier, section, section == "before" ? 0 : 1};
            ASSERT_EQ(FrameOf(chain, n), expected) << "output frame " << n;
        }
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

// Every frame of generated chains of up to 12 ramps, against the chain
// built from its definition; and at every join where the next ramp does not
// start on the first frame after the one before, the picture steps on by
// round(end multiplier), as after a single ramp.
TEST(ChainFrames, EveryFrameFollowsTheDefinitionAndJoinsWithoutSeam) {
    ChainGenerator generator(0xc4a1bULL);
    int checked = 0;
    int joins = 0;
    for (int i = 0; i < 200; ++i) {
        const ChainConfig c = generator.Next(i % 3 ? 24.0 : 60.0, 800, 12);
        SCOPED_TRACE(testing::Message() << c);
        const std::optional<VelocitorChain> accepted = AcceptedChain(c);
        if (!accepted) continue;
        const VelocitorChain& chain = *accepted;
        const std::vector<ChainedFrame> frames = FramesByDefinition(c);
        ASSERT_EQ(chain.OutputFrameCount(), static_cast<std::int32_t>(frames.size()));
        for (std::int32_t n = 0; n < chain.OutputFrameCount(); ++n)
            ASSERT_EQ(FrameOf(chain, n), frames[static_cast<std::size_t>(n)]) << "output frame " << n;
        const std::vector<ChainPiece>& pieces = chain.Pieces();
        for (std::size_t p = 1; p < pieces.size(); ++p) {
            // Only where there are frames between the ramps, and the piece
            // before ends in its ramp down, on its last_frame.
            const ChainedRamp& before = c.ramps[p - 1];
            const std::int32_t join = pieces[p].outputStart;
            if (pieces[p].core.frameTimeline.upStartOut == 0 || FrameOf(chain, join - 1).section != "ramp down")
                continue;
            EXPECT_EQ(FrameOf(chain, join - 1).sourceFrame, before.lastFrame);
            EXPECT_EQ(FrameOf(chain, join).sourceFrame,
                      before.lastFrame + static_cast<int>(std::round(before.endMultiplier)))
                << "join at output frame " << join;
            ++joins;
        }
        ++checked;
    }
    EXPECT_GT(checked, 120);
    EXPECT_GT(joins, 100);
}

// Smooth and linear ramps mixed in one chain: still each ramp the
// definition's, its own ease included.
TEST(ChainFrames, MixedEasesFollowTheDefinition) {
    ChainGenerator generator(0xea5e5ULL);
    int checked = 0;
    for (int i = 0; i < 200; ++i) {
        const ChainConfig c = WithEases(generator.Next(i % 3 ? 24.0 : 60.0, 800, 12), 0x5bu + static_cast<unsigned>(i));
        SCOPED_TRACE(testing::Message() << c);
        const std::optional<VelocitorChain> accepted = AcceptedChain(c);
        if (!accepted) continue;
        const VelocitorChain& chain = *accepted;
        const std::vector<ChainedFrame> frames = FramesByDefinition(c);
        ASSERT_EQ(chain.OutputFrameCount(), static_cast<std::int32_t>(frames.size()));
        for (std::int32_t n = 0; n < chain.OutputFrameCount(); ++n)
            ASSERT_EQ(FrameOf(chain, n), frames[static_cast<std::size_t>(n)]) << "output frame " << n;
        for (std::size_t p = 0; p < chain.Pieces().size(); ++p)
            EXPECT_EQ(chain.Pieces()[p].core.ease, c.ramps[p].ease) << "ramp " << p + 1;
        ++checked;
    }
    EXPECT_GT(checked, 120);
}

struct ChainRefusal {
    const char* name;
    ChainConfig chain;
    const char* message;
};

void PrintTo(const ChainRefusal& r, std::ostream* out) { *out << r.name; }

class ChainRefusals : public testing::TestWithParam<ChainRefusal> {};

TEST_P(ChainRefusals, NameTheRampInFramesOfTheClip) {
    try {
        GetParam().chain.Build();
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refusal) {
        EXPECT_STREQ(refusal.what(), GetParam().message);
    }
}

constexpr ChainedRamp kTypical{48, 191, 2.0, 1.0, 1.0, 1.0};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainRefusals,
    testing::Values(
        ChainRefusal{"NoRamp", {600, 24.0, 1.0, {}, 2000}, "The chain has no ramp: it needs at least one"},
        // first = last + 1 after an end speed of 2: the rest starts at 193.
        ChainRefusal{"StartsBeforeThePreviousEnded",
                     {600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 2.0}, {192, 400, 2.0, 1.0, 1.0, 1.0}}, 2000},
                     "ramp 2: first_frame 192 lies before frame 193, the first frame after ramp 1 (its last_frame 191 "
                     "+ round(end_multiplier 2) = 191 + 2): ramp 2 can start at frame 193 or later"},
        // A fractional end speed is rounded: 1.5 ends ramp 2 two frames on.
        ChainRefusal{"StartsBeforeTheRoundedEndSpeedEnded",
                     {600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 0.1f}, {300, 400, 2.0, 1.0, 1.0, 1.5f},
                                       {401, 500, 2.0, 0.0, 0.0, 1.0}}, 2000},
                     "ramp 3: first_frame 401 lies before frame 402, the first frame after ramp 2 (its last_frame 400 "
                     "+ round(end_multiplier 1.5) = 400 + 2): ramp 3 can start at frame 402 or later"},
        ChainRefusal{"OverlapsItself",
                     {600, 24.0, 1.0, {kTypical, {300, 320, 2.0, 1.0, 1.0, 1.0}}, 2000},
                     "ramp 2: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 "
                     "frames apart!"},
        ChainRefusal{"OwnArgument",
                     {600, 24.0, 1.0, {kTypical, {300, 500, -1.0, 1.0, 1.0, 1.0}}, 2000},
                     "ramp 2: full_multiplier must be a finite number greater than 0 (got -1)"},
        ChainRefusal{"FirstRampsStartSpeed",
                     {600, 24.0, 0.0, {kTypical, {300, 500, 2.0, 1.0, 1.0, 1.0}}, 2000},
                     "ramp 1: start_multiplier must be a finite number greater than 0 (got 0)"},
        // Accepted alone: its full-speed section snaps to -1 frames.
        ChainRefusal{"CutIntoItsOwnRampUp",
                     {400, 24.0, 1.0, {{40, 79, 2.5, 1.0, 0.0, 1.0}, {100, 200, 2.0, 1.0, 1.0, 1.0}}, 0},
                     "ramp 1: its ramp down would end on output frame 62, before its ramp up ends on output frame 63, "
                     "so the ramp after it would cut into it: move first_frame and last_frame further apart, or "
                     "shorten the ramps"},
        ChainRefusal{"EmptyPiece",
                     {400, 24.0, 1.0, {kTypical, {192, 193, 2.0, 0.0, 0.0, 1.0}, {300, 350, 2.0, 0.0, 0.0, 1.0}}, 0},
                     "ramp 2: its ramp down would end on output frame 131, before its first output frame 132, so "
                     "the ramp after it would cut into it: move first_frame and last_frame further apart, or shorten "
                     "the ramps"},
        ChainRefusal{"NothingLeft",
                     {600, 24.0, 1.0, {{48, 599, 2.0, 1.0, 1.0, 2.0}, {601, 700, 2.0, 1.0, 1.0, 1.0}}, 0},
                     "ramp 2: nothing of the clip's 600 frames is left for it: ramp 1 plays on to frame 601 (its "
                     "last_frame 599 + round(end_multiplier 2) = 599 + 2)"},
        ChainRefusal{"LastFrameTooFarBeforeItsPart",
                     {600, 24.0, 1.0, {kTypical, {300, -2147483643, 2.0, 1.0, 1.0, 1.0}}, 0},
                     "ramp 2: last_frame -2147483643 lies too far before frame 192, where the ramp's part of the "
                     "clip starts"},
        // Ramp 1 ends before the clip (the core takes any frame numbers, and
        // a last frame before the first): ramp 2's part starts at
        // -1 + round(0.1) = -1, and its first frame lies 2^31 frames on.
        ChainRefusal{"FirstFrameTooFarAfterAPartBeforeTheClip",
                     {600, 1.0, 1.0, {{0, -1, 32.75, 1.0, 1.0, 0.1f}, {2147483647, 2147483647, 2.0, 0.0, 0.0, 1.0}},
                      0},
                     "ramp 2: its part of the clip starts at frame -1, before the clip, and its first_frame "
                     "2147483647 or the clip's end (frame 599) lies more frames after that than a frame number "
                     "holds (2147483647)"},
        // Each ramp's output fits a frame number alone: 1.55e9 frames for the
        // first, which plays the rest at 2, 1.3e9 for the second. Together
        // they do not: the second plays 0.9e9 frames at 0.75.
        ChainRefusal{"OutputTooLong",
                     {2100000000, 24.0, 1.0,
                      {{1000000000, 1000000200, 4.0, 1.0, 1.0, 2.0}, {1200000000, 1200000200, 2.0, 1.0, 1.0, 0.75}},
                      0},
                     "The chain's output would have more frames than a frame number holds (2147483647): use fewer "
                     "ramps or higher multipliers"}),
    [](const testing::TestParamInfo<ChainRefusal>& info) { return info.param.name; });

TEST(ChainEmpty, AnswersWithoutRamps) {
    const VelocitorChain chain;
    EXPECT_EQ(chain.OutputFrameCount(), 0);
    EXPECT_TRUE(chain.Pieces().empty());
    EXPECT_EQ(FrameOf(chain, 10), (ChainedFrame{0, 0.0, "before", 0}));
}

}  // namespace
