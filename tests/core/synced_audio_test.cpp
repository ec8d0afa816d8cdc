// The synced sample timeline: sound that stays with the picture at the exact
// samples per frame, never plays backward, never jumps, and lasts exactly as
// long as the retimed video.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "ramp_draws.h"
#include "synced_bounds.h"
#include "smooth_reference.h"
#include "velocitor/core.h"
#include "velocitor/synced_audio.h"

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// The common rates: 23.976, 24, 25, 29.97, 30, 50, 59.94 and 60 fps, and
// 44.1, 48 and 96 kHz.
constexpr FrameRate kFrameRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                     {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
constexpr std::int32_t kAudioRates[] = {44100, 48000, 96000};

// A ramp on a clip of given rates, built the way the plugin builds it: the
// core gets the integer frame rate and the host's whole samples per frame.
struct SyncedCase {
    RampConfig ramp;
    FrameRate fps;
    std::int32_t rate;

    static SyncedCase Make(FrameRate fps, std::int32_t rate, std::int32_t frames, std::int32_t first,
                           std::int32_t last, double up, double down, double S, double F, double E) {
        const std::int64_t hostSamplesPerFrame = std::int64_t{rate} * fps.denominator / fps.numerator;
        const double integerFps = static_cast<double>(fps.numerator / fps.denominator);
        return {{frames, first, last, integerFps, up, down, S, F, E, hostSamplesPerFrame}, fps, rate};
    }

    SyncedCase With(RampEase ease) const { return {ramp.With(ease), fps, rate}; }

    double ExactSamplesPerFrame() const {
        return static_cast<double>(rate) * fps.denominator / static_cast<double>(fps.numerator);
    }
    std::int64_t FrameStart(std::int64_t m) const {
        return m * rate * static_cast<std::int64_t>(fps.denominator) / fps.numerator;
    }
};

std::ostream& operator<<(std::ostream& out, const SyncedCase& c) {
    return out << c.ramp << " at " << c.fps.numerator << "/" << c.fps.denominator << " fps, " << c.rate << " Hz";
}

SyncedAudioTimeline BuildSynced(const VelocitorCore& core, const SyncedCase& c) {
    return SyncedAudioTimeline(core, c.rate, c.fps.numerator, c.fps.denominator);
}

int SourceFrame(const VelocitorCore& core, std::int64_t m) {
    return std::get<0>(core.GetAdjustedFrameProperties(static_cast<std::int32_t>(m)));
}

// Checks the guarantees of the synced timeline (synced_bounds.h) on one
// ramp, at every sample around each of its section boundaries.
void CheckSyncedTimeline(const VelocitorCore& core, const SyncedCase& c) {
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    const PictureTrack picture{core.outputFrameCount,
                               [&](std::int64_t m) { return SourceFrame(core, m); },
                               {t.upStartOut, t.fullStartOut, t.downStartOut, std::int64_t{t.downEndOut} + 1}};
    CheckSoundStaysWithPicture(BuildSynced(core, c), picture, c.fps, c.rate);
}

// Ramps on clips from seconds to three hours, multipliers from 0.1 to 32,
// ramps of no frame, one frame and up to minutes, placed anywhere in the
// clip. Draws only from the raw engine output, so every standard library
// generates the same ramps.
class SyncedRampGenerator {
public:
    explicit SyncedRampGenerator(std::uint64_t seed) : draws_(seed) {}

    SyncedCase Next(FrameRate fps, std::int32_t rate) {
        const double frameRate = static_cast<double>(fps.numerator) / fps.denominator;
        const double seconds = std::exp(Uniform(std::log(5.0), std::log(3.0 * 3600.0)));
        const auto frames = static_cast<std::int32_t>(seconds * frameRate);
        const auto integerFps = static_cast<double>(fps.numerator / fps.denominator);
        const double up = RampSeconds(seconds, integerFps);
        const double down = RampSeconds(seconds, integerFps);
        const double S = Multiplier();
        const double F = Multiplier();
        const double E = Multiplier();
        const std::int64_t needed = FramesApartForBothRamps(integerFps, up, down, S, F, E);
        const RampPlacement placement = PlaceFirstFrame(draws_, frames, needed);
        const auto first = static_cast<std::int32_t>(placement.first);
        const auto last = static_cast<std::int32_t>(std::min<std::int64_t>(
            frames - 1,
            first + needed + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(placement.slack) + 1))));
        return SyncedCase::Make(fps, rate, frames, first, last, up, down, S, F, E);
    }

private:
    std::uint64_t Below(std::uint64_t n) { return draws_.Below(n); }
    double Uniform(double low, double high) { return draws_.Uniform(low, high); }
    // Multipliers from 0.1 to 32, evenly over the orders of magnitude, and
    // sometimes the slow ones that make the picture stand still at a
    // section boundary.
    double Multiplier() {
        if (Below(6) == 0) return Narrowed(Uniform(0.1, 0.5));
        return Narrowed(std::exp(Uniform(std::log(0.1), std::log(32.0))));
    }
    // No frame, one frame, a few seconds, or up to minutes.
    double RampSeconds(double clipSeconds, double integerFps) {
        switch (Below(6)) {
            case 0: return 0.0;
            case 1: return Narrowed(1.0 / integerFps);
            case 2: return Narrowed(Uniform(0.0, std::min(180.0, 0.3 * clipSeconds)));
            default: return Narrowed(Uniform(0.0, std::min(8.0, 0.3 * clipSeconds)));
        }
    }

    PortableDraws draws_;
};

TEST(SyncedAudioProperties, StaysWithThePictureAtEveryCommonRate) {
    SyncedRampGenerator generator(0x5ca1ab1eULL);
    int checked = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 6; ++i) {
                const SyncedCase c = generator.Next(fps, rate);
                SCOPED_TRACE(testing::Message() << c);
                VelocitorCore core;
                try {
                    core = c.ramp.Build();
                } catch (const std::invalid_argument&) {
                    continue;  // overlapping ramps: nothing to hear
                }
                if (core.outputFrameCount < 1) continue;
                CheckSyncedTimeline(core, c);
                ++checked;
                if (HasFailure()) return;
            }
        }
    }
    // Guards the generator: most ramps must be accepted by the core.
    EXPECT_GT(checked, 100);
}

TEST(SyncedAudioProperties, SmoothRampsStayWithThePictureAtEveryCommonRate) {
    SyncedRampGenerator generator(0x5300f4ULL);
    int checked = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 6; ++i) {
                const SyncedCase c = generator.Next(fps, rate).With(RampEase::Smooth);
                SCOPED_TRACE(testing::Message() << c);
                VelocitorCore core;
                try {
                    core = c.ramp.Build();
                } catch (const std::invalid_argument&) {
                    continue;
                }
                if (core.outputFrameCount < 1) continue;
                CheckSyncedTimeline(core, c);
                ++checked;
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// Ramps chosen for what they do at section boundaries.
struct NamedCase {
    const char* name;
    SyncedCase synced;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name << " " << c.synced; }

class SyncedAudioBoundary : public testing::TestWithParam<NamedCase> {};

TEST_P(SyncedAudioBoundary, KeepsTheGuarantees) {
    const SyncedCase& c = GetParam().synced;
    CheckSyncedTimeline(c.ramp.Build(), c);
}

const FrameRate kNtsc{30000, 1001};

std::vector<NamedCase> BoundaryExamples() {
    return {
        NamedCase{"Typical", SyncedCase::Make({24, 1}, 48000, 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0)},
        // The picture repeats last_frame: afterStartIn = b + round(0.4) = b.
        NamedCase{"EndSpeedStandsStill", SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 1.0, 1.0, 1.0, 2.0, 0.4)},
        // The picture steps back into full speed: fullStartIn = upEndIn + round(0.25).
        NamedCase{"FullSpeedStepsBack", SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0)},
        NamedCase{"OneFrameRamps", SyncedCase::Make({24, 1}, 44100, 240, 48, 191, 0.05, 0.05, 1.0, 2.0, 1.0)},
        NamedCase{"NoRamps", SyncedCase::Make({60000, 1001}, 48000, 900, 100, 700, 0.0, 0.0, 0.5, 3.0, 1.5)},
        // The ramp down starts above last_frame (its average speed is -0.5):
        // its formula falls to a vertex, then rises toward the end speed.
        NamedCase{"RampDownFallsFirst", SyncedCase::Make({25, 1}, 48000, 112, 46, 97, 0.892026186f, 0.122630842f,
                                                         2.02790737f, 0.113742687f, 0.118331343f)},
        NamedCase{"FastEnds", SyncedCase::Make({50, 1}, 96000, 3000, 100, 2900, 0.5, 0.5, 32.0, 0.1, 32.0)},
        NamedCase{"FastMiddle", SyncedCase::Make({50, 1}, 96000, 3000, 100, 2900, 0.5, 0.5, 0.1, 32.0, 0.1)},
        NamedCase{"RampFromFirstFrame", SyncedCase::Make(kNtsc, 44100, 300, 0, 299, 2.5862069f, 2.5862069f, 1.0,
                                                         2.0, 1.0)},
        // A three-frame ramp down that smooth would take below zero speed:
        // linear there, smooth elsewhere.
        NamedCase{"SteepShortRampDown", SyncedCase::Make({24, 1}, 48000, 400, 48, 210, 1.0, 3.0 / 24.0, 1.0, 10.0, 0.1)}};
}

std::vector<NamedCase> SmoothBoundaryExamples() {
    std::vector<NamedCase> cases = BoundaryExamples();
    for (NamedCase& c : cases) c.synced = c.synced.With(RampEase::Smooth);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Examples, SyncedAudioBoundary, testing::ValuesIn(BoundaryExamples()),
                         [](const testing::TestParamInfo<NamedCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(SmoothExamples, SyncedAudioBoundary, testing::ValuesIn(SmoothBoundaryExamples()),
                         [](const testing::TestParamInfo<NamedCase>& info) { return info.param.name; });

// Where the picture stands still, the sound keeps moving forward: over every
// frame around the boundary its source advances.
TEST(SyncedAudioBridges, SoundNeverStopsWhereThePictureStandsStill) {
    for (const SyncedCase& c : {SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 1.0, 1.0, 1.0, 2.0, 0.4),
                                SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0)}) {
        SCOPED_TRACE(testing::Message() << c);
        const VelocitorCore core = c.ramp.Build();
        const SyncedAudioTimeline synced = BuildSynced(core, c);
        const RampTimeline<std::int32_t>& t = core.frameTimeline;
        const std::int64_t boundary = c.ramp.endMultiplier < 0.5 ? t.downEndOut + 1 : t.fullStartOut;
        // The picture does stand still or step back there.
        EXPECT_LE(SourceFrame(core, boundary), SourceFrame(core, boundary - 1));
        for (std::int64_t m = boundary - 3; m < boundary + 4; ++m) {
            EXPECT_GT(synced.GetAdjustedSampleNumber(c.FrameStart(m + 1)),
                      synced.GetAdjustedSampleNumber(c.FrameStart(m)))
                << "output frame " << m;
        }
    }
}

// A one-frame ramp plays its anchor at its frame, whatever its average speed.
TEST(SyncedAudioOneFrameRamps, PlayTheirAnchorAtTheirFrame) {
    // last_frame 190: the full-speed section ends at 189, below the ramp
    // down's anchor, so no bridge passes over the one frame of the ramp down.
    const SyncedCase c = SyncedCase::Make({24, 1}, 48000, 240, 48, 190, 0.05, 0.05, 1.0, 2.0, 1.0);
    const VelocitorCore core = c.ramp.Build();
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    ASSERT_EQ(t.upStartOut, t.upEndOut);
    ASSERT_EQ(t.downStartOut, t.downEndOut);
    const SyncedAudioTimeline synced = BuildSynced(core, c);
    EXPECT_EQ(synced.GetAdjustedSampleNumber(c.FrameStart(t.upStartOut)), std::int64_t{t.upStartIn} * 2000);
    EXPECT_EQ(synced.GetAdjustedSampleNumber(c.FrameStart(t.downEndOut)), std::int64_t{t.downEndIn} * 2000);
}

// The measurements that motivate the timeline: a 10-minute clip ramped
// between 2:00 and 8:00, one second up and down. The default timeline's
// sound ends up tens of milliseconds off the picture; the synced one stays
// within half a frame (the picture's own rounding) plus a few samples.
struct DriftCase {
    const char* name;
    FrameRate fps;
    std::int32_t rate;
    double fullMultiplier;
    double defaultOffsetMs;  // the default timeline's offset after the ramp, sound minus picture
};

void PrintTo(const DriftCase& c, std::ostream* out) { *out << c.name; }

class SyncedAudioDrift : public testing::TestWithParam<DriftCase> {};

TEST_P(SyncedAudioDrift, IsGoneAfterALongRamp) {
    const DriftCase& d = GetParam();
    const double frameRate = static_cast<double>(d.fps.numerator) / d.fps.denominator;
    // Positions counted at the nominal rate (30 frames a second for 29.97).
    const std::int32_t nominal = static_cast<std::int32_t>(std::lround(frameRate));
    const std::int32_t frames = 600 * nominal;
    const std::int32_t first = 120 * nominal;
    const std::int32_t last = 480 * nominal;
    const SyncedCase c =
        SyncedCase::Make(d.fps, d.rate, frames, first, last, 1.0, 1.0, 1.0, d.fullMultiplier, 1.0);
    const VelocitorCore core = c.ramp.Build();
    const SyncedAudioTimeline synced = BuildSynced(core, c);
    const double spf = c.ExactSamplesPerFrame();

    // One frame well after the ramp; the offset there holds to the end.
    const std::int64_t m = core.frameTimeline.downEndOut + 100;
    const double picture = SourceFrame(core, m) * spf;
    const auto offsetMs = [&](std::int64_t sample) {
        return (static_cast<double>(sample) - picture) * 1000.0 / d.rate;
    };
    EXPECT_NEAR(offsetMs(core.GetAdjustedSampleNumber(c.FrameStart(m))), d.defaultOffsetMs, 0.5);
    const double halfFrameMs = 500.0 / frameRate;
    EXPECT_LE(std::fabs(offsetMs(synced.GetAdjustedSampleNumber(c.FrameStart(m)))), halfFrameMs + 0.1);
}

INSTANTIATE_TEST_SUITE_P(Examples, SyncedAudioDrift,
                         testing::Values(DriftCase{"Ntsc48k", {30000, 1001}, 48000, 2.0, -67.3},
                                         DriftCase{"Film44k", {24, 1}, 44100, 2.0, -69.7},
                                         DriftCase{"Ntsc60p48k", {60000, 1001}, 48000, 2.0, -179.5},
                                         DriftCase{"Ntsc48kHalfSpeed", {30000, 1001}, 48000, 0.5, 101.3}),
                         [](const testing::TestParamInfo<DriftCase>& info) { return info.param.name; });

TEST(SyncedAudioTypical, FollowsTheFrameTimelineAtWholeSamplesPerFrame) {
    const SyncedCase c = SyncedCase::Make({24, 1}, 48000, 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0);
    const VelocitorCore core = c.ramp.Build();
    const SyncedAudioTimeline synced = BuildSynced(core, c);
    EXPECT_EQ(synced.OutputSampleCount(), 360000);
    EXPECT_EQ(synced.SamplesPerFrame(), 2000.0);
    // The steepest slope: the line from the ramp up's last frame (82.5) to
    // the first at full speed (85).
    EXPECT_EQ(synced.SteepestSlope(), 2.5);
    struct Expected {
        std::int64_t output;
        std::int64_t source;
    };
    for (const Expected e : {Expected{0, 0}, {96000, 96000},
                             // Output frame 60: 48 + 12 * (1 + 12 * 0.5 / 23) = 63.1304 frames.
                             {120000, 126261},
                             // The ramp up's last frame lies at 82.5 frames, which the
                             // picture rounds to 83; the line to 85 then starts there.
                             {142000, 165000}, {143000, 167500},
                             {144000, 170000}, {200000, 282000}, {263999, 383999}, {264000, 384000},
                             {359999, 479999}}) {
        EXPECT_EQ(synced.GetAdjustedSampleNumber(e.output), e.source) << "output sample " << e.output;
    }
}

TEST(SyncedAudioPieces, TileEveryPositionAndAgreeWithTheLookup) {
    const SyncedCase c = SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0);
    const SyncedAudioTimeline synced = BuildSynced(c.ramp.Build(), c);
    const std::vector<SyncedAudioPiece>& pieces = synced.Pieces();
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().firstSample, kInt64Min);
    EXPECT_EQ(pieces.back().lastSample, kInt64Max);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const SyncedAudioPiece& p = pieces[i];
        EXPECT_LE(p.firstSample, p.lastSample);
        EXPECT_GE(p.b, 0.0);
        EXPECT_GE(p.c, 0.0);
        if (i > 0) {
            EXPECT_EQ(p.firstSample, pieces[i - 1].lastSample + 1);
        }
        EXPECT_EQ(synced.PieceIndexOf(p.firstSample), i);
        EXPECT_EQ(synced.PieceIndexOf(p.lastSample), i);
        // The documented evaluation, at a sample inside the piece.
        const std::int64_t s = std::clamp<std::int64_t>(0, p.firstSample, p.lastSample);
        const double w = p.descending ? static_cast<double>(p.reference - s) : static_cast<double>(s - p.reference);
        const double value = p.descending ? p.a - w * (p.b + w * p.c) : p.a + w * (p.b + w * p.c);
        EXPECT_EQ(synced.GetAdjustedSampleNumber(s), static_cast<std::int64_t>(std::round(value)));
    }
}

TEST(SyncedAudioExtremes, FarPositionsSaturate) {
    const SyncedCase fast = SyncedCase::Make({24, 1}, 48000, 240, 48, 191, 1.0, 1.0, 2.0, 3.0, 2.0);
    const SyncedCase slow = SyncedCase::Make({24, 1}, 48000, 240, 48, 191, 1.0, 1.0, 0.5, 2.0, 0.5);
    const SyncedAudioTimeline fastSynced = BuildSynced(fast.ramp.Build(), fast);
    const SyncedAudioTimeline slowSynced = BuildSynced(slow.ramp.Build(), slow);
    EXPECT_EQ(fastSynced.GetAdjustedSampleNumber(kInt64Max), kInt64Max);
    EXPECT_EQ(fastSynced.GetAdjustedSampleNumber(kInt64Min), kInt64Min);
    // At half speed the far positions still fit: half of the output position.
    EXPECT_NEAR(static_cast<double>(slowSynced.GetAdjustedSampleNumber(kInt64Min)), -0x1p62, 0x1p40);
    EXPECT_NEAR(static_cast<double>(slowSynced.GetAdjustedSampleNumber(kInt64Max)), 0x1p62, 0x1p40);
    EXPECT_EQ(fastSynced.AudioSamplesFromFrames(kInt64Max), kInt64Max);
    EXPECT_EQ(fastSynced.AudioSamplesFromFrames(kInt64Min), kInt64Min);
}

// Every ramp the core accepts has its frame positions within 32 bits, so the
// sound's steepest slope stays far below what a 64-bit sample number steps:
// callers add 1 to ceil(G) as a bound on one sample's step. Drawn from the
// extremes the core still accepts: speeds up to 2^1000 and down to 2^-60,
// clips of up to 2^31 - 1 frames, ramps of no time to years.
TEST(SyncedAudioExtremes, SteepestSlopeStaysFarInsideSixtyFourBits) {
    PortableDraws draws(24);
    const double rates[] = {1.0, 24.0, 30.0, 60.0, 1000.0};
    int accepted = 0;
    double steepest = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const auto frames = static_cast<std::int32_t>(std::min(2147483647.0, std::exp2(draws.Uniform(0.0, 31.0))));
        const auto first = static_cast<std::int32_t>(draws.Uniform(0.0, frames));
        const auto last = static_cast<std::int32_t>(draws.Uniform(0.0, frames));
        const double fps = rates[draws.Below(5)];
        const auto speed = [&] { return std::exp2(draws.Uniform(-60.0, draws.Below(4) == 0 ? 1000.0 : 40.0)); };
        const auto seconds = [&] { return draws.Below(4) == 0 ? 0.0 : std::exp2(draws.Uniform(-30.0, 25.0)); };
        const RampConfig ramp{frames,  first,   last,    fps,  seconds(), seconds(), speed(), speed(), speed(),
                              2000, draws.Below(2) ? RampEase::Smooth : RampEase::Linear};
        VelocitorCore core;
        SyncedAudioTimeline synced;
        try {
            core = ramp.Build();
            synced = SyncedAudioTimeline(core, 48000, static_cast<std::uint32_t>(fps), 1);
        } catch (const std::invalid_argument&) {
            continue;
        }
        ++accepted;
        const double slope = synced.SteepestSlope();
        ASSERT_TRUE(slope >= 0.0 && slope < 0x1p34) << ramp << ": G = " << slope;
        steepest = std::max(steepest, slope);
    }
    // The draws reach both the accepted ramps and the steep ones.
    EXPECT_GT(accepted, 2000);
    EXPECT_GT(steepest, 0x1p30);
}

TEST(SyncedAudioLength, IsTheHostsSamplesOfTheOutputFrames) {
    // 188 output frames at 30000/1001 and 48 kHz: 188 * 48000 * 1001 / 30000.
    const SyncedCase c = SyncedCase::Make(kNtsc, 48000, 300, 0, 299, 2.5862069f, 2.5862069f, 1.0, 2.0, 1.0);
    const VelocitorCore core = c.ramp.Build();
    ASSERT_EQ(core.outputFrameCount, 188);
    const SyncedAudioTimeline synced = BuildSynced(core, c);
    EXPECT_EQ(synced.OutputSampleCount(), 301100);
    EXPECT_EQ(synced.AudioSamplesFromFrames(1), 1601);
    EXPECT_EQ(synced.AudioSamplesFromFrames(5), 8008);
    EXPECT_EQ(synced.AudioSamplesFromFrames(-5), -8008);
}

#if defined(__SIZEOF_INT128__)
// The frame-to-sample count is exact over the whole 64-bit range of frames,
// also where frames * rate * fps_denominator needs more than 64 bits.
TEST(SyncedAudioLength, SamplesFromFramesIsExactForEveryFrameNumber) {
    const VelocitorCore core = TypicalRequest().Build();  // 180 output frames
    std::mt19937_64 engine(0xf4a3e5ULL);
    const __int128 highest = kInt64Max;
    for (int i = 0; i < 2000; ++i) {
        const auto rate = static_cast<std::int32_t>(1 + engine() % 0x7fffffffu);
        // Denominators for which the output's length still fits 64 bits.
        const auto largestDenominator =
            std::min<std::uint64_t>(0xffffffffu, static_cast<std::uint64_t>(kInt64Max / (180 * std::int64_t{rate})));
        const auto denominator = static_cast<std::uint32_t>(1 + engine() % largestDenominator);
        const auto numerator = static_cast<std::uint32_t>(1 + engine() % 0xffffffffu);
        const auto frames = static_cast<std::int64_t>(engine()) >> (engine() % 64);
        __int128 exact = static_cast<__int128>(frames) * rate * denominator / numerator;
        exact = exact > highest ? highest : exact < -highest - 1 ? -highest - 1 : exact;
        const SyncedAudioTimeline synced(core, rate, numerator, denominator);
        EXPECT_EQ(synced.AudioSamplesFromFrames(frames), static_cast<std::int64_t>(exact))
            << frames << " frames, " << rate << " Hz, " << numerator << "/" << denominator;
    }
}
#endif

TEST(SyncedAudioRefusals, RejectsRatesWithoutMeaning) {
    const VelocitorCore core = TypicalRequest().Build();
    struct Refused {
        std::int32_t rate;
        std::uint32_t numerator;
        std::uint32_t denominator;
        const char* message;
    };
    for (const Refused r :
         {Refused{48000, 0, 1, "The frame rate must have a numerator and a denominator other than 0 (got 0/1)"},
          Refused{48000, 24, 0, "The frame rate must have a numerator and a denominator other than 0 (got 24/0)"},
          Refused{-1, 24, 1, "The audio rate must not be negative (got -1)"}}) {
        try {
            SyncedAudioTimeline(core, r.rate, r.numerator, r.denominator);
            ADD_FAILURE() << "accepted " << r.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), r.message);
        }
    }
    // A record that no constructor computed has no ramp to follow.
    EXPECT_THROW(SyncedAudioTimeline(VelocitorCore(), 48000, 24, 1), std::invalid_argument);
    // 180 frames * 2^31 - 1 samples per second * 2^32 - 1 does not fit 64 bits.
    EXPECT_THROW(SyncedAudioTimeline(core, std::numeric_limits<std::int32_t>::max(), 1,
                                     std::numeric_limits<std::uint32_t>::max()),
                 std::invalid_argument);
}

TEST(SyncedAudioEmpty, WithoutAudioRateThereAreNoSamples) {
    const VelocitorCore core = TypicalRequest().Build();
    for (const SyncedAudioTimeline& synced : {SyncedAudioTimeline(), SyncedAudioTimeline(core, 0, 24, 1)}) {
        EXPECT_EQ(synced.OutputSampleCount(), 0);
        EXPECT_EQ(synced.SteepestSlope(), 0.0);
        EXPECT_TRUE(synced.Pieces().empty());
        EXPECT_EQ(synced.GetAdjustedSampleNumber(1000), 0);
        EXPECT_EQ(synced.AudioSamplesFromFrames(10), 0);
    }
}

// On a smooth ramp the sound follows the smooth formula between frames, at
// the exact samples per frame: each sample is the formula's position, which
// long double arithmetic gives here independently, rounded.
TEST(SyncedAudioSmooth, FollowsTheSmoothFormulaBetweenFrames) {
    SyncedRampGenerator generator(0xf0110ULL);
    int smoothPieces = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 3; ++i) {
                const SyncedCase c = generator.Next(fps, rate).With(RampEase::Smooth);
                SCOPED_TRACE(testing::Message() << c);
                VelocitorCore core;
                try {
                    core = c.ramp.Build();
                } catch (const std::invalid_argument&) {
                    continue;
                }
                const SyncedAudioTimeline synced = BuildSynced(core, c);
                const long double spf = static_cast<long double>(rate) * c.fps.denominator / c.fps.numerator;
                for (const SyncedAudioPiece& p : synced.Pieces()) {
                    if (p.kind == SyncedAudioPieceKind::Polynomial) continue;
                    ++smoothPieces;
                    const std::int64_t length = p.lastSample - p.firstSample + 1;
                    const std::int64_t stride = std::max<std::int64_t>(1, length / 2000);
                    for (std::int64_t s = p.firstSample; s <= p.lastSample; s += stride) {
                        const long double x = static_cast<long double>(s) * c.fps.numerator /
                                              (static_cast<long double>(rate) * c.fps.denominator);
                        const long double expected = spf * smoothref::PositionBetweenFrames(core, x);
                        ASSERT_LE(std::fabs(static_cast<long double>(synced.GetAdjustedSampleNumber(s)) - expected),
                                  0.5L + 1e-3L)
                            << "output sample " << s;
                    }
                }
            }
        }
    }
    EXPECT_GT(smoothPieces, 50);
}

// The run fill gives the lookup's samples, across pieces of every kind.
TEST(SyncedAudioSmooth, SourceSamplesAreTheLookupsSamples) {
    for (const SyncedCase& c : {SyncedCase::Make({24, 1}, 48000, 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0),
                                SyncedCase::Make(kNtsc, 44100, 600, 100, 400, 1.0, 1.0, 1.0, 0.25, 1.0),
                                SyncedCase::Make(kNtsc, 48000, 600, 100, 400, 0.5, 2.0, 0.7, 3.0, 0.4)}) {
        for (const RampEase ease : {RampEase::Linear, RampEase::Smooth}) {
            const SyncedCase eased = c.With(ease);
            SCOPED_TRACE(testing::Message() << eased);
            const SyncedAudioTimeline synced = BuildSynced(eased.ramp.Build(), eased);
            const std::int64_t count = synced.OutputSampleCount() + 400;
            std::vector<std::int64_t> positions(static_cast<std::size_t>(count) + 2, -7);
            synced.SourceSamples(-200, count, positions.data() + 1);
            EXPECT_EQ(positions.front(), -7);
            EXPECT_EQ(positions.back(), -7);
            for (std::int64_t i = 0; i < count; ++i) {
                ASSERT_EQ(positions[static_cast<std::size_t>(i) + 1], synced.GetAdjustedSampleNumber(i - 200))
                    << "output sample " << i - 200;
            }
        }
    }
}

// A smooth ramp whose step numerators would leave the range where the
// formula's rounding is under control (a frame rate of
// 4294967295/4294967295: rate * fps_denominator is 2^47.5, and 30 frames
// of it pass 2^52) is joined by lines from frame to frame instead, and keeps
// every guarantee; at 1/1 fps the same ramp follows its formula.
TEST(SyncedAudioSmooth, RampsBeyondTheFormulasRangeAreJoinedByLines) {
    const auto smoothKinds = [](const SyncedAudioTimeline& synced) {
        return std::count_if(synced.Pieces().begin(), synced.Pieces().end(), [](const SyncedAudioPiece& p) {
            return p.kind != SyncedAudioPieceKind::Polynomial;
        });
    };
    const SyncedCase wide =
        SyncedCase::Make({0xffffffffu, 0xffffffffu}, 48000, 200, 20, 150, 30.0, 30.0, 1.0, 3.0, 1.0)
            .With(RampEase::Smooth);
    const VelocitorCore core = wide.ramp.Build();
    ASSERT_EQ(core.frameTimeline.upEndOut - core.frameTimeline.upStartOut, 29);
    EXPECT_EQ(smoothKinds(BuildSynced(core, wide)), 0);
    CheckSyncedTimeline(core, wide);

    const SyncedCase plain = SyncedCase::Make({1, 1}, 48000, 200, 20, 150, 30.0, 30.0, 1.0, 3.0, 1.0)
                                 .With(RampEase::Smooth);
    EXPECT_EQ(smoothKinds(BuildSynced(plain.ramp.Build(), plain)), 2);
}

}  // namespace
