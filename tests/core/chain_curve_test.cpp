// The picture's curve of a chain: one ramp's curve for one ramp, and across
// the joins the same rules as inside one ramp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "chain_draws.h"
#include "velocitor/chain.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace {

bool SamePieces(const std::vector<PictureCurvePiece>& a, const std::vector<PictureCurvePiece>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].firstFrame != b[i].firstFrame || a[i].endFrame != b[i].endFrame || a[i].line != b[i].line ||
            a[i].section != b[i].section || a[i].fromPosition != b[i].fromPosition ||
            a[i].toPosition != b[i].toPosition || a[i].ramp != b[i].ramp)
            return false;
    }
    return true;
}

TEST(ChainCurve, OneRampIsExactlyTheRampsCurve) {
    ChainGenerator generator(0xc0e7ULL);
    int checked = 0;
    for (int i = 0; i < 150; ++i) {
        const ChainConfig c = generator.Next(24.0, 2000, 1);
        SCOPED_TRACE(testing::Message() << c);
        const std::optional<VelocitorChain> accepted = AcceptedChain(c);
        if (!accepted) continue;
        const VelocitorChain& chain = *accepted;
        const PictureCurve chained(chain);
        const PictureCurve single(chain.Pieces().front().core);
        ASSERT_TRUE(SamePieces(chained.Pieces(), single.Pieces()));
        for (std::int64_t quarter = -4; quarter <= 4 * (std::int64_t{chain.OutputFrameCount()} + 1); ++quarter) {
            const double t = static_cast<double>(quarter) / 4.0;
            ASSERT_EQ(chained.PositionAt(t), single.PositionAt(t)) << "t = " << t;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// Over sixteenths of a frame of the output C never falls and rises by at
// most the steepest slope of the chain's sound, across joins too; at whole frames it stays
// within half a frame of what the picture shows; and the synced sound is
// spf * C at every quarter frame, give or take the one sample of its own
// polynomial form.
TEST(ChainCurve, RisesSmoothlyAcrossTheJoinsAndIsWhatTheSoundFollows) {
    ChainGenerator generator(0x7a11ULL);
    int checked = 0;
    for (int i = 0; i < 60; ++i) {
        const ChainConfig c = generator.Next(24.0, 2000, 8);
        SCOPED_TRACE(testing::Message() << c);
        const std::optional<VelocitorChain> accepted = AcceptedChain(c);
        if (!accepted) continue;
        const VelocitorChain& chain = *accepted;
        const PictureCurve curve(chain);
        const SyncedAudioTimeline synced(chain, 48000, 24, 1);
        const double G = synced.SteepestSlope();
        const double end = chain.OutputFrameCount() + 2.0;
        constexpr double kStep = 1.0 / 16.0;
        // G counts the output's frames, from 0 on.
        double previous = curve.PositionAt(0.0);
        for (double t = kStep; t <= end; t += kStep) {
            const double here = curve.PositionAt(t);
            ASSERT_GE(here, previous) << "falls before t = " << t;
            ASSERT_LE(here - previous, G * kStep * (1.0 + 1e-9) + 1e-9) << "jumps before t = " << t;
            previous = here;
        }
        int furthest = std::numeric_limits<int>::min();
        for (std::int32_t n = 0; n < chain.OutputFrameCount(); ++n) {
            const int shown = std::get<0>(chain.GetAdjustedFrameProperties(n));
            furthest = std::max(furthest, shown);
            const double position = curve.PositionAt(static_cast<double>(n));
            ASSERT_GE(position, shown - 0.5) << "output frame " << n;
            ASSERT_LE(position, furthest + 0.5) << "output frame " << n;
        }
        for (std::int64_t quarter = 0; quarter <= 4 * std::int64_t{chain.OutputFrameCount()}; ++quarter) {
            const double t = static_cast<double>(quarter) / 4.0;
            const auto s = static_cast<std::int64_t>(t * 2000.0);
            ASSERT_NEAR(static_cast<double>(synced.GetAdjustedSampleNumber(s)),
                        std::round(2000.0 * curve.PositionAt(t)), 1.0)
                << "t = " << t;
        }
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// The header's evaluation order on a later ramp's section: its source start
// plus the ramp's own expression at t - its output start.
TEST(ChainCurve, FollowsTheDocumentedOrderOnALaterRamp) {
    const ChainConfig c{600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {300, 500, 0.5, 1.0, 1.5, 0.75}}, 2000};
    const VelocitorChain chain = c.Build();
    const PictureCurve curve(chain);
    const ChainPiece& second = chain.Pieces()[1];
    const RampTimeline<std::int32_t>& t = second.core.frameTimeline;
    const double S = second.core.startMultiplier;
    const double A = second.core.upAverageMultiplier;
    const double F = second.core.fullMultiplier;
    const double a = second.inputStart;
    const double o = second.outputStart;
    ASSERT_NE(A, S);
    const auto up = [&](double x) {
        const double u = (x - o) - t.upStartOut;
        const double m = (u * (A - S)) / static_cast<double>(t.upEndOut - t.upStartOut) + S;
        return a + (t.upStartIn + u * m);
    };
    for (const double x : {o + 20.25, o + t.upStartOut + 0.5, o + t.upStartOut + 7.125}) {
        const double expected = x - o < t.upStartOut ? a + ((x - o) * S) : up(x);
        EXPECT_EQ(curve.PositionAt(x), expected) << "t = " << x;
    }
    const double full = o + t.fullStartOut + 3.6;
    EXPECT_EQ(curve.PositionAt(full), a + (t.fullStartIn + ((full - o) - t.fullStartOut) * F));
}

TEST(ChainCurve, AChainWithoutRampsHasNoCurve) {
    EXPECT_THROW(PictureCurve{VelocitorChain{}}, std::invalid_argument);
}

}  // namespace
