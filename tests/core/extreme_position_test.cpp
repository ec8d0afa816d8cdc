// Lookups accept every position of their type. Far outside the clip the
// plain 32-bit (64-bit) arithmetic would overflow; the result then sticks to
// the type's limit, and wherever it does not overflow it stays exact. Run
// under the sanitizers, these also show that no overflow is reached.
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "velocitor/core.h"

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

const RampConfig kTypical = TypicalRequest();
const RampConfig kFastStart{240, 48, 191, 24.0, 1.0, 1.0, 2.0, 3.0, 1.0, 2000};
const RampConfig kSlowEnds{240, 48, 191, 24.0, 1.0, 1.0, 0.5, 2.0, 0.25, 2000};
const RampConfig kFastEnd{240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 3.0, 2000};
// No audio: the sample ramp down ends at output -2, so s - downEndOut - 1
// does not fit 64 bits for the highest s.
const RampConfig kNoAudio{240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 0};

struct ExtremeFrameCase {
    const char* name;
    RampConfig config;
    std::int32_t n;
    int frame;
    const char* section;
};

void PrintTo(const ExtremeFrameCase& c, std::ostream* out) { *out << c.name << " " << c.config; }

class ExtremeFrame : public testing::TestWithParam<ExtremeFrameCase> {};

TEST_P(ExtremeFrame, SaturatesOnlyWhereTheResultDoesNotFit) {
    const ExtremeFrameCase& c = GetParam();
    const auto [frame, multiplier, section] = c.config.Build().GetAdjustedFrameProperties(c.n);
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(section, c.section);
    EXPECT_EQ(multiplier, std::string(c.section) == "before" ? c.config.startMultiplier
                                                             : c.config.endMultiplier);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExtremeFrame,
    testing::Values(
        ExtremeFrameCase{"LowestAtSpeedOne", kTypical, kInt32Min, kInt32Min, "before"},
        ExtremeFrameCase{"LowestAtSpeedTwoSaturates", kFastStart, kInt32Min, kInt32Min, "before"},
        ExtremeFrameCase{"LowestAtHalfSpeedIsExact", kSlowEnds, kInt32Min, -1073741824, "before"},
        ExtremeFrameCase{"HighestAtSpeedOneSaturates", kTypical, kInt32Max, kInt32Max, "after"},
        ExtremeFrameCase{"HighestAtSpeedThreeSaturates", kFastEnd, kInt32Max, kInt32Max, "after"},
        ExtremeFrameCase{"HighestAtQuarterSpeedIsExact", kSlowEnds, kInt32Max, 536871056, "after"}),
    [](const testing::TestParamInfo<ExtremeFrameCase>& info) { return info.param.name; });

struct ExtremeSampleCase {
    const char* name;
    RampConfig config;
    std::int64_t s;
    std::int64_t sample;
};

void PrintTo(const ExtremeSampleCase& c, std::ostream* out) { *out << c.name << " " << c.config; }

class ExtremeSample : public testing::TestWithParam<ExtremeSampleCase> {};

TEST_P(ExtremeSample, SaturatesOnlyWhereTheResultDoesNotFit) {
    const ExtremeSampleCase& c = GetParam();
    EXPECT_EQ(c.config.Build().GetAdjustedSampleNumber(c.s), c.sample);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExtremeSample,
    testing::Values(
        ExtremeSampleCase{"LowestAtSpeedOne", kTypical, kInt64Min, kInt64Min},
        ExtremeSampleCase{"LowestAtSpeedTwoSaturates", kFastStart, kInt64Min, kInt64Min},
        ExtremeSampleCase{"LowestAtHalfSpeedIsExact", kSlowEnds, kInt64Min, -4611686018427387904},
        ExtremeSampleCase{"HighestAtSpeedOneSaturates", kTypical, kInt64Max, kInt64Max},
        ExtremeSampleCase{"HighestAtSpeedThreeSaturates", kFastEnd, kInt64Max, kInt64Max},
        ExtremeSampleCase{"HighestAtQuarterSpeedIsExact", kSlowEnds, kInt64Max,
                          2305843009213984255},
        ExtremeSampleCase{"HighestPastANegativeRampEnd", kNoAudio, kInt64Max, kInt64Max},
        ExtremeSampleCase{"LowestWithoutAudio", kNoAudio, kInt64Min, kInt64Min}),
    [](const testing::TestParamInfo<ExtremeSampleCase>& info) { return info.param.name; });

TEST(ExtremeLine, DifferencesBeyondSixtyFourBitsStayFinite) {
    // (double)(INT64_MIN - 0) / (double)(INT64_MAX - 0): representable, exact.
    EXPECT_EQ(ScaleToRange(kInt64Min, 0, kInt64Max, 0.0, 1.0), -1.0);
    // position - rangeStart is 2^64 - 1, beyond 64 bits: still the line's value.
    EXPECT_EQ(ScaleToRange(kInt64Max, kInt64Min, 0, 0.0, 1.0), 2.0);
    EXPECT_EQ(GetCurrentMultiplier(kInt64Max, kInt64Min, kInt64Max, 1.0, 2.0), 2.0);
    EXPECT_EQ(GetCurrentMultiplier(0, kInt64Min, kInt64Max, 1.0, 3.0), 2.0);
}

}  // namespace
