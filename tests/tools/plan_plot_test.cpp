// velocitor-plan's plot: an SVG a real renderer reads without complaint, a
// PNG that is that SVG's picture, text that stays inside the picture and
// clear of other text whatever the clip's numbers, and ranges that show
// single frames, repeats and steps back.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_tool.h"
#include "rendered_svg.h"

namespace tooltest {
namespace {

// Gives an empty string when the file cannot be opened, so a plot that was not written shows up in
// the callers' checks on its contents.
std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The SVG the tool writes for a request, and, when asked, its PNG too.
std::string PlotSvg(const std::vector<std::string>& arguments, const std::string& name,
                    const std::string& pngPath = "") {
    // The name keeps the scratch files of different requests apart, so callers pass one that fits
    // the request.
    const std::string svg = ScratchPath(name + ".svg");
    std::vector<std::string> all = With(arguments, {"--svg", svg});
    // The PNG is asked for in the same run as the SVG, so both pictures come from one plan.
    if (!pngPath.empty()) all = With(all, {"--png", pngPath});
    const ProcessResult plan = RunPlan(all);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning void.
    // After a failure the test goes on with whatever text could be read.
    EXPECT_TRUE(plan.exited && plan.exitCode == 0) << Describe(plan);
    EXPECT_EQ(plan.err, "");
    std::string text = FileContents(svg);
    // Removed only after its text has been read. The PNG, if any, stays for the caller to decode
    // and remove.
    std::remove(svg.c_str());
    return text;
}

// Every text element of the plot by its id, with the text it shows.
std::map<std::string, std::string> Texts(const std::string& svg) {
    // Keyed by id, so two texts with the same id would leave one entry, the later one.
    std::map<std::string, std::string> texts;
    const std::string start = "<text id=\"";
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const std::size_t idStart = at + start.size();
        const std::size_t idEnd = svg.find('"', idStart);
        // Skips the attributes after the id up to the end of the opening tag: <text id="a"
        // x="5">after</text> gives "after" for "a". The id must be the first attribute, and the
        // text is kept as the SVG spells it, escapes included.
        const std::size_t textStart = svg.find('>', idEnd) + 1;
        const std::size_t textEnd = svg.find("</text>", textStart);
        texts[svg.substr(idStart, idEnd - idStart)] = svg.substr(textStart, textEnd - textStart);
    }
    return texts;
}

// Moves on by one character after each match, so overlapping matches would count too; the tags and
// attributes searched for here cannot overlap themselves.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// One request to plot, used by both parameterized tests below: one checks labels and PNG, the
// other where the texts lie.
struct PlotCase {
    // Serves as test name and as scratch file name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> labels;  // texts the plot must show
};

class PlanPlot : public ::testing::TestWithParam<PlotCase> {};

// Checks the labels in the SVG's source, then draws that SVG and compares the result with the PNG
// the tool wrote in the same run.
TEST_P(PlanPlot, ShowsItsLabelsAndItsPngIsTheSvgsPicture) {
    const PlotCase& c = GetParam();
    const std::string png = ScratchPath(std::string(c.name) + ".png");
    const std::string svg = PlotSvg(c.arguments, c.name, png);
    // rfind with position 0 can match only at the very start, so this asks that the file begin
    // with the svg element, with nothing before it.
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    for (const std::string& label : c.labels) {
        // The angle brackets make it the whole text of an element: "ramp up" is not satisfied by
        // "ramp up 1".
        EXPECT_NE(svg.find(">" + label + "<"), std::string::npos) << "no label " << label;
    }

    const RenderedSvg rendered(svg);
    const Pixels expected = rendered.Draw();
    const Pixels written = DecodePng(png);
    // The picture is already decoded into memory, so the file can go before the checks, and a
    // failed check leaves nothing behind.
    std::remove(png.c_str());
    EXPECT_EQ(written.width, expected.width);
    EXPECT_EQ(written.height, expected.height);
    // Pixels must be equal with no tolerance. EXPECT_TRUE on the comparison keeps a failure from
    // printing both pictures' pixels, which EXPECT_EQ would try to do.
    EXPECT_TRUE(written.argb == expected.argb) << "the PNG is not the SVG's picture";
}

TEST_P(PlanPlot, KeepsEveryTextInsideThePictureAndClearOfTheOthers) {
    const PlotCase& c = GetParam();
    const std::string svg = PlotSvg(c.arguments, c.name);
    const RenderedSvg rendered(svg);
    const std::map<std::string, std::string> texts = Texts(svg);
    // Guards the loop below, which would pass without checking anything if no text were found.
    ASSERT_GT(texts.size(), 10u);
    std::vector<std::pair<std::string, Box>> boxes;
    for (const auto& [id, text] : texts) {
        const Box ink = rendered.InkOf(id);
        // Touching the edge is allowed: a box may end exactly at the picture's width or height.
        EXPECT_TRUE(ink.left >= 0 && ink.top >= 0 && ink.right <= rendered.Width() && ink.bottom <= rendered.Height())
            << "\"" << text << "\" at " << Describe(ink) << " leaves the " << rendered.Width() << " x "
            << rendered.Height() << " picture";
        // Compares with the texts already handled, so each pair is checked once: 12 texts make 66
        // comparisons.
        for (const auto& [otherId, other] : boxes) {
            EXPECT_FALSE(ink.Overlaps(other)) << "\"" << text << "\" at " << Describe(ink) << " runs into \""
                                              << texts.at(otherId) << "\" at " << Describe(other);
        }
        // Added after the comparisons, or the text would be found to overlap itself.
        boxes.emplace_back(id, ink);
    }
}

// 17982 frames at 30000/1001 fps last just under 600 seconds. The ramp up takes 58 output frames,
// a sliver of the plot's width that still needs a readable label.
const std::vector<std::string> kTenMinutesAt2997 = {
    "--frames",     "17982", "--fps",          "29.97", "--audio-rate", "48000", "--first_frame", "5400",
    "--last_frame", "12600", "--full_multiplier", "4",  "--up_seconds", "2",     "--down_seconds", "2"};
// 647352 frames at 60000/1001 fps last just under 10800 seconds. Six-digit frame numbers and ramps
// of about one second make the labels long and their sections very narrow.
const std::vector<std::string> kThreeHoursAt5994 = {
    "--frames",     "647352", "--fps",          "59.94", "--audio-rate", "48000", "--first_frame", "200000",
    "--last_frame", "500000", "--full_multiplier", "4",  "--up_seconds", "1",     "--down_seconds", "1"};
// VelocitorRamps: the README's two ramps, and five close together.
const std::vector<std::string> kTwoRamps = {
    "--frames",     "600",     "--fps",          "24",     "--audio-rate", "48000", "--first_frame", "48,300",
    "--last_frame", "191,500", "--full_multiplier", "4,0.5", "--up_seconds", "1",   "--down_seconds", "1"};
// One down_seconds value serves all five ramps, while the other lists have one value per ramp. The
// last ramp up, 0.1 s, is only about 3 frames long at this rate.
const std::vector<std::string> kFiveRamps = {
    "--frames", "1800", "--fps", "30000/1001", "--audio-rate", "44100", "--first_frame", "100,400,700,1000,1300",
    "--last_frame", "300,600,900,1200,1500", "--full_multiplier", "3,0.5,4,0.25,2", "--end_multiplier",
    "1,1,1.5,1,0.75", "--up_seconds", "1,0.5,1,1,0.1", "--down_seconds", "0.5", "--ease",
    "linear,smooth,smooth,linear,smooth"};
// At a quarter of the speed a source frame is shown about four times in a row, which gives the
// repeats and the step back that the range tests look for.
const std::vector<std::string> kQuarterSpeedAt24 = {
    "--frames",     "1440", "--fps",          "24",   "--audio-rate", "48000", "--first_frame", "576",
    "--last_frame", "600",  "--full_multiplier", "0.25", "--up_seconds", "0.5", "--down_seconds", "0.5"};

// The durations in the labels follow from frames and rate: 48 frames at 24 fps are 2.00 s, 5 at 25
// fps are 0.20 s, and 687 at 24 fps are 28.625 s. The clips go from three output frames to
// hundreds of thousands, and LongNumbersEverywhere has the widest numbers, to strain the layout at
// both ends.
INSTANTIATE_TEST_SUITE_P(
    Requests, PlanPlot,
    ::testing::Values(
        PlotCase{"Typical",
                 TypicalRequest(),
                 {"before", "ramp up", "full speed", "ramp down", "after", "source frame", "multiplier (\u00d7)",
                  "output frame", "output time (s) at 24 fps", "first_frame 48", "last_frame 191",
                  "last source frame 239", "48 frames, 2.00 s", "source frame shown", "one output frame"}},
        PlotCase{"EmptySectionsAtNtscRate",
                 {"--frames", "300", "--fps", "30000/1001", "--audio-rate", "48000"},
                 {"ramp up", "full speed", "ramp down", "output time (s) at 30000/1001 fps (29.970)"}},
        PlotCase{"PastTheSourceEnd",
                 {"--frames", "240", "--fps", "24", "--first_frame", "0", "--last_frame", "191", "--end_multiplier",
                  "1.5", "--up_seconds", "1", "--down_seconds", "1"},
                 {"ramp up", "after", "last source frame 239"}},
        PlotCase{"ShortClip", {"--frames", "20", "--fps", "25"}, {"ramp up", "full speed", "5 frames, 0.20 s"}},
        PlotCase{"ThreeOutputFrames",
                 {"--frames", "5", "--fps", "25", "--full_multiplier", "1", "--up_seconds", "0", "--down_seconds", "0"},
                 {"full speed", "3 frames, 0.12 s"}},
        PlotCase{"LongClip", {"--frames", "500000", "--fps", "60", "--first_frame", "1000"}, {"before", "ramp up"}},
        PlotCase{"TenMinutesRampedToFourTimes",
                 kTenMinutesAt2997,
                 {"last source frame 17981", "ramp up", "58 frames, 1.94 s", "full speed", "ramp down"}},
        PlotCase{"TenMinutesBothRamps",
                 With(kTenMinutesAt2997, {"--range", "ramps"}),
                 {"output frames 5393 to 5464", "output frames 7179 to 7250", "first_frame 5400",
                  "last_frame 12600"}},
        PlotCase{"ThreeHoursAt5994",
                 kThreeHoursAt5994,
                 {"last source frame 647351", "ramp up", "ramp down", "59 frames, 0.98 s"}},
        PlotCase{"ThreeHoursBothRamps",
                 With(kThreeHoursAt5994, {"--range", "ramps"}),
                 {"output frames 199993 to 200065", "output frames 274979 to 275051", "one output frame"}},
        PlotCase{"LongNumbersEverywhere",
                 {"--frames", "2000000", "--fps", "4294967295/4294967291", "--audio-rate", "2147483647",
                  "--first_frame", "1234567", "--last_frame", "1999998", "--start_multiplier", "1.23456789",
                  "--full_multiplier", "31.987654321", "--end_multiplier", "0.987654321", "--up_seconds", "0.1234567",
                  "--down_seconds", "3.7654321"},
                 {"last source frame 1999999"}},
        PlotCase{"QuarterSpeedRamps",
                 With(kQuarterSpeedAt24, {"--range", "ramps"}),
                 {"repeats the source frame before it", "source steps back", "one output frame"}},
        PlotCase{"TwoRamps",
                 kTwoRamps,
                 {"VelocitorRamps, 2 ramps: 600 source frames at 24 fps (25.000 s) retimed to 687 frames (28.625 s)",
                  "ramp up 1", "full speed 1", "ramp down 1", "between 1 and 2", "108 frames, 4.50 s", "ramp up 2",
                  "full speed 2", "330 frames, 13.75 s", "ramp down 2", "after 2", "1: first_frame 48",
                  "1: last_frame 191", "2: first_frame 300", "2: last_frame 500", "last source frame 599"}},
        PlotCase{"FiveRampsAtNtscRate",
                 kFiveRamps,
                 {"ramp up 1", "between 2 and 3", "ramp down 5", "5: last_frame 1500", "3: first_frame 700"}},
        PlotCase{"FiveRampsRange",
                 With(kFiveRamps, {"--range", "ramps"}),
                 {"ramp up 1", "ramp down 5", "4: first_frame 1000"}},
        PlotCase{"SingleFrameRange",
                 With(kQuarterSpeedAt24, {"--range", "632:632"}),
                 {"ramp down", "Showing output frames 632 to 632."}}),
    [](const ::testing::TestParamInfo<PlotCase>& info) { return std::string(info.param.name); });

TEST(PlanPlotRange, MarksEveryFrameOfBothRampsOfAThreeHourClip) {
    const std::string svg = PlotSvg(With(kThreeHoursAt5994, {"--range", "ramps"}), "three-hours-markers");
    // Two windows of 73 frames, each frame marked in both panels; the legend
    // has one more.
    EXPECT_EQ(Count(svg, "<circle "), 2u * 2u * 73u + 1u);
}

// Uses the tool's own CSV as the measure for the SVG, so the number of rings need not be written
// down here.
TEST(PlanPlotRange, MarksTheStepBackAndTheRepeatsOfASlowMotionRamp) {
    const std::string svg = PlotSvg(With(kQuarterSpeedAt24, {"--range", "600:640"}), "slow-motion");
    // 594 to 593 at output frame 632, the only step back; the legend's
    // triangle is the second path.
    EXPECT_EQ(Count(svg, "fill=\"#d0102a\""), 2u);
    // Repeats are rings: the source frames of output frames 600 to 640 with
    // the one before them the same.
    const ProcessResult csv = RunPlan(With(kQuarterSpeedAt24, {"--range", "599:640", "--csv", "-"}));
    // Starts at 599, one frame before the plotted range, so that frame 600 has a predecessor to be
    // compared with. The 42 frames and the header line make 43 rows.
    const std::vector<CsvRow> rows = ParseCsv(csv.out);
    ASSERT_EQ(rows.size(), 43u);
    std::size_t repeats = 0;
    // Row 0 is the header and row 1 is frame 599, so the first comparison is frame 600 with 599.
    // Field 1 is the source frame, compared as text.
    for (std::size_t i = 2; i < rows.size(); ++i) repeats += rows[i].fields[1] == rows[i - 1].fields[1] ? 1 : 0;
    // Makes sure that the request does repeat frames often; with no repeats the ring count below
    // would prove little.
    EXPECT_GT(repeats, 20u);
    EXPECT_EQ(Count(svg, "fill=\"white\" stroke="), repeats + 1);  // and the legend's
}

TEST(PlanPlotRange, DrawsNothingButTheRangeOfAWholeClip) {
    // The whole clip as a range is the plot without one, but for the line
    // saying what is shown.
    const std::string whole = PlotSvg(TypicalRequest(), "whole");
    // The typical request is retimed to 180 frames, so 0:179 is all of it.
    const std::string ranged = PlotSvg(With(TypicalRequest(), {"--range", "0:179"}), "whole-range");
    // The added line of text rules out comparing the two files whole, so the number of frame marks
    // is compared instead.
    EXPECT_EQ(Count(ranged, "<circle "), Count(whole, "<circle "));
    EXPECT_NE(ranged.find(">Showing output frames 0 to 179.<"), std::string::npos);
    EXPECT_EQ(whole.find(">Showing "), std::string::npos);
}

}  // namespace
}  // namespace tooltest
