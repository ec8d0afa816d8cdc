// Construction of both timelines and the retimed counts, checked against
// configurations worked out by hand.
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ramp_config.h"
#include "velocitor/core.h"

namespace {

using FramePositions = std::array<std::int32_t, 13>;
using SamplePositions = std::array<std::int64_t, 13>;

// One configuration with its expected results written as literals, so the test doesn't repeat the
// builder's arithmetic. In both position arrays the entries run through ramp up, full speed and
// ramp down, each as output start, output end, source start, source end. The thirteenth entry is
// the source position where playback goes on after the ramp down.
struct ConstructionCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold
    // nothing but letters, digits and underscores.
    const char* name;
    // The braces give clip frames, first frame, last frame, frame rate, ramp-up seconds, ramp-down
    // seconds, start, full and end speed, and samples per frame, in that order.
    RampConfig config;
    // Ends are inclusive. In TypicalRequest the ramp up lasts 24 output frames, 48 to 71. Its 23
    // steps at the average speed 1.5 cover 34.5 source frames, rounded to 35, so it ends at source
    // 83. Full speed starts one step of 2 later, at 85, and its 36 frames reach 85 + 35 * 2 = 155.
    // The ramp down starts at 157.
    FramePositions frames;
    // Positions up to the ramp down's end plus the rest of the clip at the end speed, rounded up.
    // TypicalRequest gives 132 + (240 - 192) = 180. FractionalEndSpeed gives 105 + 47 / 1.5, where
    // 31.3 becomes 32, so 137.
    std::int32_t outputFrameCount;
    // Rounded on the sample scale, not scaled up from the frames: in TypicalRequest full speed
    // starts at source sample 168001, while source frame 85 begins at 170000. The 64-bit type
    // matches the sample timeline's positions.
    SamplePositions samples;
    // Follows the same rule as the frame count and may be negative: in NoAudio the ramp down ends
    // at output -2 and no source samples remain, so the count is -2 + 1 + 0 = -1.
    std::int64_t outputSampleCount;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ConstructionCase. Without it, a failing parameter would be shown as raw bytes.
void PrintTo(const ConstructionCase& c, std::ostream* out) { *out << c.name << " " << c.config; }

// Holds no state; it ties the parameter type to the tests below, so each case in the instantiation
// runs through every TEST_P of this suite.
class TimelineConstruction : public testing::TestWithParam<ConstructionCase> {};

// Uses EXPECT for all four results, so one run shows whether a change moved the frame side, the
// sample side or just a count.
TEST_P(TimelineConstruction, BuildsBothTimelinesAndCounts) {
    const ConstructionCase& c = GetParam();
    const VelocitorCore core = c.config.Build();
    EXPECT_EQ(Positions(core.frameTimeline), c.frames);
    EXPECT_EQ(core.outputFrameCount, c.outputFrameCount);
    EXPECT_EQ(Positions(core.sampleTimeline), c.samples);
    EXPECT_EQ(core.outputSampleCount, c.outputSampleCount);
}

// Checks the rule that each section's output start is the previous section's output end plus one.
// It holds for empty sections too, whose end lies before their start: RampsTouching has full speed
// from 72 to 71 and the ramp down from 72. Source positions are left out because they advance by
// the playback speed, as from 83 to 85 in TypicalRequest.
TEST_P(TimelineConstruction, SectionsFollowEachOtherWithoutGaps) {
    const VelocitorCore core = GetParam().config.Build();
    EXPECT_EQ(core.frameTimeline.fullStartOut, core.frameTimeline.upEndOut + 1);
    EXPECT_EQ(core.frameTimeline.downStartOut, core.frameTimeline.fullEndOut + 1);
    EXPECT_EQ(core.sampleTimeline.fullStartOut, core.sampleTimeline.upEndOut + 1);
    EXPECT_EQ(core.sampleTimeline.downStartOut, core.sampleTimeline.fullEndOut + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Examples, TimelineConstruction,
    testing::Values(
        ConstructionCase{"TypicalRequest", TypicalRequest(),
            {48, 71, 48, 83, 72, 107, 85, 155, 108, 131, 157, 191, 192}, 180,
            {96000, 143999, 96000, 167999, 144000, 215999, 168001, 311999, 216000, 263999, 312001,
             383999, 384000}, 360000},
        // The preliminary full-speed end 186 snaps up to 187; 188 frames in all, and
        // 300188 samples: 800 fewer than 188 * 1601, the timelines are independent.
        ConstructionCase{"DefaultsOn300Frames", DefaultsOn300Frames(),
            {0, 74, 0, 111, 75, 112, 113, 187, 113, 187, 189, 299, 300}, 188,
            {0, 120074, 0, 180111, 120075, 180112, 180113, 300187, 180113, 300187, 300189,
             480299, 480300}, 300188},
        // Ramps just far enough apart: an empty full-speed section (k = 0).
        ConstructionCase{"RampsTouching", {240, 48, 120, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000},
            {48, 71, 48, 83, 72, 71, 85, 83, 72, 95, 85, 120, 121}, 215,
            {96000, 143999, 96000, 167999, 144000, 144999, 168001, 169999, 145000, 192999, 170001,
             241999, 242000}, 431000},
        ConstructionCase{"FirstAcceptedOf400", {400, 152, 233, 24.0, 0.25, 0.5, 1.5, 8.0, 1.5, 2000},
            {101, 106, 152, 176, 107, 106, 184, 176, 107, 118, 184, 233, 235}, 229,
            {202667, 214666, 304000, 360995, 214667, 213791, 361003, 353995, 213792, 237791,
             354003, 467999, 468001}, 459125},
        // a = 0 with no ramp up: the frame ramp-up end is raised from -1 to 0, so
        // the full speed starts at round(F) = 2; the sample side stays at -1.
        ConstructionCase{"NoRampUpAtFrameZero", {300, 0, 299, 29.0, 0.0, 1.0, 1.0, 2.0, 1.0, 1601},
            {0, -1, 0, 0, 0, 127, 2, 256, 128, 156, 258, 299, 300}, 157,
            {0, -1, 0, -1, 0, 205327, 1, 410655, 205328, 251756, 410657, 480299, 480300}, 251757},
        ConstructionCase{"NoRampDown", {240, 48, 191, 24.0, 1.0, 0.0, 1.0, 2.0, 1.0, 2000},
            {48, 71, 48, 83, 72, 125, 85, 191, 126, 125, 193, 191, 192}, 174,
            {96000, 143999, 96000, 167999, 144000, 251999, 168001, 383999, 252000, 251999, 384001,
             383999, 384000}, 348000},
        // last_frame past the clip: the frame ramp down may not start after
        // frame 239 before snapping; the sample side has no such limit.
        ConstructionCase{"LastFramePastTheClip", {240, 48, 300, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000},
            {48, 71, 48, 83, 72, 148, 85, 237, 149, 172, 239, 300, 301}, 112,
            {96000, 143999, 96000, 167999, 144000, 324999, 168001, 529999, 325000, 372999, 530001,
             601999, 602000}, 251000},
        ConstructionCase{"FractionalEndSpeed", {240, 0, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.5, 2000},
            {0, 23, 0, 35, 24, 80, 37, 149, 81, 104, 151, 191, 193}, 137,
            {0, 47999, 0, 71999, 48000, 161999, 72001, 299999, 162000, 209999, 300001, 383999,
             384001}, 274000},
        ConstructionCase{"FractionalFullSpeed", {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.5, 1.0, 2000},
            {48, 71, 48, 88, 72, 95, 91, 148, 96, 119, 151, 191, 192}, 168,
            {96000, 143999, 96000, 179998, 144000, 191999, 180001, 299998, 192000, 239999, 300001,
             383999, 384000}, 336000},
        // The snapped span is (int)(round(12 / 1.3) * 1.3) = (int)11.7 = 11, truncated, not rounded.
        ConstructionCase{"SnappedSpanIsTruncated", {240, 48, 114, 24.0, 1.0, 1.0, 1.0, 1.3, 1.0, 2000},
            {48, 71, 48, 74, 72, 81, 75, 86, 82, 105, 87, 114, 115}, 231,
            {96000, 143999, 96000, 151199, 144000, 162153, 151200, 174798, 162154, 210153, 174799,
             229999, 230000}, 460154},
        ConstructionCase{"EmptyFullSpeed", {240, 0, 191, 24.0, 2.0, 2.0, 1.0, 2.5, 2.0, 2000},
            {0, 47, 0, 82, 48, 47, 85, 83, 48, 95, 86, 191, 193}, 120,
            {0, 95999, 0, 167998, 96000, 95999, 168001, 167999, 96000, 191999, 168002, 383999,
             384001}, 240000},
        // One frame of ramp up (0.05 s at 24 fps): it shows first_frame while
        // upEndIn is one lower.
        ConstructionCase{"OneFrameRampUp", {240, 48, 191, 24.0, 0.05, 1.0, 1.0, 2.0, 1.0, 2000},
            {48, 48, 48, 47, 49, 102, 49, 155, 103, 126, 157, 191, 192}, 175,
            {96000, 97999, 96000, 98999, 98000, 204499, 99001, 311999, 204500, 252499, 312001,
             383999, 384000}, 348500},
        ConstructionCase{"OneFrameRampDown", {240, 48, 191, 24.0, 1.0, 0.05, 1.0, 2.0, 1.0, 2000},
            {48, 71, 48, 83, 72, 125, 85, 191, 126, 126, 193, 191, 192}, 175,
            {96000, 143999, 96000, 167999, 144000, 250499, 168001, 380999, 250500, 252499, 381001,
             383999, 384000}, 348500},
        // Near the overlap threshold the snapping leaves the full-speed section
        // ending two below its start: k = -1, the ramp down starts on the ramp
        // up's last output position and the count includes the -1.
        ConstructionCase{"FullSpeedOfMinusOneFrame", {240, 38, 76, 24.0, 0.25, 0.25, 0.5, 6.5, 1.5, 2000},
            {76, 81, 38, 56, 82, 80, 63, 50, 81, 86, 57, 76, 78}, 195,
            {152000, 163999, 76000, 117997, 164000, 162153, 118004, 105999, 162154, 174153, 106006,
             153999, 154001}, 391487},
        // Inputs that look odd but stay well defined are computed as given.
        ConstructionCase{"FrameRateZero", {240, 48, 191, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000},
            {48, 47, 48, 47, 48, 119, 49, 191, 120, 119, 193, 191, 192}, 168,
            {96000, 95999, 96000, 95999, 96000, 239999, 96001, 383999, 240000, 239999, 384001,
             383999, 384000}, 336000},
        ConstructionCase{"FrameRateBelowOne", {240, 48, 191, 0.5, 4.0, 6.0, 1.0, 2.0, 1.0, 2000},
            {48, 49, 48, 50, 50, 117, 52, 186, 118, 120, 188, 191, 192}, 169,
            {96000, 99999, 96000, 101999, 100000, 236499, 102001, 374999, 236500, 242499, 375001,
             383999, 384000}, 338500},
        ConstructionCase{"FirstFrameBeforeTheClip", {240, -10, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000},
            {-10, 13, -10, 25, 14, 78, 27, 155, 79, 102, 157, 191, 192}, 151,
            {-20000, 27999, -20000, 51999, 28000, 157999, 52001, 311999, 158000, 205999, 312001,
             383999, 384000}, 302000},
        // A clip without audio: the sample timeline is made of empty ramps.
        ConstructionCase{"NoAudio", {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 0},
            {48, 71, 48, 83, 72, 107, 85, 155, 108, 131, 157, 191, 192}, 180,
            {0, -1, 0, -1, 0, -2, 1, -3, -1, -2, -1, -1, 0}, -1}),
    [](const testing::TestParamInfo<ConstructionCase>& info) { return info.param.name; });
// clang-format on

TEST(TimelineConstruction, StoresTheArgumentsAndDerivedValues) {
    // A plain TEST, so it runs once on its own and not once per ConstructionCase.
    const VelocitorCore core = TypicalRequest().Build();
    EXPECT_EQ(core.upSeconds, 1.0);
    EXPECT_EQ(core.downSeconds, 1.0);
    EXPECT_EQ(core.startMultiplier, 1.0);
    EXPECT_EQ(core.fullMultiplier, 2.0);
    EXPECT_EQ(core.endMultiplier, 1.0);
    // The mean of the start and full speeds, (1 + 2) / 2. It isn't taken from the rounded
    // positions, which would give 35 / 23.
    EXPECT_EQ(core.upAverageMultiplier, 1.5);
    // Taken from the final positions, source span over output span: (191 - 157) / (131 - 108). The
    // full-speed section's end moves the ramp down's source start, so this average differs from
    // the nominal 1.5.
    EXPECT_EQ(core.downFrameAverageMultiplier, 34.0 / 23.0);
    // The same quotient on the sample timeline, (383999 - 312001) / (263999 - 216000). Frame and
    // sample lookups need separate averages because their rounding differs.
    EXPECT_EQ(core.downSampleAverageMultiplier, 71998.0 / 47999.0);
    EXPECT_EQ(core.samplesPerFrame, 2000);
    EXPECT_EQ(core.inputFrameCount, 240);
    // 240 frames * 2000 samples per frame.
    EXPECT_EQ(core.inputSampleCount, 480000);
}

TEST(TimelineConstruction, MissingRampDownDividesByMinusOne) {
    // No ramp down (D = 0): the frame average is (191 - 193) / (0 - 1).
    const VelocitorCore core = RampConfig{240, 48, 191, 24.0, 1.0, 0.0, 1.0, 2.0, 1.0, 2000}.Build();
    EXPECT_EQ(core.downFrameAverageMultiplier, 2.0);
    // On the sample side the empty ramp gives (383999 - 384001) / (251999 - 252000), again -2 /
    // -1.
    EXPECT_EQ(core.downSampleAverageMultiplier, 2.0);
}

// A ramp down of one output position has an output span of 0, so the usual quotient would divide
// by zero, and the end speed is stored instead.
TEST(TimelineConstruction, OneFrameRampDownStoresTheEndSpeedAsItsAverage) {
    // One sample per frame makes the sample ramp a single position as well; with 2000 it would
    // span 2000 samples. The end speed 1.5 differs from the start speed 1.0 and the full speed
    // 2.0, so the checks can tell which one was stored.
    RampConfig config{240, 48, 191, 24.0, 1.0, 0.05, 1.0, 2.0, 1.5, 1};
    const VelocitorCore core = config.Build();
    // These are ASSERTs because the averages below test the special case only if both ramps really
    // have a zero span.
    ASSERT_EQ(core.frameTimeline.downStartOut, core.frameTimeline.downEndOut);
    ASSERT_EQ(core.sampleTimeline.downStartOut, core.sampleTimeline.downEndOut);
    EXPECT_EQ(core.downFrameAverageMultiplier, 1.5);
    EXPECT_EQ(core.downSampleAverageMultiplier, 1.5);
}

TEST(DefaultConstruction, EveryFieldIsZero) {
    // A const object without an initializer compiles only while the class itself provides for the
    // initial values of its members.
    const VelocitorCore core;
    EXPECT_EQ(core.upSeconds, 0.0);
    EXPECT_EQ(core.downSeconds, 0.0);
    EXPECT_EQ(core.startMultiplier, 0.0);
    EXPECT_EQ(core.fullMultiplier, 0.0);
    EXPECT_EQ(core.endMultiplier, 0.0);
    EXPECT_EQ(core.upAverageMultiplier, 0.0);
    EXPECT_EQ(core.downFrameAverageMultiplier, 0.0);
    EXPECT_EQ(core.downSampleAverageMultiplier, 0.0);
    EXPECT_EQ(core.samplesPerFrame, 0);
    EXPECT_EQ(core.inputFrameCount, 0);
    EXPECT_EQ(core.outputFrameCount, 0);
    EXPECT_EQ(core.inputSampleCount, 0);
    EXPECT_EQ(core.outputSampleCount, 0);
    // Empty braces value-initialize the array, so this compares with thirteen zeros.
    EXPECT_EQ(Positions(core.frameTimeline), FramePositions{});
    EXPECT_EQ(Positions(core.sampleTimeline), SamplePositions{});
}

TEST(DefaultConstruction, LookupsOnTheEmptyRecordAreDefined) {
    // All speeds are 0, so every position maps to source position 0.
    const VelocitorCore core;
    // The two limits are included because going one step beyond them, or subtracting a position
    // from them, can leave the 32-bit range.
    for (const std::int32_t n : {std::numeric_limits<std::int32_t>::min(), -1, 0, 1,
                                 std::numeric_limits<std::int32_t>::max()}) {
        // The first tuple element is the source frame.
        EXPECT_EQ(std::get<0>(core.GetAdjustedFrameProperties(n)), 0) << n;
        EXPECT_EQ(core.GetAdjustedSampleNumber(n), 0) << n;
    }
    // Sample positions are 64-bit, so their upper limit needs a check of its own beyond the 32-bit
    // values in the loop.
    EXPECT_EQ(core.GetAdjustedSampleNumber(std::numeric_limits<std::int64_t>::max()), 0);
}

// Covers copy assignment and copy construction with one list of checks. A field added to
// VelocitorCore has to be added here by hand.
TEST(Copying, CopiesEveryField) {
    const VelocitorCore original = DefaultsOn300Frames().Build();
    // Starts with every field zero, so a nonzero value found later must have come from the
    // assignment.
    VelocitorCore assigned;
    assigned = original;
    const VelocitorCore copied(original);
    // The cast gives both pointers the same type; without it the braced list would mix const and
    // non-const pointers and its element type could not be deduced.
    for (const VelocitorCore* copy : {static_cast<const VelocitorCore*>(&assigned), &copied}) {
        EXPECT_EQ(copy->upSeconds, original.upSeconds);
        EXPECT_EQ(copy->downSeconds, original.downSeconds);
        EXPECT_EQ(copy->startMultiplier, original.startMultiplier);
        EXPECT_EQ(copy->fullMultiplier, original.fullMultiplier);
        EXPECT_EQ(copy->endMultiplier, original.endMultiplier);
        EXPECT_EQ(copy->upAverageMultiplier, original.upAverageMultiplier);
        EXPECT_EQ(copy->downFrameAverageMultiplier, original.downFrameAverageMultiplier);
        EXPECT_EQ(copy->downSampleAverageMultiplier, original.downSampleAverageMultiplier);
        EXPECT_EQ(copy->samplesPerFrame, original.samplesPerFrame);
        EXPECT_EQ(copy->inputFrameCount, original.inputFrameCount);
        EXPECT_EQ(copy->outputFrameCount, original.outputFrameCount);
        EXPECT_EQ(copy->inputSampleCount, original.inputSampleCount);
        EXPECT_EQ(copy->outputSampleCount, original.outputSampleCount);
        EXPECT_EQ(Positions(copy->frameTimeline), Positions(original.frameTimeline));
        EXPECT_EQ(Positions(copy->sampleTimeline), Positions(original.sampleTimeline));
    }
}

// Overlapping ramps, each with the number Cu + Cd + 1 in the message. That
// number is not the exact threshold: the snapping of the full-speed section
// moves it (79 is printed for the 400-frame clip, yet 80 apart still fails).
struct OverlapCase {
    const char* name;
    RampConfig config;
    // Cu and Cd are the source frames the two ramps cover. In FarInside each ramp has 23 steps at
    // 1.5, or 34.5, rounded to 35, which makes 36 frames with the first one counted; 36 + 36 + 1 =
    // 73.
    int printedDistance;
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name << " " << c.config; }

// Kept apart from TimelineConstruction because these configurations throw while being built and so
// have no timelines to compare.
class OverlappingRamps : public testing::TestWithParam<OverlapCase> {};

TEST_P(OverlappingRamps, AreRejectedWithTheDistanceTheyNeed) {
    const OverlapCase& c = GetParam();
    // The whole message is compared, so a change to its wording or punctuation in the library must
    // be repeated here.
    const std::string expected =
        "Ramps cannot overlap! For this clip, first_frame and last_frame must be at least " +
        std::to_string(c.printedDistance) + " frames apart!";
    try {
        c.config.Build();
        // Reached only if Build returns. Without it an accepted configuration would pass, since
        // the check in the handler would not run. An exception of another type isn't caught here,
        // and GoogleTest reports it as a failure.
        ADD_FAILURE() << "accepted " << c.config;
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

// Together with the construction cases these mark both sides of the limit. EndsMeet is 71 apart
// and rejected, while RampsTouching, with the same speeds and durations, is 72 apart and accepted,
// although the message says 73. For the 400-frame clip, 80 apart is rejected and
// FirstAcceptedOf400, at 81, is accepted. FirstAfterLast has a negative distance and gets the same
// message.
INSTANTIATE_TEST_SUITE_P(
    Examples, OverlappingRamps,
    testing::Values(
        OverlapCase{"FarInside", {240, 48, 100, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000}, 73},
        OverlapCase{"EndsMeet", {240, 48, 119, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000}, 73},
        OverlapCase{"Apart78", {400, 152, 230, 24.0, 0.25, 0.5, 1.5, 8.0, 1.5, 2000}, 79},
        OverlapCase{"Apart79", {400, 152, 231, 24.0, 0.25, 0.5, 1.5, 8.0, 1.5, 2000}, 79},
        OverlapCase{"Apart80", {400, 152, 232, 24.0, 0.25, 0.5, 1.5, 8.0, 1.5, 2000}, 79},
        OverlapCase{"DefaultsWithBothRamps", {300, 100, 150, 29.0, 2.5862069, 2.5862069, 1.0, 2.0,
                                              1.0, 1601}, 225},
        OverlapCase{"FirstAfterLast", {240, 191, 48, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000}, 73}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

}  // namespace
