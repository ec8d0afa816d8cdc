// Which source frames an output frame blends: a two-frame mix in slow
// motion, a box as wide as the speed, the clip's edges open-ended, and the
// weights always adding up to 16384.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_blend.h"
#include "velocitor/core.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/picture_curve.h"

namespace {

using velocitor::BlendWeights;
using velocitor::BlendWeightsOf;
using velocitor::reference::Weight;

std::vector<Weight> AsList(const BlendWeights& weights) {
    std::vector<Weight> list;
    for (const velocitor::BlendWeight& w : weights) list.push_back({w.frame, w.weight});
    return list;
}

// A clip of `frames` frames played at `speed` up to its middle: C(n) =
// n * speed over the output frames the tests look at.
PictureCurve ConstantSpeed(double speed, std::int32_t frames = 1000) {
    return PictureCurve(VelocitorCore(frames, frames / 2, frames - 1, 24.0, 1.0, 1.0, speed, 2.0, 1.0, 0));
}

struct KnownCase {
    const char* what;
    double speed;
    std::int64_t n;
    std::vector<Weight> weights;
};

void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.what; }

class BlendWeightsKnown : public testing::TestWithParam<KnownCase> {};

TEST_P(BlendWeightsKnown, AreTheWindowsShareOfEachFrame) {
    const KnownCase& c = GetParam();
    const BlendWeights weights = BlendWeightsOf(ConstantSpeed(c.speed), c.n, 1000);
    EXPECT_EQ(AsList(weights), c.weights);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlendWeightsKnown,
    testing::Values(
        // Speed 1 at whole positions: the frame itself.
        KnownCase{"SpeedOne", 1.0, 37, {{37, 16384}}},
        // Half speed: x = 10.5 mixes 10 and 11 half and half...
        KnownCase{"HalfSpeedBetweenFrames", 0.5, 21, {{10, 8192}, {11, 8192}}},
        // ...and x = 10 is frame 10 alone.
        KnownCase{"HalfSpeedOnAFrame", 0.5, 20, {{10, 16384}}},
        // A quarter speed: x = 10.25, the linear mix (3/4, 1/4).
        KnownCase{"QuarterSpeed", 0.25, 41, {{10, 12288}, {11, 4096}}},
        // Double speed: a box two frames wide, the outer frames at half weight.
        KnownCase{"DoubleSpeed", 2.0, 30, {{59, 4096}, {60, 8192}, {61, 4096}}},
        // Three times: 58.5 .. 61.5, a third each, 5461.33 rounded down; the
        // missing 1 goes to the lowest of the equal weights.
        KnownCase{"TripleSpeed", 3.0, 20, {{59, 5462}, {60, 5461}, {61, 5461}}},
        // The first frame's interval reaches back forever: at double speed
        // output frame 0 is [-1, 1]: frame 0 takes 1.5 of the 2.
        KnownCase{"FirstFrameOpenEnded", 2.0, 0, {{0, 12288}, {1, 4096}}}),
    [](const testing::TestParamInfo<KnownCase>& info) { return info.param.what; });

TEST(BlendWeightsEdges, PastTheLastFrameEverythingIsTheLastFrame) {
    // 100 frames at double speed after a ramp that ends on frame 80: the
    // output soon runs past frame 99.
    const PictureCurve curve(VelocitorCore(100, 5, 80, 24.0, 0.25, 0.25, 2.0, 3.0, 2.0, 0));
    const VelocitorCore& core = curve.Core();
    const std::int64_t last = core.outputFrameCount - 1;
    const double x = curve.PositionAt(static_cast<double>(last));
    ASSERT_GE(x, 98.0);
    ASSERT_LT(x, 100.0);
    const BlendWeights atEnd = BlendWeightsOf(curve, last, 100);
    EXPECT_EQ(AsList(atEnd), velocitor::reference::BlendWeights(curve, last, 100));
    EXPECT_EQ(atEnd.frames[atEnd.count - 1].frame, 99);
    for (const std::int64_t n : {last + 1, last + 5, std::int64_t{1} << 40}) {
        EXPECT_EQ(AsList(BlendWeightsOf(curve, n, 100)), (std::vector<Weight>{{99, 16384}})) << "output frame " << n;
    }
    for (const std::int64_t n : {std::int64_t{-1}, std::int64_t{-30}}) {
        EXPECT_EQ(AsList(BlendWeightsOf(curve, n, 100)), (std::vector<Weight>{{0, 16384}})) << "output frame " << n;
    }
}

TEST(BlendWeightsEdges, AOneFrameClipIsThatFrameEverywhere) {
    const PictureCurve curve = ConstantSpeed(2.0, 200);
    for (const std::int64_t n : {0, 3, 500}) {
        EXPECT_EQ(AsList(BlendWeightsOf(curve, n, 1)), (std::vector<Weight>{{0, 16384}}));
    }
}

// Above 32x the window stays 32 frames wide, and at most 33 frames carry
// weight.
TEST(BlendWeightsWidth, StopsAtThirtyTwoFrames) {
    const PictureCurve curve = ConstantSpeed(40.0, 100000);
    for (std::int64_t n = 10; n < 40; ++n) {
        const BlendWeights weights = BlendWeightsOf(curve, n, 100000);
        ASSERT_LE(weights.count, velocitor::kMaxBlendFrames);
        const double x = 40.0 * static_cast<double>(n);
        EXPECT_GE(weights.frames[0].frame, static_cast<std::int32_t>(x - 16.5));
        EXPECT_LE(weights.frames[weights.count - 1].frame, static_cast<std::int32_t>(x + 16.5));
        EXPECT_EQ(AsList(weights), velocitor::reference::BlendWeights(curve, n, 100000));
    }
}

// Ramps of every kind, every output frame and a few past both ends: the
// same weights as the reference, adding up to 16384, in ascending frames,
// the largest one marked, none zero.
TEST(BlendWeightsRamps, MatchTheReferenceEverywhere) {
    std::mt19937_64 engine(20261225);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (static_cast<double>(engine() >> 11) * 0x1.0p-53);
    };
    int checked = 0;
    for (int i = 0; i < 80; ++i) {
        const auto frames = static_cast<std::int32_t>(uniform(60, 400));
        const auto first = static_cast<std::int32_t>(uniform(0, frames / 3));
        const auto last = static_cast<std::int32_t>(uniform(frames / 2, frames - 1));
        const auto speed = [&] { return static_cast<double>(static_cast<float>(std::exp(uniform(-2.5, 3.5)))); };
        VelocitorCore core;
        try {
            core = VelocitorCore(frames, first, last, 24.0, static_cast<float>(uniform(0, 0.6)),
                                 static_cast<float>(uniform(0, 0.6)), speed(), speed(), speed(), 0);
        } catch (const std::invalid_argument&) {
            continue;
        }
        if (core.outputFrameCount < 1) continue;
        const PictureCurve curve(core);
        for (std::int64_t n = -3; n < core.outputFrameCount + 3; ++n) {
            const BlendWeights weights = BlendWeightsOf(curve, n, frames);
            const std::vector<Weight> expected = velocitor::reference::BlendWeights(curve, n, frames);
            ASSERT_EQ(AsList(weights), expected) << "output frame " << n << " of ramp " << i;
            std::int32_t total = 0;
            for (const velocitor::BlendWeight& w : weights) total += w.weight;
            ASSERT_EQ(total, velocitor::kBlendWeightTotal);
            ASSERT_EQ(weights.frames[weights.largest].frame, velocitor::reference::LargestWeightFrame(expected));
        }
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

}  // namespace
