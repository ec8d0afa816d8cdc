// Arguments that would take the ramp arithmetic into undefined behaviour are
// refused at construction, each with a message naming what is wrong.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "velocitor/core.h"

namespace {

// Builds a ramp from one unusable request after another and checks that construction throws
// std::invalid_argument with the exact expected text. Most requests are the typical one with a
// single field spoiled, so the refusal can be traced to that field. The cases run from values that
// are wrong by themselves, such as a negative rate or a NaN, to finite values whose products leave
// the range of frame or sample numbers. A last test builds a ramp near the top of the frame range
// to show that large numbers alone are not refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

struct RejectedCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    RampConfig config;
    // Compared in full, so it also fixes how the refused value is printed: 24 frames per second
    // times 1e8 seconds appears as 2.4e+09, and a negative zero keeps its sign as -0.
    const char* message;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RejectedCase.
void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name << " " << c.config; }

class RejectedInput : public testing::TestWithParam<RejectedCase> {};

// An exception of another type is not caught here and GoogleTest reports it as a failure, so the
// type is checked as well as the text.
TEST_P(RejectedInput, ThrowsInvalidArgumentWithItsMessage) {
    const RejectedCase& c = GetParam();
    try {
        c.config.Build();
        // Reached only when construction succeeds; without it an accepted request would pass the
        // test unnoticed.
        ADD_FAILURE() << "accepted " << c.config;
    } catch (const std::invalid_argument& error) {
        // The std::string makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// Takes a plain function pointer, to which only a lambda without captures converts, so a change
// can use the constants above but no local state. The request is a new copy on each call, and no
// case sees another's change.
RampConfig With(void (*change)(RampConfig&)) {
    RampConfig config = TypicalRequest();
    change(config);
    return config;
}

// Shared by the cases where each argument is acceptable but a derived position is not. For
// example, first_frame 2000000000 at start speed 0.5 would begin the ramp at output frame
// 4000000000, above 2147483647.
const char kFramesOverflow[] =
    "The ramp's positions do not fit 32-bit frame numbers: use shorter ramps, other multipliers "
    "or frame numbers closer to the clip";
// Frame numbers can fit where sample numbers do not: with a hundredth of the 64-bit maximum as
// samples per frame, last_frame 191 lies at about 1.9 times that maximum.
const char kSamplesOverflow[] =
    "The ramp's positions do not fit 64-bit audio sample numbers: use shorter ramps, other "
    "multipliers or fewer samples per frame";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Examples, RejectedInput,
    testing::Values(
        RejectedCase{"NegativeFrameCount", With([](RampConfig& c) { c.inputFrameCount = -1; }),
            "The clip's frame count must not be negative (got -1)"},
        RejectedCase{"NegativeFrameRate", With([](RampConfig& c) { c.framesPerSecond = -24.0; }),
            "The frame rate must be a finite number, 0 or more (got -24)"},
        RejectedCase{"NaNFrameRate", With([](RampConfig& c) { c.framesPerSecond = kNaN; }),
            "The frame rate must be a finite number, 0 or more (got nan)"},
        RejectedCase{"InfiniteFrameRate", With([](RampConfig& c) { c.framesPerSecond = kInf; }),
            "The frame rate must be a finite number, 0 or more (got inf)"},
        RejectedCase{"NegativeUpSeconds", With([](RampConfig& c) { c.upSeconds = -1.0; }),
            "up_seconds must be a finite number of seconds, 0 or more (got -1)"},
        RejectedCase{"InfiniteUpSeconds", With([](RampConfig& c) { c.upSeconds = kInf; }),
            "up_seconds must be a finite number of seconds, 0 or more (got inf)"},
        RejectedCase{"NaNDownSeconds", With([](RampConfig& c) { c.downSeconds = kNaN; }),
            "down_seconds must be a finite number of seconds, 0 or more (got nan)"},
        RejectedCase{"NegativeDownSeconds", With([](RampConfig& c) { c.downSeconds = -0.5; }),
            "down_seconds must be a finite number of seconds, 0 or more (got -0.5)"},
        RejectedCase{"ZeroStartMultiplier", With([](RampConfig& c) { c.startMultiplier = 0.0; }),
            "start_multiplier must be a finite number greater than 0 (got 0)"},
        RejectedCase{"NegativeZeroStartMultiplier", With([](RampConfig& c) { c.startMultiplier = -0.0; }),
            "start_multiplier must be a finite number greater than 0 (got -0)"},
        RejectedCase{"NegativeFullMultiplier", With([](RampConfig& c) { c.fullMultiplier = -2.0; }),
            "full_multiplier must be a finite number greater than 0 (got -2)"},
        RejectedCase{"InfiniteFullMultiplier", With([](RampConfig& c) { c.fullMultiplier = kInf; }),
            "full_multiplier must be a finite number greater than 0 (got inf)"},
        RejectedCase{"NaNEndMultiplier", With([](RampConfig& c) { c.endMultiplier = kNaN; }),
            "end_multiplier must be a finite number greater than 0 (got nan)"},
        RejectedCase{"MinusInfiniteEndMultiplier", With([](RampConfig& c) { c.endMultiplier = -kInf; }),
            "end_multiplier must be a finite number greater than 0 (got -inf)"},
        RejectedCase{"NegativeSamplesPerFrame", With([](RampConfig& c) { c.samplesPerFrame = -1; }),
            "The samples per frame must not be negative (got -1)"},
        RejectedCase{"RampUpLongerThanAFrameNumber", With([](RampConfig& c) { c.upSeconds = 1e8; }),
            "up_seconds is too long for the frame rate: the ramp would be 2.4e+09 frames, more than "
            "a frame number holds (2147483647)"},
        RejectedCase{"RampDownLongerThanAFrameNumber", With([](RampConfig& c) { c.downSeconds = 1e300; }),
            "down_seconds is too long for the frame rate: the ramp would be 2.4e+301 frames, more "
            "than a frame number holds (2147483647)"},
        RejectedCase{"FirstFrameAtTheLowestFrameNumber", With([](RampConfig& c) { c.firstFrame = kInt32Min; }),
            kFramesOverflow},
        RejectedCase{"AfterStartPastTheHighestFrameNumber",
            With([](RampConfig& c) { c.inputFrameCount = kInt32Max; c.lastFrame = kInt32Max; }),
            kFramesOverflow},
        RejectedCase{"OutputStartPastTheHighestFrameNumber",
            {kInt32Max, 2000000000, 2100000000, 24.0, 1.0, 1.0, 0.5, 2.0, 1.0, 2000}, kFramesOverflow},
        RejectedCase{"FullStepPastTheHighestFrameNumber", With([](RampConfig& c) { c.fullMultiplier = 1e10; }),
            kFramesOverflow},
        RejectedCase{"EndSpeedTooSmallToCountTheRest", With([](RampConfig& c) { c.endMultiplier = 1e-300; }),
            kFramesOverflow},
        RejectedCase{"SamplesPastTheHighestSampleNumber",
            With([](RampConfig& c) { c.samplesPerFrame = std::numeric_limits<std::int64_t>::max() / 100; }),
            kSamplesOverflow}),
    [](const testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });
// clang-format on

TEST(RejectedInput, LongButRepresentableClipsAreAccepted) {
    // Near the top of the frame range, with the ramp still in it.
    const VelocitorCore core =
        RampConfig{kInt32Max, 2000000000, 2100000000, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000}.Build();
    // 2000000000 frames before the ramp, 24 in each ramp, 49999964 at full speed and 47483646
    // after it add up to this count, which still fits 32 bits.
    EXPECT_EQ(core.outputFrameCount, 2097483658);
    // This is 1000 more than 2097483658 * 2000, half a frame of samples, so the sample count
    // cannot be checked by multiplying the frame count.
    EXPECT_EQ(core.outputSampleCount, 4194967317000);
}

}  // namespace
