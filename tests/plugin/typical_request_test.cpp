// The typical request end to end: 240 frames at 24 fps retimed to 180, each
// output frame the unchanged source frame the ramp names, and the script
// variable that describes it set before the source frame is asked for.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

// A child that notes, whenever a frame is asked of it, the value the script
// variable has at that moment.
class VariableWitness final : public IClip {
public:
    VariableWitness(PClip child, const minihost::Environment& env, std::string variable)
        : child_(std::move(child)), env_(env), variable_(std::move(variable)) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        seen.emplace_back(n, plugintest::VariableText(env_, variable_));
        return child_->GetFrame(n, env);
    }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child_->GetAudio(buf, start, count, env);
    }
    int __stdcall SetCacheHints(int cachehints, int frame_range) override {
        return child_->SetCacheHints(cachehints, frame_range);
    }
    const VideoInfo& __stdcall GetVideoInfo() override { return child_->GetVideoInfo(); }

    std::vector<std::pair<int, std::optional<std::string>>> seen;

private:
    PClip child_;
    const minihost::Environment& env_;
    std::string variable_;
};

class TypicalRequest : public testing::Test {
protected:
    PClip Retime(const PClip& source, const char* variable = "ramp") {
        return plugintest::CallVelocitor(*plugin_.env, source, plugintest::TypicalArguments(variable));
    }
    IScriptEnvironment* Env() { return plugin_.env.get(); }

    plugintest::LoadedPlugin plugin_;
};

TEST_F(TypicalRequest, OutputFrame100IsSourceFrame141AndTheVariableIsSetFirst) {
    auto* witness = new VariableWitness(minihost::MakeSourceClip(plugintest::TypicalClip()), *plugin_.env, "ramp");
    const PClip child(witness);
    const PClip retimed = Retime(child);
    ASSERT_EQ(retimed->GetVideoInfo().num_frames, 180);

    const PVideoFrame frame = retimed->GetFrame(100, Env());
    EXPECT_EQ(minihost::FrameNumberOf(frame), 141);
    const std::vector<std::pair<int, std::optional<std::string>>> expected = {
        {141, "frame:141:multiplier:2.00000000000000000:section:full speed"}};
    EXPECT_EQ(witness->seen, expected);
}

TEST_F(TypicalRequest, EveryOutputFrameIsTheSourceFrameTheRampNames) {
    const VelocitorCore core = plugintest::TypicalCore();
    const minihost::Recorded child = minihost::Record(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = Retime(child.clip);
    std::vector<int> expectedRequests;
    for (int n = 0; n < 180; ++n) {
        const int source = std::get<0>(core.GetAdjustedFrameProperties(n));
        ASSERT_EQ(minihost::FrameNumberOf(retimed->GetFrame(n, Env())), source) << "output frame " << n;
        expectedRequests.push_back(source);
    }
    EXPECT_EQ(child.recorder->FrameRequests(), expectedRequests);
}

// Past the end of the retimed clip the ramp maps on; a source frame past
// the source's end is its last frame, one before its start its first: the
// child is never asked for a frame it does not have.
TEST_F(TypicalRequest, FramesPastTheSourcesEndAreItsLastFrame) {
    const minihost::Recorded child = minihost::Record(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = Retime(child.clip);
    retimed->GetFrame(180, Env());
    retimed->GetFrame(400, Env());
    retimed->GetFrame(-1, Env());
    EXPECT_EQ(child.recorder->FrameRequests(), (std::vector<int>{239, 239, 0}));
    // The variable still names the frame the ramp gives.
    EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"), "frame:-1:multiplier:1.00000000000000000:section:before");
}

struct VariableCase {
    int outputFrame;
    const char* text;
};

class VariableTexts : public TypicalRequest, public testing::WithParamInterface<VariableCase> {};

TEST_P(VariableTexts, PublishesTheExactText) {
    const PClip retimed = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()));
    retimed->GetFrame(GetParam().outputFrame, Env());
    EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(TypicalRequest, VariableTexts, testing::Values(
    VariableCase{0, "frame:0:multiplier:1.00000000000000000:section:before"},
    VariableCase{47, "frame:47:multiplier:1.00000000000000000:section:before"},
    VariableCase{48, "frame:48:multiplier:1.00000000000000000:section:ramp up"},
    // 1 + 12/23, correctly rounded at the 17th decimal.
    VariableCase{60, "frame:63:multiplier:1.52173913043478271:section:ramp up"},
    VariableCase{72, "frame:85:multiplier:2.00000000000000000:section:full speed"},
    VariableCase{100, "frame:141:multiplier:2.00000000000000000:section:full speed"},
    VariableCase{120, "frame:177:multiplier:1.47826086956521729:section:ramp down"},
    VariableCase{131, "frame:191:multiplier:1.00000000000000000:section:ramp down"},
    VariableCase{179, "frame:239:multiplier:1.00000000000000000:section:after"}),
    [](const testing::TestParamInfo<VariableCase>& info) {
        return "OutputFrame" + std::to_string(info.param.outputFrame);
    });
// clang-format on

// An end speed of 1.5 prints with all 17 decimals; the last output frame
// maps one past the source's last frame, unclamped.
TEST_F(TypicalRequest, FractionalEndMultiplierPrintsWithSeventeenDecimals) {
    const PClip retimed = plugintest::CallVelocitor(
        *plugin_.env, minihost::MakeSourceClip(plugintest::TypicalClip()),
        {{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(191)}, {"end_multiplier", AVSValue(1.5)},
         {"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}, {"script_variable", AVSValue("ramp")}});
    const int last = retimed->GetVideoInfo().num_frames - 1;
    ASSERT_EQ(last, 136);
    retimed->GetFrame(last, Env());
    EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"), "frame:240:multiplier:1.50000000000000000:section:after");
}

TEST_F(TypicalRequest, WithoutVariableNothingIsPublished) {
    for (const char* variable : {static_cast<const char*>(nullptr), ""}) {
        const PClip retimed = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), variable);
        EXPECT_EQ(minihost::FrameNumberOf(retimed->GetFrame(100, Env())), 141);
        EXPECT_FALSE(plugin_.env->FindVar("").has_value());
        EXPECT_FALSE(plugin_.env->FindVar("ramp").has_value());
    }
}

// The host keeps the first name pointer SetVar gets as the variable's key for
// as long as the environment lives, beyond the filter's life.
TEST_F(TypicalRequest, VariableNameOutlivesTheFilter) {
    {
        const PClip retimed = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), "ramp");
        retimed->GetFrame(100, Env());
    }
    const PClip other = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), "other");
    other->GetFrame(60, Env());
    ASSERT_NE(plugin_.env->VariableKey("ramp"), nullptr);
    EXPECT_EQ(std::string(plugin_.env->VariableKey("ramp")), "ramp");
    EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"),
              "frame:141:multiplier:2.00000000000000000:section:full speed");
}

}  // namespace
