// Eased ramps through the plugin in the minimal host: ease="smooth" shows
// the smooth formulas' frames inside the ramps, with their multipliers in
// the script variable and the frame properties; ease="linear" is the call
// without it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/smooth_reference.h"
#include "plugin_host.h"

namespace {

plugintest::Arguments Eased(const char* ease) {
    plugintest::Arguments arguments = plugintest::TypicalArguments();
    arguments.push_back({"ease", AVSValue(ease)});
    return arguments;
}

// The variable's text for a place: 17 decimals, as the plugin writes them.
std::string TextOf(std::int64_t source, double multiplier, const std::string& section) {
    char number[64];
    std::snprintf(number, sizeof number, "%.17f", multiplier);
    return "frame:" + std::to_string(source) + ":multiplier:" + number + ":section:" + section;
}

class EasedRamps : public testing::Test {
protected:
    IScriptEnvironment* Env() { return plugin_.env.get(); }
    plugintest::LoadedPlugin plugin_;
};

// Every output frame of the typical request, eased: inside the ramps the
// smooth formulas' source frame and multiplier (from the tests' own
// reference), elsewhere the linear call's frame; the source is asked for
// exactly those frames, and the variable and properties say the same.
TEST_F(EasedRamps, SmoothShowsTheSmoothFormulasFramesInsideTheRamps) {
    const VelocitorCore linear = plugintest::TypicalCore();
    const minihost::Recorded child = minihost::Record(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = plugintest::CallVelocitor(*plugin_.env, child.clip, Eased("smooth"));
    ASSERT_EQ(retimed->GetVideoInfo().num_frames, linear.outputFrameCount);
    std::vector<int> expectedRequests;
    int eased = 0;
    for (int n = 0; n < linear.outputFrameCount; ++n) {
        const smoothref::Answer reference = smoothref::Frame(linear, n);
        plugintest::RampPlace expected = plugintest::PlaceInCore(linear, n);
        if (reference.where == smoothref::Where::SmoothUp || reference.where == smoothref::Where::SmoothDown) {
            expected.sourceFrame = static_cast<int>(reference.source);
            expected.multiplier = reference.multiplier;
            ++eased;
        }
        const PVideoFrame frame = retimed->GetFrame(n, Env());
        ASSERT_EQ(minihost::FrameNumberOf(frame), expected.sourceFrame) << "output frame " << n;
        EXPECT_EQ(plugintest::PlaceInProperties(frame), expected) << "output frame " << n;
        EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"),
                  TextOf(expected.sourceFrame, expected.multiplier, expected.section))
            << "output frame " << n;
        expectedRequests.push_back(expected.sourceFrame);
    }
    EXPECT_EQ(eased, 48);
    EXPECT_EQ(child.recorder->FrameRequests(), expectedRequests);
}

// Output frame 60: 12 * (1 + 0.5 * (34/23)(12/23)^2) = 14.41 rounds to 14
// steps past frame 48 (the linear ramp shows 63), at the speed
// 1 + (45/23)(12/23)^2 = 1 + 6480/12167.
TEST_F(EasedRamps, SmoothOutputFrame60ByHand) {
    const PClip retimed = plugintest::CallVelocitor(*plugin_.env, minihost::MakeSourceClip(plugintest::TypicalClip()),
                                                    Eased("smooth"));
    EXPECT_EQ(minihost::FrameNumberOf(retimed->GetFrame(60, Env())), 62);
    EXPECT_EQ(plugintest::VariableText(*plugin_.env, "ramp"),
              "frame:62:multiplier:1.53258814826991041:section:ramp up");
}

// "linear" gives exactly the call without ease, frame for frame and text
// for text, and the sound of both audio timelines sample for sample.
TEST_F(EasedRamps, LinearIsTheCallWithoutEase) {
    for (const bool synced : {false, true}) {
        plugintest::Arguments plain = plugintest::TypicalArguments();
        plain.push_back({"sync_audio", AVSValue(synced)});
        plugintest::Arguments linear = plain;
        linear.push_back({"ease", AVSValue("linear")});
        const PClip source = minihost::MakeSourceClip(plugintest::TypicalClip());
        const PClip a = plugintest::CallVelocitor(*plugin_.env, source, plain);
        const PClip b = plugintest::CallVelocitor(*plugin_.env, source, linear);
        ASSERT_EQ(a->GetVideoInfo().num_frames, b->GetVideoInfo().num_frames);
        ASSERT_EQ(a->GetVideoInfo().num_audio_samples, b->GetVideoInfo().num_audio_samples);
        for (int n = 0; n < a->GetVideoInfo().num_frames; ++n) {
            const PVideoFrame fa = a->GetFrame(n, Env());
            const std::optional<std::string> ta = plugintest::VariableText(*plugin_.env, "ramp");
            const PVideoFrame fb = b->GetFrame(n, Env());
            ASSERT_EQ(minihost::FrameNumberOf(fa), minihost::FrameNumberOf(fb)) << "output frame " << n;
            ASSERT_EQ(ta, plugintest::VariableText(*plugin_.env, "ramp")) << "output frame " << n;
        }
        const std::int64_t count = a->GetVideoInfo().num_audio_samples;
        const int width = a->GetVideoInfo().BytesPerAudioSample();
        std::vector<unsigned char> sa(static_cast<std::size_t>(count * width)), sb(sa.size());
        a->GetAudio(sa.data(), 0, count, Env());
        b->GetAudio(sb.data(), 0, count, Env());
        EXPECT_EQ(sa, sb) << (synced ? "synced" : "own timeline");
    }
}

}  // namespace
