// velocitor-plan's SVG plot: written, well-formed enough for a real renderer,
// and carrying the section labels and axis titles a reader needs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_tool.h"

namespace tooltest {
namespace {

constexpr char kRsvgConvert[] = VELOCITOR_RSVG_CONVERT;

std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PlotCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> labels;  // texts the plot must show
};

class PlanPlot : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlanPlot, RendersToAPngWithItsLabels) {
    const PlotCase& c = GetParam();
    const std::string svg = std::string(::testing::TempDir()) + "velocitor-plan-" + c.name + ".svg";
    const std::string png = std::string(::testing::TempDir()) + "velocitor-plan-" + c.name + ".png";
    const ProcessResult plan = RunPlan(With(c.arguments, {"--svg", svg}));
    ASSERT_TRUE(plan.exited && plan.exitCode == 0) << Describe(plan);

    const std::string text = FileContents(svg);
    EXPECT_EQ(text.rfind("<svg ", 0), 0u);
    for (const std::string& label : c.labels) {
        EXPECT_NE(text.find(">" + label + "<"), std::string::npos) << "no label " << label;
    }

    if (std::string(kRsvgConvert).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    const ProcessResult rendered = RunProcess(kRsvgConvert, {svg, "-o", png});
    ASSERT_TRUE(rendered.exited && rendered.exitCode == 0) << Describe(rendered);
    EXPECT_EQ(rendered.err, "");  // rsvg-convert warns about malformed SVG here
    const std::string image = FileContents(png);
    ASSERT_GT(image.size(), 8u);
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::remove(svg.c_str());
    std::remove(png.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PlanPlot,
    ::testing::Values(
        PlotCase{"Typical",
                 TypicalRequest(),
                 {"before", "ramp up", "full speed", "ramp down", "after", "source frame", "multiplier (\u00d7)",
                  "output frame", "output time (s) at 24 fps", "first_frame 48", "last_frame 191",
                  "last source frame 239", "48 frames, 2.00 s"}},
        PlotCase{"EmptySectionsAtNtscRate",
                 {"--frames", "300", "--fps", "30000/1001", "--audio-rate", "48000"},
                 {"ramp up", "full speed", "ramp down", "output time (s) at 30000/1001 fps (29.970)"}},
        PlotCase{"PastTheSourceEnd",
                 {"--frames", "240", "--fps", "24", "--first_frame", "0", "--last_frame", "191", "--end_multiplier",
                  "1.5", "--up_seconds", "1", "--down_seconds", "1"},
                 {"ramp up", "after", "last source frame 239"}},
        PlotCase{"ShortClip", {"--frames", "20", "--fps", "25"}, {"ramp up", "full speed", "5 frames, 0.20 s"}},
        PlotCase{"LongClip", {"--frames", "500000", "--fps", "60", "--first_frame", "1000"}, {"before", "ramp up"}}),
    [](const ::testing::TestParamInfo<PlotCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tooltest
