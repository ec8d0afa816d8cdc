// What the band-limited resampler must sound like, on float samples at
// 48 kHz: a 1 kHz sine through a ramp follows the sine at the picture's
// positions to -80 dB in every 5 ms window; at steady speeds the output's
// frequencies up to 0.75 times its Nyquist frequency pass within 0.1 dB
// with everything else 70 dB down, and what would fold back from 1.25 times
// the Nyquist frequency on is 70 dB down. (docs/performance.md has the
// measured figures.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "audio_cases.h"
#include "support/smooth_sources.h"
#include "support/tone_measure.h"

namespace velocitor::testing {
namespace {

constexpr double kRate = 48000;

struct RampCase {
    const char* name;
    double fullSpeed;
};

class SmoothRampTone : public ::testing::TestWithParam<RampCase> {};

// The typical request (240 frames at 24 fps, ramps of one second from
// frame 48 to frame 191) at its full speed, from the frame before the ramp
// up to the frame after the ramp down.
TEST_P(SmoothRampTone, FollowsTheSineInEveryWindowAcrossTheRamps) {
    const SyncedConfig c = MakeSyncedConfig(GetParam().name, 240, 48, 191, 1.0, 1.0, 1.0, GetParam().fullSpeed, 1.0,
                                            48000, 24, 1);
    const VelocitorCore core = c.config.Build();
    const SyncedAudioTimeline timeline = c.Build(core);
    const std::int64_t from = timeline.AudioSamplesFromFrames(core.frameTimeline.upStartOut - 1);
    const std::int64_t to = timeline.AudioSamplesFromFrames(core.frameTimeline.downEndOut + 2);
    const double worst = WorstWindowErrorDb(timeline, 240 * 2000, 1000.0, kRate, from, to);
    EXPECT_LE(worst, -80.0);
    RecordProperty("worst_window_db", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(FullSpeeds, SmoothRampTone,
                         ::testing::Values(RampCase{"Double", 2.0}, RampCase{"Four", 4.0}, RampCase{"Half", 0.5}),
                         [](const ::testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });

struct SteadyCase {
    const char* name;
    double speed;
    double frequency;  // of the source
};

std::ostream& operator<<(std::ostream& out, const SteadyCase& c) { return out << c.name; }

// One second in the middle of a clip that plays at one speed throughout.
SteadyTone MeasureSteady(const SteadyCase& c) {
    const SteadyClip clip = MakeSteadyClip(c.speed);
    const std::int64_t middle = clip.timeline.OutputSampleCount() / 2;
    return MeasureSteadyTone(clip.timeline, clip.sourceSamples, c.frequency, kRate, middle - 24000, middle + 24000);
}

class SmoothPassband : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SmoothPassband, PassesWithinATenthOfADecibelAndNothingElseComesOut) {
    const SteadyTone tone = MeasureSteady(GetParam());
    EXPECT_NEAR(tone.gainDb, 0.0, 0.1);
    EXPECT_LE(tone.residualDb, -70.0);
    RecordProperty("gain_db", std::to_string(tone.gainDb));
    RecordProperty("residual_db", std::to_string(tone.residualDb));
}

// Output frequencies of 10 kHz and up to 18 kHz (0.75 times 24 kHz), from
// half speed to eight times.
INSTANTIATE_TEST_SUITE_P(
    SteadySpeeds, SmoothPassband,
    ::testing::Values(SteadyCase{"Double5kHz", 2.0, 5000}, SteadyCase{"Double9kHz", 2.0, 9000},
                      SteadyCase{"OneAndAHalf12kHz", 1.5, 12000}, SteadyCase{"Four4500Hz", 4.0, 4500},
                      SteadyCase{"Eight2250Hz", 8.0, 2250}, SteadyCase{"Half15kHz", 0.5, 15000},
                      SteadyCase{"ThreeQuarters18kHz", 0.75, 18000}),
    [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

class SmoothStopband : public ::testing::TestWithParam<SteadyCase> {};

// A 15 kHz sine at 2x, 4x and 8x would come out at 30, 60 and 120 kHz: it
// must not fold back into the output.
TEST_P(SmoothStopband, WhatWouldFoldBackIsSeventyDecibelsDown) {
    const SteadyTone tone = MeasureSteady(GetParam());
    EXPECT_LE(tone.totalDb, -70.0);
    RecordProperty("total_db", std::to_string(tone.totalDb));
}

INSTANTIATE_TEST_SUITE_P(SteadySpeeds, SmoothStopband,
                         ::testing::Values(SteadyCase{"Double15kHz", 2.0, 15000}, SteadyCase{"Four15kHz", 4.0, 15000},
                                           SteadyCase{"Eight15kHz", 8.0, 15000}),
                         [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

// At speed 1 after a ramp at 29.97 fps the positions lie between source
// samples: the kernel is a fractional delay, transparent up to 18 kHz.
TEST(SmoothFractionalDelay, IsTransparentUpTo18kHz) {
    const SyncedConfig c = MakeSyncedConfig("after a ramp at 29.97", 600, 30, 150, 1.0, 1.0, 1.0, 2.0, 1.0, 48000,
                                            30000, 1001);
    const VelocitorCore core = c.config.Build();
    const SyncedAudioTimeline timeline = c.Build(core);
    const std::int64_t from = timeline.AudioSamplesFromFrames(core.frameTimeline.downEndOut + 30);
    const double position = PositionOf(timeline, from);
    ASSERT_NE(position, std::floor(position)) << "the fixture must play between source samples";
    for (const double frequency : {1000.0, 10000.0, 18000.0}) {
        const SteadyTone tone = MeasureSteadyTone(timeline, timeline.AudioSamplesFromFrames(600), frequency, kRate, from, from + 48000);
        EXPECT_NEAR(tone.gainDb, 0.0, 0.1) << frequency << " Hz";
        EXPECT_LE(tone.residualDb, -70.0) << frequency << " Hz";
    }
}

}  // namespace
}  // namespace velocitor::testing
