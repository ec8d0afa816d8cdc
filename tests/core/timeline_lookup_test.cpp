// Output frame and sample -> source position, section and speed, on
// configurations whose answers are known by hand.
#include <cstdint>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "velocitor/core.h"

namespace {

// Builds a core from a small ramp configuration, asks it for single output frames or samples, and
// compares the answers with source positions, speeds and section names worked out by hand. The
// parameterized tests take their cases from two tables; both tables draw on the shared
// configurations, which differ in speeds, ramp lengths and ramp placement. The plain tests look at
// whole runs instead: that the source never steps back, how the steps alternate at a fractional
// speed, and where one-sample ramps sit. Each lookup builds its own core or reads a const one, so
// no order between the tests matters.
struct FrameLookupCase {
    const char* why;
    RampConfig config;
    std::int32_t n;
    int frame;
    // Speed at frame n. A ramp of 24 frames has 23 steps, so 12 frames into a ramp from 1 to 2 it
    // is 1 + 12/23.
    double multiplier;
    const char* section;
};

// GoogleTest finds this overload by argument type and prints it with a failing case; without it
// the parameter would show up as raw bytes.
void PrintTo(const FrameLookupCase& c, std::ostream* out) {
    *out << c.why << " n=" << c.n << " " << c.config;
}

class FrameLookup : public testing::TestWithParam<FrameLookupCase> {};

TEST_P(FrameLookup, GivesSourceFrameSpeedAndSection) {
    const FrameLookupCase& c = GetParam();
    // The tuple comes as source frame, speed, section. The names bind by position, so a change of
    // order in the core has to be followed here.
    const auto [frame, multiplier, section] = c.config.Build().GetAdjustedFrameProperties(c.n);
    EXPECT_EQ(frame, c.frame);
    // Tolerates 4 units in the last place, because the expected speeds are written as formulas
    // that may round differently from the core's.
    EXPECT_DOUBLE_EQ(multiplier, c.multiplier);
    EXPECT_EQ(section, c.section);
}

const RampConfig kTypical = TypicalRequest();
const RampConfig kDefaults = DefaultsOn300Frames();
// 48 source frames follow frame 191, which at speed 1.5 make floor(48 / 1.5) = 32 output frames.
// 191 + 32 * 1.5 is 239, yet rounding carries the expected position to 240, one past the last
// source frame.
const RampConfig kFractionalEnd{240, 0, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.5, 2000};
// At half speed the 10 frames before the ramp fill 20 output frames, 0 to 19. Output 19 stands at
// 9.5, which rounds to 10, the same frame the ramp up opens with.
const RampConfig kSlowStart{240, 10, 191, 24.0, 1.0, 1.0, 0.5, 2.0, 1.0, 2000};
// One step of 0.4 past frame 191 is 191.4, which rounds back to 191, so the frame after the ramp
// repeats it.
const RampConfig kSlowEnd{240, 0, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 0.4, 2000};
// Two ramps of 48 frames that meet with nothing between them: output 47 ends the ramp up and 48
// starts the ramp down. The source goes from 82 to 86, a step of 4 where round(2.5) is 3.
const RampConfig kNoFullSpeed{240, 0, 191, 24.0, 2.0, 2.0, 1.0, 2.5, 2.0, 2000};
// 24 * 0.05 = 1.2 is cut to a single frame, so the ramp has no steps over which to change speed,
// and its one frame plays at the start speed.
const RampConfig kOneFrameUp{240, 48, 191, 24.0, 0.05, 1.0, 1.0, 2.0, 1.0, 2000};
const RampConfig kOneFrameDown{240, 48, 191, 24.0, 1.0, 0.05, 1.0, 2.0, 1.5, 2000};
// Ramps of 6 frames. The 38 source frames before them take 76 output frames at half speed, so the
// ramp up covers outputs 76 to 81.
const RampConfig kFullSpeedOfMinusOne{240, 38, 76, 24.0, 0.25, 0.25, 0.5, 6.5, 1.5, 2000};

INSTANTIATE_TEST_SUITE_P(
    Examples, FrameLookup,
    testing::Values(
        FrameLookupCase{"first output frame", kTypical, 0, 0, 1.0, "before"},
        FrameLookupCase{"last frame before the ramp", kTypical, 47, 47, 1.0, "before"},
        FrameLookupCase{"ramp up starts on first_frame", kTypical, 48, 48, 1.0, "ramp up"},
        FrameLookupCase{"inside the ramp up: 12 * (1 + 6/23) rounds to 15", kTypical, 60, 63,
                        1.0 + 12.0 / 23.0, "ramp up"},
        FrameLookupCase{"ramp up ends on upEndIn", kTypical, 71, 83, 2.0, "ramp up"},
        FrameLookupCase{"first full-speed frame", kTypical, 72, 85, 2.0, "full speed"},
        FrameLookupCase{"the typical request's frame 100", kTypical, 100, 141, 2.0, "full speed"},
        FrameLookupCase{"last full-speed frame", kTypical, 107, 155, 2.0, "full speed"},
        FrameLookupCase{"ramp down starts on downStartIn", kTypical, 108, 157, 2.0, "ramp down"},
        FrameLookupCase{"inside the ramp down: 11 * 1.2287 rounds to 14", kTypical, 120, 177,
                        2.0 - 12.0 / 23.0, "ramp down"},
        FrameLookupCase{"ramp down ends on last_frame", kTypical, 131, 191, 1.0, "ramp down"},
        FrameLookupCase{"first frame after the ramp", kTypical, 132, 192, 1.0, "after"},
        FrameLookupCase{"last output frame is the last source frame", kTypical, 179, 239, 1.0,
                        "after"},
        FrameLookupCase{"negative frames are not clamped", kTypical, -5, -5, 1.0, "before"},
        FrameLookupCase{"past the output runs past the source", kTypical, 1000, 1060, 1.0, "after"},

        FrameLookupCase{"defaults: ramp up from frame 0", kDefaults, 0, 0, 1.0, "ramp up"},
        FrameLookupCase{"defaults: end of ramp up", kDefaults, 74, 111, 2.0, "ramp up"},
        FrameLookupCase{"defaults: full speed", kDefaults, 75, 113, 2.0, "full speed"},
        FrameLookupCase{"defaults: ramp down", kDefaults, 113, 189, 2.0, "ramp down"},
        FrameLookupCase{"defaults: last output frame", kDefaults, 187, 299, 1.0, "ramp down"},

        FrameLookupCase{"fractional end speed runs one past the source", kFractionalEnd, 136, 240,
                        1.5, "after"},
        FrameLookupCase{"slow start shows frame 10 before the ramp", kSlowStart, 19, 10, 0.5,
                        "before"},
        FrameLookupCase{"and again at the start of the ramp up", kSlowStart, 20, 10, 0.5,
                        "ramp up"},
        FrameLookupCase{"slow end: ramp down ends on last_frame", kSlowEnd, 110, 191, 0.4,
                        "ramp down"},
        FrameLookupCase{"and the first frame after repeats it", kSlowEnd, 111, 191, 0.4, "after"},
        FrameLookupCase{"no full speed: last ramp-up frame", kNoFullSpeed, 47, 82, 2.5, "ramp up"},
        FrameLookupCase{"jumps by more than round(F) into the ramp down", kNoFullSpeed, 48, 86, 2.5,
                        "ramp down"},
        FrameLookupCase{"one-frame ramp up: before", kOneFrameUp, 47, 47, 1.0, "before"},
        FrameLookupCase{"one-frame ramp up shows first_frame at S", kOneFrameUp, 48, 48, 1.0,
                        "ramp up"},
        FrameLookupCase{"one-frame ramp up: then full speed", kOneFrameUp, 49, 49, 2.0,
                        "full speed"},
        FrameLookupCase{"one-frame ramp down shows last_frame at F + E - E", kOneFrameDown, 126,
                        191, 2.0, "ramp down"},
        FrameLookupCase{"one-frame ramp down: then after", kOneFrameDown, 127, 193, 1.5, "after"},
        // k = -1: the ramp down starts on output 81, the ramp up's last
        // position; the ramp up wins it.
        FrameLookupCase{"k = -1: shared output position", kFullSpeedOfMinusOne, 81, 56, 6.5,
                        "ramp up"},
        FrameLookupCase{"k = -1: next output position", kFullSpeedOfMinusOne, 82, 63, 5.5,
                        "ramp down"},
        FrameLookupCase{"k = -1: ramp down ends on last_frame", kFullSpeedOfMinusOne, 86, 76, 1.5,
                        "ramp down"}));

// Shares its name with the parameterized suite but runs apart from it, as GoogleTest puts the
// instantiation's prefix before the others.
TEST(FrameLookup, NeverStepsBackAndEntersEachSectionAtItsSpeed) {
    const VelocitorCore core = TypicalRequest().Build();
    auto source = [&](std::int32_t n) { return std::get<0>(core.GetAdjustedFrameProperties(n)); };
    for (std::int32_t n = 1; n < core.outputFrameCount; ++n)
        EXPECT_GE(source(n), source(n - 1)) << "n=" << n;
    // The step into a section has the size of the speed at that edge: 1 into the ramp up, 2 into
    // and out of full speed, 1 after the ramp down.
    EXPECT_EQ(source(48) - source(47), 1);
    EXPECT_EQ(source(72) - source(71), 2);
    EXPECT_EQ(source(108) - source(107), 2);
    EXPECT_EQ(source(132) - source(131), 1);
}

TEST(FrameLookup, FractionalFullSpeedAlternatesItsSteps) {
    const VelocitorCore core = RampConfig{240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.5, 1.0, 2000}.Build();
    const std::int32_t first = core.frameTimeline.fullStartOut;
    auto source = [&](std::int32_t n) { return std::get<0>(core.GetAdjustedFrameProperties(n)); };
    EXPECT_EQ(source(first) - source(first - 1), 3);  // round(2.5) into full speed
    // Positions are rounded from the section's start, not step by step: 2.5, 5, 7.5, 10 become 3,
    // 5, 8, 10. Adding up rounded steps would give 3 every time and drift away from the speed.
    const int expectedSteps[] = {3, 2, 3, 2, 3, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(source(first + i + 1) - source(first + i), expectedSteps[i]) << i;
}

struct SampleLookupCase {
    const char* why;
    RampConfig config;
    std::int64_t s;
    std::int64_t sample;
};

void PrintTo(const SampleLookupCase& c, std::ostream* out) {
    *out << c.why << " s=" << c.s << " " << c.config;
}

class SampleLookup : public testing::TestWithParam<SampleLookupCase> {};

TEST_P(SampleLookup, GivesSourceSample) {
    const SampleLookupCase& c = GetParam();
    EXPECT_EQ(c.config.Build().GetAdjustedSampleNumber(c.s), c.sample);
}

const RampConfig kOneSampleRamps{240, 48, 191, 24.0, 0.05, 0.05, 1.0, 2.0, 1.5, 1};

// Sample positions are computed at sample resolution, not scaled up from frames. Output sample
// 216000 opens output frame 108, which shows source frame 157, but it maps to 312001 and not to
// 157 * 2000 = 314000. Under the defaults the last source sample is 300 * 1601 - 1 = 480299.
INSTANTIATE_TEST_SUITE_P(
    Examples, SampleLookup,
    testing::Values(
        SampleLookupCase{"before the ramp", kTypical, 1234, 1234},
        SampleLookupCase{"ramp up starts on the first sample of first_frame", kTypical, 96000,
                         96000},
        SampleLookupCase{"ramp up ends on the last sample of source frame 83", kTypical, 143999,
                         167999},
        SampleLookupCase{"first full-speed sample", kTypical, 144000, 168001},
        SampleLookupCase{"ramp down starts on downStartIn", kTypical, 216000, 312001},
        SampleLookupCase{"ramp down ends on the last sample of last_frame", kTypical, 263999,
                         383999},
        SampleLookupCase{"last output sample is the last source sample", kTypical, 359999, 479999},
        SampleLookupCase{"negative samples are not clamped", kTypical, -7, -7},
        SampleLookupCase{"fractional end speed runs one past the source", kFractionalEnd, 273999,
                         480000},
        SampleLookupCase{"defaults: last ramp-up sample", kDefaults, 120074, 180111},
        SampleLookupCase{"defaults: last output sample", kDefaults, 300187, 480299},
        SampleLookupCase{"one-sample ramp up maps to its anchor", kOneSampleRamps, 48, 48},
        SampleLookupCase{"one-sample ramp down maps to its anchor", kOneSampleRamps, 121, 191}));

// With one sample per frame, a ramp cut to one frame is also one sample long, so its first and
// last output positions coincide.
TEST(SampleLookup, OneSampleRampsAreSingleSamples) {
    const VelocitorCore core = kOneSampleRamps.Build();
    EXPECT_EQ(core.sampleTimeline.upStartOut, 48);
    EXPECT_EQ(core.sampleTimeline.upEndOut, 48);
    EXPECT_EQ(core.sampleTimeline.downStartOut, 121);
    EXPECT_EQ(core.sampleTimeline.downEndOut, 121);
}

}  // namespace
