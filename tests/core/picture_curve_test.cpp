// The picture's curve C(t): the source position at any output time, the
// curve the synced audio follows, evaluated in its documented order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "smooth_reference.h"
#include "velocitor/core.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace {

struct NamedRamp {
    const char* name;
    RampConfig ramp;
};

void PrintTo(const NamedRamp& c, std::ostream* out) { *out << c.name << " " << c.ramp; }

// At 24 fps with 48 kHz audio a frame holds exactly 2000 samples, so the
// synced audio's sample s stands at output time s / 2000 with no rounding
// of the rate in between.
constexpr double kSamplesPerFrame = 2000.0;

const NamedRamp kRamps[] = {
    {"Typical", TypicalRequest()},
    {"Defaults", DefaultsOn300Frames()},
    // The picture repeats last_frame after the ramp: a bridge.
    {"EndSpeedStandsStill", {600, 100, 400, 24.0, 1.0, 1.0, 1.0, 2.0, 0.4, 2000}},
    // The picture steps back into full speed: a bridge with a bend.
    {"FullSpeedStepsBack", {600, 100, 400, 24.0, 1.0, 1.0, 1.0, 0.25, 1.0, 2000}},
    // The ramp down's formula falls to a vertex, then rises.
    {"RampDownFallsFirst",
     {112, 46, 97, 25.0, 0.892026186f, 0.122630842f, 2.02790737f, 0.113742687f, 0.118331343f, 1920}},
    {"OneFrameRamps", {240, 48, 191, 24.0, 0.05, 0.05, 1.0, 2.0, 1.0, 2000}},
    {"SlowMiddle", {600, 100, 400, 24.0, 2.0, 2.0, 1.0, 0.3, 1.0, 2000}},
    {"FastMiddle", {3000, 100, 2900, 50.0, 0.5, 0.5, 0.1, 32.0, 0.1, 960}},
};

class PictureCurveOf : public testing::TestWithParam<NamedRamp> {};

int ShownFrame(const VelocitorCore& core, std::int64_t n) {
    return std::get<0>(core.GetAdjustedFrameProperties(static_cast<std::int32_t>(n)));
}

// The synced audio and the picture's curve come from one construction: at
// every quarter frame the sound's source sample is spf * C(t), give or take
// the one sample its own polynomial form may round differently.
TEST_P(PictureCurveOf, IsTheCurveTheSyncedAudioFollows) {
    const VelocitorCore core = GetParam().ramp.Build();
    const PictureCurve curve(core);
    const SyncedAudioTimeline synced(core, 48000, 24, 1);
    for (std::int64_t quarter = -8; quarter <= 4 * (std::int64_t{core.outputFrameCount} + 2); ++quarter) {
        const double t = static_cast<double>(quarter) / 4.0;
        const auto s = static_cast<std::int64_t>(t * kSamplesPerFrame);
        const double expected = std::round(kSamplesPerFrame * curve.PositionAt(t));
        EXPECT_NEAR(static_cast<double>(synced.GetAdjustedSampleNumber(s)), expected, 1.0) << "t = " << t;
        if (HasFailure()) return;
    }
}

// Never falls, never jumps: over sixteenths of a frame it rises by at most
// the steepest slope, and it never leads the frames shown so far by more
// than half a frame nor lags the frame shown by more than half a frame.
TEST_P(PictureCurveOf, RisesSmoothlyAndStaysWithThePicture) {
    const VelocitorCore core = GetParam().ramp.Build();
    const PictureCurve curve(core);
    const double G = SyncedAudioTimeline(core, 48000, 24, 1).SteepestSlope();
    constexpr double kStep = 1.0 / 16.0;
    double previous = curve.PositionAt(-4.0);
    for (double t = -4.0 + kStep; t <= core.outputFrameCount + 4.0; t += kStep) {
        const double here = curve.PositionAt(t);
        ASSERT_GE(here, previous) << "falls before t = " << t;
        ASSERT_LE(here - previous, G * kStep * (1.0 + 1e-9) + 1e-9) << "jumps before t = " << t;
        previous = here;
    }
    int furthest = std::numeric_limits<int>::min();
    for (std::int64_t n = 0; n < core.outputFrameCount; ++n) {
        const int shown = ShownFrame(core, n);
        furthest = std::max(furthest, shown);
        const double c = curve.PositionAt(static_cast<double>(n));
        EXPECT_GE(c, shown - 0.5) << "output frame " << n;
        EXPECT_LE(c, furthest + 0.5) << "output frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Ramps, PictureCurveOf, testing::ValuesIn(kRamps),
                         [](const testing::TestParamInfo<NamedRamp>& info) { return info.param.name; });

std::vector<NamedRamp> SmoothRamps() {
    std::vector<NamedRamp> ramps(std::begin(kRamps), std::end(kRamps));
    for (NamedRamp& r : ramps) r.ramp = r.ramp.With(RampEase::Smooth);
    return ramps;
}

INSTANTIATE_TEST_SUITE_P(SmoothRamps, PictureCurveOf, testing::ValuesIn(SmoothRamps()),
                         [](const testing::TestParamInfo<NamedRamp>& info) { return info.param.name; });

// On a smooth ramp C follows the smooth formula between frames, and at
// whole frames it is the frame lookup's position, which the picture rounds.
TEST(PictureCurveSmooth, FollowsTheSmoothFormula) {
    for (const NamedRamp& named : SmoothRamps()) {
        SCOPED_TRACE(named.name);
        const VelocitorCore core = named.ramp.Build();
        const PictureCurve curve(core);
        int checked = 0;
        for (const PictureCurvePiece& piece : curve.Pieces()) {
            const bool up = piece.section == PictureSection::RampUp;
            if (piece.line || !(up || piece.section == PictureSection::RampDown)) continue;
            const smoothref::Where eased = up ? smoothref::Frame(core, piece.firstFrame).where
                                              : smoothref::Frame(core, piece.endFrame - 1).where;
            if (eased != smoothref::Where::SmoothUp && eased != smoothref::Where::SmoothDown) continue;
            for (double t = static_cast<double>(piece.firstFrame); t < static_cast<double>(piece.endFrame);
                 t += 0.125) {
                const long double expected = smoothref::PositionBetweenFrames(core, t);
                ASSERT_NEAR(curve.PositionAt(t), static_cast<double>(expected), 1e-9 * (1.0 + std::fabs(expected)))
                    << "t = " << t;
                if (t == std::floor(t)) {
                    ASSERT_EQ(std::round(curve.PositionAt(t)), ShownFrame(core, static_cast<std::int64_t>(t)))
                        << "t = " << t;
                }
                ++checked;
            }
        }
        if (std::string(named.name) == "Typical") {
            EXPECT_GT(checked, 300);
        }
    }
}

// The header's evaluation order, written out here from its text, gives the
// same bits between frames of each section.
TEST(PictureCurveEvaluation, FollowsTheDocumentedOrderBitForBit) {
    // S 1.5 against F 2.75: a curved ramp up; E 0.75: a curved ramp down.
    const VelocitorCore core(400, 60, 300, 24.0, 1.0, 1.5, 1.5, 2.75, 0.75, 2000);
    const PictureCurve curve(core);
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const double S = core.startMultiplier;
    const double F = core.fullMultiplier;
    const double E = core.endMultiplier;
    const double A = core.upAverageMultiplier;
    const double D = core.downFrameAverageMultiplier;
    ASSERT_NE(A, S);
    ASSERT_NE(D, E);
    struct Probe {
        double t;
        double expected;
    };
    const auto up = [&](double x) {
        const double u = x - t.upStartOut;
        const double m = (u * (A - S)) / static_cast<double>(t.upEndOut - t.upStartOut) + S;
        return t.upStartIn + u * m;
    };
    const auto down = [&](double x) {
        const double u = x - t.downStartOut;
        const double m = (u * (D - E)) / static_cast<double>(t.downEndOut - t.downStartOut) + E;
        return t.downEndIn - (static_cast<double>(t.downEndOut) - x) * (D + E - m);
    };
    const std::vector<Probe> probes = {
        {-7.3, -7.3 * S},
        {t.upStartOut - 1.75, (t.upStartOut - 1.75) * S},
        {t.upStartOut + 0.5, up(t.upStartOut + 0.5)},
        {t.upStartOut + 11.125, up(t.upStartOut + 11.125)},
        {t.fullStartOut + 3.6, t.fullStartIn + (t.fullStartOut + 3.6 - t.fullStartOut) * F},
        {t.downStartOut + 0.3, down(t.downStartOut + 0.3)},
        {t.downEndOut - 2.7, down(t.downEndOut - 2.7)},
        {t.downEndOut + 1.25, t.afterStartIn + (t.downEndOut + 1.25 - (t.downEndOut + 1.0)) * E},
        {1.0e9 + 0.5, t.afterStartIn + (1.0e9 + 0.5 - (t.downEndOut + 1.0)) * E},
    };
    for (const Probe& p : probes) EXPECT_EQ(curve.PositionAt(p.t), p.expected) << "t = " << p.t;

    // Between the last frame of one section and the first of the next: the
    // straight line a + ((b - a) / (g - f)) * (t - f).
    const double f = t.fullEndOut;
    const double a = curve.PositionAt(f);
    const double b = curve.PositionAt(f + 1.0);
    EXPECT_EQ(curve.PositionAt(f + 0.375), a + ((b - a) / 1.0) * 0.375);
    // At a whole frame the curve is the frame lookup's position: the frame
    // shown is its rounding.
    for (const std::int32_t n : {0, t.upStartOut + 5, t.fullStartOut + 9, t.downStartOut + 4, t.downEndOut + 3}) {
        EXPECT_EQ(std::round(curve.PositionAt(n)), ShownFrame(core, n)) << "output frame " << n;
    }
}

// Inside a bridge the whole frames lie on the bridge's line, not on the
// frames the picture repeats, so C never stands still.
TEST(PictureCurveBridges, CarryWholeFramesOnTheLine) {
    const VelocitorCore core = RampConfig{600, 100, 400, 24.0, 1.0, 1.0, 1.0, 2.0, 0.4, 2000}.Build();
    const PictureCurve curve(core);
    const std::int64_t afterStart = std::int64_t{core.frameTimeline.downEndOut} + 1;
    // The picture shows last_frame again after the ramp...
    ASSERT_EQ(ShownFrame(core, afterStart), ShownFrame(core, afterStart - 1));
    const auto bridge = std::find_if(curve.Pieces().begin(), curve.Pieces().end(), [&](const PictureCurvePiece& p) {
        return p.line && p.firstFrame < afterStart && afterStart < p.endFrame;
    });
    ASSERT_NE(bridge, curve.Pieces().end());
    // ...while the curve runs on through it, one straight line.
    const double slope = (bridge->toPosition - bridge->fromPosition) /
                         static_cast<double>(bridge->endFrame - bridge->firstFrame);
    EXPECT_GT(slope, 0.0);
    for (std::int64_t n = bridge->firstFrame; n < bridge->endFrame; ++n) {
        const double expected = bridge->fromPosition + slope * static_cast<double>(n - bridge->firstFrame);
        EXPECT_EQ(curve.PositionAt(static_cast<double>(n)), expected) << "output frame " << n;
        EXPECT_GT(curve.PositionAt(static_cast<double>(n) + 1.0), curve.PositionAt(static_cast<double>(n)));
    }
}

TEST(PictureCurvePieces, TileEveryFrame) {
    const PictureCurve curve(RampConfig{600, 100, 400, 24.0, 1.0, 1.0, 1.0, 0.25, 1.0, 2000}.Build());
    const std::vector<PictureCurvePiece>& pieces = curve.Pieces();
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().firstFrame, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(pieces.back().endFrame, std::numeric_limits<std::int64_t>::max());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].firstFrame, pieces[i - 1].endFrame) << "piece " << i;
    }
}

// Defined for every time: far before the ramp, far after it, at the
// infinities; a NaN time has no position.
TEST(PictureCurveRange, AnswersEveryTime) {
    const VelocitorCore core = TypicalRequest().Build();
    const PictureCurve curve(core);
    EXPECT_EQ(curve.PositionAt(-1.0e18), -1.0e18 * core.startMultiplier);
    EXPECT_EQ(curve.PositionAt(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(curve.PositionAt(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_GT(curve.PositionAt(1.0e18), 9.0e17);
    EXPECT_TRUE(std::isnan(curve.PositionAt(std::numeric_limits<double>::quiet_NaN())));
    // The typical request's full-speed frames 72 to 107 play from 85 at 2x.
    EXPECT_EQ(curve.PositionAt(100.5), 142.0);
}

TEST(PictureCurveConstruction, RefusesARampNotComputedAndKeepsAnEmptyOneAtZero) {
    EXPECT_THROW(PictureCurve{VelocitorCore()}, std::invalid_argument);
    const PictureCurve empty;
    EXPECT_TRUE(empty.Pieces().empty());
    EXPECT_EQ(empty.PositionAt(12.5), 0.0);
    const VelocitorCore core = TypicalRequest().Build();
    PictureCurve copy;
    copy = PictureCurve(core);
    EXPECT_EQ(copy.PositionAt(100.5), 142.0);
    EXPECT_EQ(copy.Core().outputFrameCount, core.outputFrameCount);
}

}  // namespace
