// The defaults of left-out arguments, the single-precision narrowing of the
// floating ones and the integer frame rate: each call must build exactly the
// ramp the library builds from the resolved values, which the test spells
// out. Every output frame's properties are compared, so a default or a
// narrowing that differs anywhere in the ramp shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using plugintest::Arguments;

// The values the library should be given, in its own argument order.
struct ExpectedRamp {
    std::int32_t firstFrame;
    std::int32_t lastFrame;
    double framesPerSecond;
    double upSeconds;
    double downSeconds;
    double startMultiplier;
    double fullMultiplier;
    double endMultiplier;
};

struct DefaultsCase {
    const char* name;
    minihost::SourceClipOptions clip;
    Arguments (*arguments)();
    ExpectedRamp ramp;
    std::optional<int> frameCount;  // where the figure is known by hand
};

void PrintTo(const DefaultsCase& c, std::ostream* out) { *out << c.name; }

// Without audio unless the case needs it.
minihost::SourceClipOptions Clip(int frames, unsigned fpsNumerator, unsigned fpsDenominator, int sampleRate = 0) {
    return plugintest::ClipOptions(frames, fpsNumerator, fpsDenominator, sampleRate);
}

float Quarter(double frames, double framesPerSecond) { return static_cast<float>(frames / framesPerSecond * 0.25); }

// clang-format off
const DefaultsCase kCases[] = {
    // 30000/1001 counts as 29 frames per second: quarter length 2.5862069 s,
    // 75-frame ramps, 188 frames in all.
    {"NoOptionalArgumentAtNtscRate", Clip(300, 30000, 1001, 48000), [] { return Arguments{}; },
     {0, 299, 29.0, Quarter(300, 29), Quarter(300, 29), 1.0, 2.0, 1.0}, 188},
    {"NoOptionalArgumentAt30Fps", Clip(1000, 30, 1), [] { return Arguments{}; },
     {0, 999, 30.0, Quarter(1000, 30), Quarter(1000, 30), 1.0, 2.0, 1.0}, std::nullopt},
    {"IntegerRateOf24000Over1001Is23", Clip(240, 24000, 1001),
     [] { return Arguments{{"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}}; },
     {0, 239, 23.0, 1.0, 1.0, 1.0, 2.0, 1.0}, std::nullopt},
    {"EndMultiplierFollowsGivenStartMultiplier", Clip(240, 24, 1),
     [] { return Arguments{{"start_multiplier", AVSValue(0.5)}}; },
     {0, 239, 24.0, 2.5, 2.5, 0.5, 2.0, 0.5}, std::nullopt},
    {"DownSecondsDefaultWhenOnlyUpSecondsGiven", Clip(240, 24, 1),
     [] { return Arguments{{"up_seconds", AVSValue(1)}}; },
     {0, 239, 24.0, 1.0, 2.5, 1.0, 2.0, 1.0}, std::nullopt},
    {"UpSecondsDefaultWhenOnlyDownSecondsGiven", Clip(240, 24, 1),
     [] { return Arguments{{"down_seconds", AVSValue(1)}}; },
     {0, 239, 24.0, 2.5, 1.0, 1.0, 2.0, 1.0}, std::nullopt},
    {"FloatingArgumentsNarrowedToSinglePrecision", Clip(240, 24, 1, 44100),
     [] { return Arguments{{"first_frame", AVSValue(10)}, {"last_frame", AVSValue(200)},
                           {"start_multiplier", AVSValue(0.1)}, {"full_multiplier", AVSValue(2.3)},
                           {"up_seconds", AVSValue(0.3)}, {"down_seconds", AVSValue(0.7)},
                           {"end_multiplier", AVSValue(1.7)}}; },
     {10, 200, 24.0, 0.3f, 0.7f, 0.1f, 2.3f, 1.7f}, std::nullopt},
    // Below one frame per second the integer rate is 0: with both lengths
    // given the ramps are empty and the clip plays at the start, full and end
    // speeds.
    {"BelowOneFpsWithBothSecondsGiven", Clip(20, 1, 2),
     [] { return Arguments{{"first_frame", AVSValue(5)}, {"last_frame", AVSValue(15)},
                           {"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}}; },
     {5, 15, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0}, 14},
    {"EmptyScriptVariableChangesNothing", Clip(240, 24, 1),
     [] { return Arguments{{"script_variable", AVSValue("")}}; },
     {0, 239, 24.0, 2.5, 2.5, 1.0, 2.0, 1.0}, std::nullopt},
};
// clang-format on

class ArgumentDefaults : public testing::TestWithParam<DefaultsCase> {};

TEST_P(ArgumentDefaults, BuildsTheRampOfTheResolvedValues) {
    const DefaultsCase& c = GetParam();
    const ExpectedRamp& r = c.ramp;
    plugintest::LoadedPlugin plugin;
    const VideoInfo sourceInfo = minihost::SourceVideoInfo(c.clip);
    const VelocitorCore expected(c.clip.num_frames, r.firstFrame, r.lastFrame, r.framesPerSecond, r.upSeconds,
                                 r.downSeconds, r.startMultiplier, r.fullMultiplier, r.endMultiplier,
                                 sourceInfo.AudioSamplesFromFrames(1));
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(c.clip), c.arguments());

    const VideoInfo& vi = retimed->GetVideoInfo();
    ASSERT_EQ(vi.num_frames, expected.outputFrameCount);
    if (c.frameCount) {
        EXPECT_EQ(vi.num_frames, *c.frameCount);
    }
    EXPECT_EQ(vi.num_audio_samples, sourceInfo.HasAudio() ? expected.outputSampleCount : 0);
    for (int n = 0; n < vi.num_frames; ++n) {
        const auto place = plugintest::PlaceInProperties(retimed->GetFrame(n, plugin.env.get()));
        ASSERT_TRUE(place.has_value()) << "frame " << n;
        ASSERT_EQ(*place, plugintest::PlaceInCore(expected, n)) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ArgumentDefaults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DefaultsCase>& info) { return info.param.name; });

// 1000 frames at 30 fps: the default 8.333333 s times 30 is 249.99999, and
// the ramp lengths truncate to 249 frames, not 250.
TEST(ArgumentDefaults, DefaultRampsOn1000FramesAt30FpsAre249FramesLong) {
    plugintest::LoadedPlugin plugin;
    minihost::SourceClipOptions clip;
    clip.num_frames = 1000;
    clip.fps_numerator = 30;
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(clip), {});
    const auto sectionOf = [&](int n) {
        return plugintest::PlaceInProperties(retimed->GetFrame(n, plugin.env.get())).value().section;
    };
    EXPECT_EQ(sectionOf(0), "ramp up");
    EXPECT_EQ(sectionOf(248), "ramp up");
    EXPECT_EQ(sectionOf(249), "full speed");
    const int last = retimed->GetVideoInfo().num_frames - 1;
    EXPECT_EQ(sectionOf(last - 248), "ramp down");
    EXPECT_NE(sectionOf(last - 249), "ramp down");
}

// A script's 0.1 is a single-precision value by the time it reaches the ramp.
TEST(ArgumentDefaults, ScriptValueOfOneTenthReachesTheRampInSinglePrecision) {
    plugintest::LoadedPlugin plugin;
    minihost::SourceClipOptions clip;
    clip.num_frames = 240;
    const PClip retimed = plugintest::CallVelocitor(
        *plugin.env, minihost::MakeSourceClip(clip),
        {{"first_frame", AVSValue(100)}, {"start_multiplier", AVSValue(0.1)}, {"script_variable", AVSValue("ramp")}});
    const auto place = plugintest::PlaceInProperties(retimed->GetFrame(0, plugin.env.get()));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->section, "before");
    EXPECT_EQ(place->multiplier, static_cast<double>(0.1f));
    EXPECT_EQ(plugintest::VariableText(*plugin.env, "ramp"),
              "frame:0:multiplier:0.10000000149011612:section:before");
}

}  // namespace
