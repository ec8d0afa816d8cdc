// The three free functions of ramp arithmetic, on the values a caller of the
// library can check by hand.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "velocitor/core.h"

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

struct InputCountCase {
    const char* why;
    std::int64_t start;
    std::int64_t count;
    double from;
    double to;
    // The offset of the last step is (count - 1) times the mean speed, rounded. A positive offset
    // gets one more for the position at offset 0: 23 * 1.5 = 34.5 rounds to 35, giving 36. Offsets
    // of 0 or less stay as they are, so 2 * -1 gives -2.
    std::int64_t expected;
};

class CalculateRampInputCountTable : public testing::TestWithParam<InputCountCase> {};

TEST_P(CalculateRampInputCountTable, CountsTheSourcePositionsTheRampCovers) {
    const InputCountCase& c = GetParam();
    EXPECT_EQ(CalculateRampInputCount(c.start, c.count, c.from, c.to), c.expected) << c.why;
}

// The huge, infinite and NaN rows need a defined answer of their own, because C++ leaves the
// conversion of a double that does not fit the integer type undefined.
INSTANTIATE_TEST_SUITE_P(
    Examples, CalculateRampInputCountTable,
    testing::Values(
        InputCountCase{"one second at 24 fps, 1 to 2: round(23 * 1.5) + 1", 0, 24, 1.0, 2.0, 36},
        InputCountCase{"a half rounds away from zero: round(2.5) + 1", 0, 2, 1.0, 4.0, 4},
        InputCountCase{"constant speed: round(9 * 2) + 1", 0, 10, 2.0, 2.0, 19},
        InputCountCase{"start is ignored", 12345, 24, 1.0, 2.0, 36},
        InputCountCase{"zero steps", 0, 0, 1.0, 2.0, 0},
        InputCountCase{"negative steps", 0, -7, 1.0, 2.0, 0},
        InputCountCase{"one step lies at offset 0", 0, 1, 1.0, 2.0, 0},
        InputCountCase{"one step, any speed", 0, 1, 1e300, -1e300, 0},
        InputCountCase{"non-positive offset is not raised by one", 0, 3, -1.0, -1.0, -2},
        InputCountCase{"offset 0 stays 0", 0, 5, 0.1, 0.1, 0},
        InputCountCase{"huge positive saturates", 0, kInt64Max, 1e300, 1e300, kInt64Max},
        InputCountCase{"huge negative saturates", 0, kInt64Max, -1e300, -1e300, kInt64Min},
        InputCountCase{"infinite speed saturates", 0, 10, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity(), kInt64Max},
        InputCountCase{"NaN speed gives 0", 0, 10, std::numeric_limits<double>::quiet_NaN(), 1.0,
                       0}));

struct LineCase {
    const char* why;
    std::int64_t position;
    std::int64_t rangeStart;
    std::int64_t rangeEnd;
    double from;
    double to;
    double expected;
};

class GetCurrentMultiplierTable : public testing::TestWithParam<LineCase> {};

TEST_P(GetCurrentMultiplierTable, InterpolatesInsideAndClampsOutside) {
    const LineCase& c = GetParam();
    EXPECT_DOUBLE_EQ(GetCurrentMultiplier(c.position, c.rangeStart, c.rangeEnd, c.from, c.to),
                     c.expected)
        << c.why;
}

// A zero-length range has no slope to divide by. On 7 to 7 the clamp still tells the sides apart:
// positions 6 and 7 give from, 8 gives to.
INSTANTIATE_TEST_SUITE_P(
    Examples, GetCurrentMultiplierTable,
    testing::Values(LineCase{"middle of the range", 5, 0, 10, 1.0, 2.0, 1.5},
                    LineCase{"at the start", 0, 0, 10, 1.0, 2.0, 1.0},
                    LineCase{"at the end", 10, 0, 10, 1.0, 2.0, 2.0},
                    LineCase{"before the range holds from", -1, 0, 10, 1.0, 2.0, 1.0},
                    LineCase{"after the range holds to", 11, 0, 10, 1.0, 2.0, 2.0},
                    LineCase{"falling line", 3, 0, 4, 2.0, 1.0, 1.25},
                    LineCase{"equal speeds, inside", 5, 0, 10, 3.0, 3.0, 3.0},
                    LineCase{"equal speeds, far outside", -1000, 0, 10, 3.0, 3.0, 3.0},
                    LineCase{"zero-length range gives from", 7, 7, 7, 1.0, 2.0, 1.0},
                    LineCase{"below a zero-length range", 6, 7, 7, 1.0, 2.0, 1.0},
                    LineCase{"above a zero-length range", 8, 7, 7, 1.0, 2.0, 2.0},
                    LineCase{"extreme position below", kInt64Min, 0, 10, 1.0, 2.0, 1.0},
                    LineCase{"extreme position above", kInt64Max, 0, 10, 1.0, 2.0, 2.0}));

// Compares with exact equality, since EXPECT_DOUBLE_EQ in the tables accepts a difference of a few
// last bits and could miss a change in the order of operations.
TEST(GetCurrentMultiplier, UsesTheProductBeforeTheQuotient) {
    // 12 steps of 23 from 1 to 2: (12 * 1) / 23 + 1, the factor of output
    // frame 60 in the typical request's ramp up.
    EXPECT_EQ(GetCurrentMultiplier(60, 48, 71, 1.0, 2.0), (12.0 * 1.0) / 23.0 + 1.0);
    // The same 12 steps of 23 with the range moved by 60: only the distance from rangeStart may
    // count, down to the last bit.
    EXPECT_EQ(GetCurrentMultiplier(120, 108, 131, 1.0, 2.0), (12.0 * 1.0) / 23.0 + 1.0);
}

class ScaleToRangeTable : public testing::TestWithParam<LineCase> {};

TEST_P(ScaleToRangeTable, ExtendsTheLineBeyondTheRange) {
    const LineCase& c = GetParam();
    EXPECT_DOUBLE_EQ(ScaleToRange(c.position, c.rangeStart, c.rangeEnd, c.from, c.to),
                     c.expected)
        << c.why;
}

// Without a clamp, -10 on 0 to 10 gives (-10 * 1) / 10 + 1 = 0. A zero-length range gives from on
// either side, so position 9 on 5 to 5 gives 1.0, where the clamped function would give to.
INSTANTIATE_TEST_SUITE_P(
    Examples, ScaleToRangeTable,
    testing::Values(LineCase{"inside", 5, 0, 10, 1.0, 2.0, 1.5},
                    LineCase{"one past the end", 11, 0, 10, 1.0, 2.0, 2.1},
                    LineCase{"before the start", -10, 0, 10, 1.0, 2.0, 0.0},
                    LineCase{"equal speeds, inside", 4, 0, 10, 3.0, 3.0, 3.0},
                    LineCase{"equal speeds, far outside", 1000000, 0, 10, 3.0, 3.0, 3.0},
                    LineCase{"zero-length range gives from", 5, 5, 5, 1.0, 2.0, 1.0},
                    LineCase{"zero-length range, off the range", 9, 5, 5, 1.0, 2.0, 1.0}));

}  // namespace
