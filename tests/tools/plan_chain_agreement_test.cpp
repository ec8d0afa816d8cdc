// velocitor-plan with several ramps and VelocitorRamps through the minimal
// host agree. For every chain of a table, the tool's CSV names, output frame
// by output frame, the source frame the plugin shows, the text it publishes,
// the ramp it puts in the frame's VelocitorRamp property and the sample it
// plays at the frame's start; the JSON's block of sections per ramp covers
// the output frame by frame with the plugin's section names and ramp
// numbers (a ramp's "before" section being the frames after the previous
// ramp); and a chain one refuses the other refuses with the same message.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chain_call.h"
#include "plan_tool.h"
#include "velocitor/minimal_host.h"

namespace tooltest {
namespace {

using nlohmann::json;

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;
constexpr char kVariable[] = "plan";

struct ChainRequest {
    std::string name;
    ChainCall call;
    std::int32_t frames = 600;
    std::uint32_t fpsNumerator = 24;
    std::uint32_t fpsDenominator = 1;
    std::int32_t audioRate = 48000;
    // A refused chain: the start of the message both sides give.
    std::string refusalStart{};
};

void PrintTo(const ChainRequest& r, std::ostream* out) { *out << r.name; }

std::vector<std::string> ToolArguments(const ChainRequest& r) {
    return With({"--frames", std::to_string(r.frames), "--fps",
                 std::to_string(r.fpsNumerator) + "/" + std::to_string(r.fpsDenominator), "--audio-rate",
                 std::to_string(r.audioRate), "--script_variable", kVariable},
                ToolOptions(r.call));
}

minihost::SourceClipOptions ClipOf(const ChainRequest& r) {
    // 24 bits of the source sample's number in every sample: enough to name
    // every sample of these clips.
    return minihost::ClipOptions(r.frames, r.fpsNumerator, r.fpsDenominator, r.audioRate, SAMPLE_INT32, 1);
}

struct PluginFrame {
    int source = 0;
    std::string text;
    std::int64_t ramp = -1;
    std::vector<std::uint8_t> startSample;  // empty past the audio's end
};

struct PluginRun {
    std::optional<std::string> refusal;
    std::vector<PluginFrame> frames;
    std::int64_t audioSampleCount = 0;
};

PluginRun RunPlugin(const ChainRequest& r) {
    minihost::Environment env;
    env.LoadPlugin(kPluginPath);
    PluginRun run;
    std::vector<minihost::NamedArg> arguments = NamedArguments(r.call);
    arguments.push_back({"script_variable", AVSValue(kVariable)});
    PClip retimed;
    try {
        retimed = env.Call("VelocitorRamps", {AVSValue(minihost::MakeSourceClip(ClipOf(r)))}, arguments).AsClip();
    } catch (const AvisynthError& error) {
        run.refusal = error.msg;
        return run;
    }
    const VideoInfo& vi = retimed->GetVideoInfo();
    run.audioSampleCount = vi.num_audio_samples;
    for (int n = 0; n < vi.num_frames; ++n) {
        PluginFrame frame;
        const PVideoFrame picture = retimed->GetFrame(n, &env);
        frame.source = minihost::FrameNumberOf(picture);
        const std::optional<AVSValue> text = env.FindVar(kVariable);
        frame.text = text ? text->AsString("") : "<no variable>";
        int error = 0;
        frame.ramp = env.propGetInt(env.getFramePropsRO(picture), "VelocitorRamp", 0, &error);
        if (error != 0) frame.ramp = -1;
        if (vi.num_audio_samples > 0 && vi.AudioSamplesFromFrames(n) < vi.num_audio_samples) {
            frame.startSample.resize(static_cast<std::size_t>(vi.BytesPerAudioSample()));
            retimed->GetAudio(frame.startSample.data(), vi.AudioSamplesFromFrames(n), 1, &env);
        }
        run.frames.push_back(frame);
    }
    return run;
}

void ExpectCsvAgreement(const ChainRequest& r, const std::vector<CsvRow>& rows, const PluginRun& plugin) {
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].fields.back(), "ramp");
    ASSERT_EQ(rows.size() - 1, plugin.frames.size());
    const minihost::SourceClipOptions clip = ClipOf(r);
    for (std::size_t n = 0; n < plugin.frames.size(); ++n) {
        const std::vector<std::string>& f = rows[n + 1].fields;
        const PluginFrame& p = plugin.frames[n];
        ASSERT_EQ(f.size(), 8u) << "CSV row " << n;
        // The tool names the ramp's source frame, the plugin shows the
        // clip's end frame where that lies outside the clip.
        const long long shown = std::clamp<long long>(std::stoll(f[1]), 0, r.frames - 1);
        // The first difference is enough to see the fault.
        ASSERT_EQ(shown, p.source) << "output frame " << n;
        ASSERT_EQ(f[4], p.text) << "output frame " << n;
        ASSERT_EQ(std::stoll(f[7]), p.ramp) << "output frame " << n;
        if (!p.startSample.empty()) {
            ASSERT_FALSE(f[5].empty()) << "output frame " << n;
            ASSERT_EQ(minihost::ExpectedSample(clip, std::stoll(f[5])), p.startSample)
                << "output frame " << n << ": the tool's audio_source_sample " << f[5]
                << " is not what the plugin plays there";
        }
    }
}

// Each ramp's block of sections, in order, covers the output frames one
// after another; every frame of a section carries that section's name and
// its ramp number in the plugin.
void ExpectJsonAgreement(const json& plan, const ChainRequest& r, const PluginRun& plugin) {
    ASSERT_EQ(plan.at("function"), "VelocitorRamps");
    EXPECT_EQ(plan.at("retimed").at("frames"), plugin.frames.size());
    if (r.audioRate != 0) {
        EXPECT_EQ(plan.at("retimed").at("audio_samples"), plugin.audioSampleCount);
    }
    const json& ramps = plan.at("ramps");
    ASSERT_EQ(ramps.size(), r.call.firstFrame.size());
    std::int64_t next = 0;
    for (std::size_t i = 0; i < ramps.size(); ++i) {
        const json& ramp = ramps[i];
        const std::int64_t number = static_cast<std::int64_t>(i) + 1;
        EXPECT_EQ(ramp.at("number"), number);
        EXPECT_EQ(ramp.at("first_frame"), r.call.firstFrame[i]);
        EXPECT_EQ(ramp.at("output").at("first"), next) << "ramp " << number;
        for (const json& section : ramp.at("sections")) {
            if (section.at("frames") == 0) continue;
            const std::string name = section.at("name");
            const std::int64_t first = section.at("output").at("first");
            const std::int64_t last = section.at("output").at("last");
            ASSERT_EQ(first, next) << "ramp " << number << ", " << name;
            ASSERT_LT(last, static_cast<std::int64_t>(plugin.frames.size())) << "ramp " << number << ", " << name;
            // The frames before a ramp's ramp up still belong to the ramp
            // before it (none before the first).
            const std::int64_t expectedRamp = name == "before" ? number - 1 : number;
            for (std::int64_t n = first; n <= last; ++n) {
                const PluginFrame& p = plugin.frames[static_cast<std::size_t>(n)];
                ASSERT_NE(p.text.find(":section:" + name), std::string::npos)
                    << "output frame " << n << " is in \"" << name << "\" of ramp " << number
                    << " by the tool, the plugin says " << p.text;
                ASSERT_EQ(p.ramp, expectedRamp) << "output frame " << n;
            }
            next = last + 1;
        }
        EXPECT_EQ(ramp.at("output").at("last"), next - 1) << "ramp " << number;
    }
    EXPECT_EQ(next, static_cast<std::int64_t>(plugin.frames.size()));
}

class PlanChainAgreement : public testing::TestWithParam<ChainRequest> {};

TEST_P(PlanChainAgreement, FramesSamplesSectionsAndRefusalsAreThePlugins) {
    const ChainRequest& r = GetParam();
    const PluginRun plugin = RunPlugin(r);
    const ProcessResult csv = RunPlan(With(ToolArguments(r), {"--csv", "-"}));
    ASSERT_TRUE(csv.exited) << Describe(csv);
    if (!r.refusalStart.empty()) {
        ASSERT_TRUE(plugin.refusal) << "the plugin accepted the chain";
        EXPECT_EQ(plugin.refusal->rfind(r.refusalStart, 0), 0u) << *plugin.refusal;
        EXPECT_EQ(csv.exitCode, 1) << Describe(csv);
        EXPECT_EQ(csv.err, *plugin.refusal + "\n");
        EXPECT_EQ(csv.out, "");
        return;
    }
    ASSERT_FALSE(plugin.refusal) << *plugin.refusal;
    ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
    ExpectCsvAgreement(r, ParseCsv(csv.out), plugin);

    const ProcessResult plan = RunPlan(With(ToolArguments(r), {"--json"}));
    ASSERT_TRUE(plan.exited && plan.exitCode == 0) << Describe(plan);
    ExpectJsonAgreement(json::parse(plan.out), r, plugin);
}

std::vector<ChainRequest> Chains() {
    std::vector<ChainRequest> chains;
    chains.push_back({"two ramps, 4x and half speed", TwoRampCall()});
    {
        // Speeds above and below 1, ends that differ from 1, smooth and
        // linear ramps mixed, at an NTSC rate with 44.1 kHz audio.
        ChainCall call;
        call.firstFrame = {100, 400, 700, 1000, 1300};
        call.lastFrame = {300, 600, 900, 1200, 1500};
        call.startMultiplier = 0.75f;
        call.fullMultiplier = {3, 0.5f, 4, 0.25f, 2};
        call.endMultiplier = {1, 1, 1.5f, 1, 0.75f};
        call.upSeconds = {1, 0.5f, 1, 1, 0.1f};
        call.downSeconds = {0.5f};
        call.ease = {"linear", "smooth", "smooth", "linear", "smooth"};
        chains.push_back({"five ramps, mixed speeds and eases", call, 1800, 30000, 1001, 44100});
    }
    {
        // The second ramp starts at the first frame the first one leaves.
        ChainCall call = TwoRampCall();
        call.firstFrame = {48, 192};
        call.lastFrame = {191, 400};
        chains.push_back({"adjacent ramps", call});
    }
    {
        ChainCall call = TwoRampCall();
        call.ease = {"smooth"};
        chains.push_back({"two ramps without audio, one ease for both", call, 600, 25, 1, 0});
    }
    {
        ChainCall call = TwoRampCall();
        call.fullMultiplier = {4, 0.5f, 2};
        chains.push_back({"a list of another length", call, 600, 24, 1, 48000,
                          "Velocitor: full_multiplier has 3 values for 2 ramps"});
    }
    {
        // An end speed of 2 leaves the first ramp at last_frame + 2.
        ChainCall call = TwoRampCall();
        call.firstFrame = {48, 192};
        call.endMultiplier = {2, 1};
        chains.push_back({"a ramp starting before the previous one ended", call, 600, 24, 1, 48000,
                          "Velocitor: ramp 2: "});
    }
    {
        ChainCall call = TwoRampCall();
        call.lastFrame = {191, 320};
        call.fullMultiplier = {4, 8};
        chains.push_back({"a ramp too short for its own ramps", call, 600, 24, 1, 48000,
                          "Velocitor: ramp 2: Ramps cannot overlap!"});
    }
    {
        ChainCall call = TwoRampCall();
        call.ease = {"smooth", "Smooth"};
        chains.push_back({"an unknown ease", call, 600, 24, 1, 48000, "Velocitor: ramp 2: "});
    }
    return chains;
}

INSTANTIATE_TEST_SUITE_P(Chains, PlanChainAgreement, testing::ValuesIn(Chains()),
                         [](const testing::TestParamInfo<ChainRequest>& info) {
                             std::string name;
                             for (char ch : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name.substr(0, 40);
                         });

}  // namespace
}  // namespace tooltest
