// VelocitorRamps through both built plugins in the minimal host: registered
// only where the host has script arrays, one ramp exactly Velocitor's with
// sync_audio=true, chains of two and five ramps frame by frame and sample by
// sample as the library has them, and every refusal with its message.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "glue_observation.h"
#include "velocitor/chain.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace {

using gluetest::Arguments;
using gluetest::Call;
using minihost::ClipOptions;

// Ints, Floats and Strings below hand in a local vector that is gone once they return, so the
// value must not depend on that vector's storage.
AVSValue Array(const std::vector<AVSValue>& values) {
    return AVSValue(values.data(), static_cast<int>(values.size()));
}
// An empty list gives an array of no elements, which the refusal cases use for arguments that are
// present but hold no value.
AVSValue Ints(std::initializer_list<int> values) {
    std::vector<AVSValue> array;
    for (int v : values) array.emplace_back(v);
    return Array(array);
}
// Whole numbers in the braces become doubles too, so Floats({4, 0.5}) holds two floating-point
// values; a mix of ints and floats has to be built with Array.
AVSValue Floats(std::initializer_list<double> values) {
    std::vector<AVSValue> array;
    for (double v : values) array.emplace_back(v);
    return Array(array);
}
AVSValue Strings(std::initializer_list<const char*> values) {
    std::vector<AVSValue> array;
    for (const char* v : values) array.emplace_back(v);
    return Array(array);
}

// The parameter is the path of the plugin to load, so each test below runs once per plugin and
// uses only Plugin() to tell them apart.
class RampsThroughPlugin : public testing::TestWithParam<const char*> {
protected:
    static const char* Plugin() { return GetParam(); }
};

// GoogleTest allows only letters, digits and underscores in these names, so the path itself cannot
// serve. Making a std::string first compares the characters of the paths, not their addresses.
std::string PluginName(const testing::TestParamInfo<const char*>& info) {
    return std::string(info.param) == gluetest::kCPlugin ? "CPlugin" : "CxxPlugin";
}

TEST_P(RampsThroughPlugin, IsRegisteredOnlyWhereTheHostHasScriptArrays) {
    // Versions 6 and 7 lie below the limit of 8, where only Velocitor may appear; 8, 9 and 12 must
    // offer both functions. The version is fixed when the environment is made, hence a new one for
    // each.
    for (const int version : {6, 7, 8, 9, 12}) {
        SCOPED_TRACE(testing::Message() << "interface " << version);
        minihost::Environment env(version);
        env.LoadPlugin(Plugin());
        EXPECT_TRUE(env.FindFunction("Velocitor").has_value());
        const std::optional<minihost::FunctionInfo> ramps = env.FindFunction("VelocitorRamps");
        if (version < 8) {
            EXPECT_FALSE(ramps.has_value());
            continue;
        }
        // Stops here when the function is absent, since the next check reads through the optional.
        ASSERT_TRUE(ramps.has_value());
        // The whole string is compared, so the order of the parameters is fixed as well as their
        // types. A star after the type letter marks an argument that takes an array;
        // start_multiplier, script_variable, smooth_audio and blend_frames have none and stand
        // once for the whole chain.
        EXPECT_EQ(ramps->params,
                  "c[first_frame]i*[last_frame]i*[start_multiplier]f[full_multiplier]f*[up_seconds]f*"
                  "[down_seconds]f*[end_multiplier]f*[ease]s*[script_variable]s[smooth_audio]b[blend_frames]b");
    }
}

// What a one-ramp VelocitorRamps call shows, with the ramp number taken off
// its frames: the ramp numbers must be 0 before the ramp and 1 from its ramp
// up on.
gluetest::Observation WithoutRampNumbers(gluetest::Observation seen) {
    for (gluetest::FrameSeen& frame : seen.frames) {
        const auto number = frame.properties.find("VelocitorRamp");
        // Frames without the property, such as those whose request failed, stay as they are.
        if (number == frame.properties.end()) continue;
        const auto section = frame.properties.find("VelocitorSection");
        const auto* values = std::get_if<std::vector<std::int64_t>>(&number->second);
        const auto* sections = std::get_if<std::vector<std::string>>(&section->second);
        EXPECT_TRUE(values && sections && values->size() == 1 && sections->size() == 1 &&
                    values->front() == (sections->front() == "before" ? 0 : 1))
            << "output frame " << frame.n;
        // Erased last, because values points into this map entry.
        frame.properties.erase(number);
    }
    // Its property call: the int set after the section's text.
    std::vector<std::string> calls;
    // The look back goes to the unfiltered list, so dropping an entry does not shift the
    // comparison: propSetFloat, propSetData, propSetInt becomes propSetFloat, propSetData, while a
    // propSetInt after propSetFloat stays.
    for (std::size_t i = 0; i < seen.propertyCalls.size(); ++i) {
        if (i > 0 && seen.propertyCalls[i] == "propSetInt" && seen.propertyCalls[i - 1] == "propSetData") continue;
        calls.push_back(seen.propertyCalls[i]);
    }
    seen.propertyCalls = calls;
    return seen;
}

// Both functions get these arguments, so a case can use only names that both accept; sync_audio is
// added to the Velocitor call alone.
struct OneRamp {
    const char* name;
    minihost::SourceClipOptions clip;
    Arguments arguments;  // Velocitor's; first_frame and last_frame given
};

// Runs each case twice through the same plugin, once as Velocitor and once as VelocitorRamps. In
// the report the side labelled C++ is therefore Velocitor and the side labelled C is
// VelocitorRamps, whichever plugin is loaded.
TEST_P(RampsThroughPlugin, OneRampIsVelocitorWithSyncedAudio) {
    // Every script_variable here is "ramp", the one name LookAtFrame reads back. RefusedOverlap
    // puts its frames only 12 apart (60 - 48), while one-second ramps at these speeds and 24
    // frames per second need 73, the number in the message of SecondRampOverlapsItself.
    const std::vector<OneRamp> cases = {
        {"Typical", ClipOptions(240, 24, 1, 48000),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(191)}, {"full_multiplier", AVSValue(2.0)},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}, {"script_variable", AVSValue("ramp")}}},
        {"FractionalSpeedsAt30000Over1001", ClipOptions(300, 30000, 1001, 44100, SAMPLE_INT24, 6),
         {{"first_frame", AVSValue(10)}, {"last_frame", AVSValue(200)}, {"start_multiplier", AVSValue(0.5)},
          {"full_multiplier", AVSValue(2.5)}, {"end_multiplier", AVSValue(1.5)}, {"up_seconds", AVSValue(1.5)},
          {"down_seconds", AVSValue(0.75)}, {"script_variable", AVSValue("ramp")}}},
        // The default seconds of the whole clip, from its first to its last frame.
        {"DefaultSecondsFromFrameZero", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         {{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(299)}, {"script_variable", AVSValue("ramp")}}},
        {"WithoutAudio", ClipOptions(240, 24, 1, 0),
         {{"first_frame", AVSValue(30)}, {"last_frame", AVSValue(200)}, {"full_multiplier", AVSValue(0.5)},
          {"up_seconds", AVSValue(0.5)}, {"down_seconds", AVSValue(0.25)}}},
        {"SmoothAudio", ClipOptions(240, 24, 1, 48000, SAMPLE_FLOAT, 2),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(191)}, {"full_multiplier", AVSValue(3.0)},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(0.5)}, {"smooth_audio", AVSValue(true)}}},
        {"Smooth", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         {{"first_frame", AVSValue(30)}, {"last_frame", AVSValue(250)}, {"full_multiplier", AVSValue(3.0)},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(0.5)}, {"ease", AVSValue("smooth")},
          {"script_variable", AVSValue("ramp")}}},
        {"BlendedFrames", ClipOptions(240, 24, 1, 0),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(191)}, {"full_multiplier", AVSValue(4.0)},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}, {"blend_frames", AVSValue(true)},
          {"script_variable", AVSValue("ramp")}}},
        // Refused alike, the ramp's number before Velocitor's message.
        {"RefusedOverlap", ClipOptions(240, 24, 1, 48000),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(60)}, {"up_seconds", AVSValue(1.0)},
          {"down_seconds", AVSValue(1.0)}}},
    };
    for (const OneRamp& c : cases) {
        SCOPED_TRACE(c.name);
        Arguments velocitor = c.arguments;
        velocitor.push_back({"sync_audio", AVSValue(true)});
        // first_frame as an array of one, last_frame as a single value: both
        // arrive as arrays of one.
        Arguments ramps;
        for (const minihost::NamedArg& argument : c.arguments)
            ramps.push_back(argument.name == "first_frame" ? minihost::NamedArg{"first_frame", Array({argument.value})}
                                                           : argument);
        // Both calls carry the same name because it seeds the random audio windows; different
        // names would ask for different windows and report differences that are not the plugin's.
        Call single(c.name, c.clip, velocitor);
        Call chained(c.name, c.clip, ramps);
        chained.function = "VelocitorRamps";
        const gluetest::Observation expected = gluetest::Observe(Plugin(), single);
        gluetest::Observation seen = WithoutRampNumbers(gluetest::Observe(Plugin(), chained));
        // The two refusals differ by the words "ramp 1: ". Their texts are checked here, then made
        // equal, so that Differences reports just the rest. If only the VelocitorRamps call is
        // refused, this block is skipped and Differences reports it.
        if (expected.refusal) {
            ASSERT_TRUE(seen.refusal.has_value());
            // Drops the 11 characters of "Velocitor: "; a shorter message would make substr throw.
            const std::string own = expected.refusal->substr(std::string("Velocitor: ").size());
            EXPECT_EQ(*seen.refusal, "Velocitor: ramp 1: " + own);
            seen.refusal = expected.refusal;
        }
        std::string report;
        for (const std::string& difference : gluetest::Differences(expected, seen)) report += "\n  " + difference;
        EXPECT_TRUE(report.empty()) << report;
    }
}

// A chain as the test builds it from the library: the call's values
// narrowed as script floats.
struct Chain {
    const char* name;
    minihost::SourceClipOptions clip;
    Arguments arguments;
    // startMultiplier and ramps repeat what arguments says, as the plugin is given only the
    // arguments and the library chain only these two fields and the clip. Change one side and the
    // other has to follow.
    double startMultiplier;
    std::vector<ChainedRamp> ramps;  // in script values, before narrowing
};

VelocitorChain LibraryChain(const Chain& c) {
    std::vector<ChainedRamp> narrowed;
    for (ChainedRamp r : c.ramps) {
        // Multipliers are compared exactly, so the library has to start from the same narrowed
        // values: 0.1 as a float is about 0.1000000015 and leads to other digits than the double.
        r.fullMultiplier = static_cast<float>(r.fullMultiplier);
        r.upSeconds = static_cast<float>(r.upSeconds);
        r.downSeconds = static_cast<float>(r.downSeconds);
        r.endMultiplier = static_cast<float>(r.endMultiplier);
        narrowed.push_back(r);
    }
    const minihost::SourceClipOptions& clip = c.clip;
    // Whole samples per frame, rounded down: 48000 Hz at 24 frames per second gives 2000, and
    // 44100 Hz at 30000/1001 gives 44144100 / 30000 = 1471. Zero stands for a clip without audio.
    const std::int64_t samplesPerFrame =
        clip.audio_samples_per_second == 0
            ? 0
            : std::int64_t{clip.audio_samples_per_second} * clip.fps_denominator / clip.fps_numerator;
    // The rate is divided as integers before the conversion, so 30000/1001 enters the chain as
    // 29.0, not 29.97.
    return VelocitorChain(clip.num_frames, static_cast<double>(clip.fps_numerator / clip.fps_denominator),
                          static_cast<float>(c.startMultiplier), narrowed, samplesPerFrame);
}

// Rebuilds the text expected in the script variable, for instance
// frame:48:multiplier:1.00000000000000000:section:before. All 17 decimals have to match, so even a
// tiny difference in the multiplier fails the test.
std::string ExpectedText(int frame, double multiplier, const std::string& section) {
    char text[512];
    std::snprintf(text, sizeof text, "frame:%d:multiplier:%.17f:section:%s", frame, multiplier, section.c_str());
    return text;
}

// Each case states one chain twice: as script arguments, and as rows of first frame, last frame,
// full speed, seconds up, seconds down, end speed and optionally the ease. A single value or an
// array of one counts for every ramp, as the down_seconds of 0.5 does for all five ramps of the
// second case. script_variable has to stay the last argument, since the test looks only there for
// it.
const std::vector<Chain>& Chains() {
    // Built on the first call and shared by the tests that use it, for both plugins. The first
    // entry has to keep a fast ramp, because the blending test takes it and needs frames that mix
    // several sources.
    static const std::vector<Chain> chains = {
        // Normal speed, a burst at 4x, normal again, slow motion at 0.5x.
        {"TwoRampsFastThenSlow", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 300})}, {"last_frame", Ints({191, 500})}, {"full_multiplier", Floats({4, 0.5})},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}, {"script_variable", AVSValue("ramp")}},
         1.0,
         {{48, 191, 4.0, 1.0, 1.0, 1.0}, {300, 500, 0.5, 1.0, 1.0, 1.0}}},
        {"FiveRampsAt30000Over1001", ClipOptions(1500, 30000, 1001, 44100, SAMPLE_FLOAT, 6),
         {{"first_frame", Ints({30, 200, 420, 700, 1100})},
          {"last_frame", Ints({150, 380, 600, 1000, 1400})},
          {"full_multiplier", Floats({2, 0.5, 3, 0.25, 1.5})},
          {"up_seconds", Floats({0.5, 1, 0.25, 1, 0.5})},
          {"down_seconds", Floats({0.5})},
          {"end_multiplier", Floats({1.5, 1, 0.75, 1, 1})},
          {"script_variable", AVSValue("ramp")}},
         1.0,
         {{30, 150, 2.0, 0.5, 0.5, 1.5},
          {200, 380, 0.5, 1.0, 0.5, 1.0},
          {420, 600, 3.0, 0.25, 0.5, 0.75},
          {700, 1000, 0.25, 1.0, 0.5, 1.0},
          {1100, 1400, 1.5, 0.5, 0.5, 1.0}}},
        // Ramp 2 starts on the first frame after ramp 1 (191 + round(1)),
        // without a ramp up: its full speed starts round(3) frames later.
        {"AdjacentRampsWithoutRampUp", ClipOptions(600, 24, 1, 48000, SAMPLE_INT16, 1),
         {{"first_frame", Ints({48, 192})}, {"last_frame", Ints({191, 400})}, {"full_multiplier", Floats({2, 3})},
          {"up_seconds", Floats({1, 0})}, {"down_seconds", AVSValue(1.0)}, {"script_variable", AVSValue("ramp")}},
         1.0,
         {{48, 191, 2.0, 1.0, 1.0, 1.0}, {192, 400, 3.0, 0.0, 1.0, 1.0}}},
        // Everything below speed 1; ramp 1 ends at 0.4, so the rest starts
        // on its last frame again.
        {"SlowSpeedsStandingStillAtTheJoin", ClipOptions(400, 25, 1, 48000, SAMPLE_INT32, 2),
         {{"first_frame", Ints({40, 200})}, {"last_frame", Ints({120, 300})}, {"start_multiplier", AVSValue(0.5)},
          {"full_multiplier", Floats({0.25, 0.75})}, {"up_seconds", AVSValue(0.5)}, {"down_seconds", AVSValue(0.5)},
          {"end_multiplier", Floats({0.4, 0.5})}, {"script_variable", AVSValue("ramp")}},
         0.5,
         {{40, 120, 0.25, 0.5, 0.5, 0.4}, {200, 300, 0.75, 0.5, 0.5, 0.5}}},
        // Smooth, linear and smooth ramps in one chain.
        {"MixedEasesAt30000Over1001", ClipOptions(900, 30000, 1001, 48000, SAMPLE_INT16, 2),
         {{"first_frame", Ints({30, 300, 600})}, {"last_frame", Ints({200, 500, 850})},
          {"full_multiplier", Floats({3, 0.5, 2})}, {"up_seconds", AVSValue(1.0)},
          {"down_seconds", Floats({1, 0.5, 1})}, {"end_multiplier", Floats({1, 1, 0.75})},
          {"ease", Strings({"smooth", "linear", "smooth"})}, {"script_variable", AVSValue("ramp")}},
         1.0,
         {{30, 200, 3.0, 1.0, 1.0, 1.0, RampEase::Smooth},
          {300, 500, 0.5, 1.0, 0.5, 1.0, RampEase::Linear},
          {600, 850, 2.0, 1.0, 1.0, 0.75, RampEase::Smooth}}},
        // One ease for every ramp, given as a single value; a steep short
        // ramp down among them keeps the linear formulas.
        {"EveryRampSmoothAt30000Over1001", ClipOptions(1200, 30000, 1001, 48000, SAMPLE_INT16, 2),
         {{"first_frame", Ints({30, 400, 700})}, {"last_frame", Ints({300, 600, 1100})},
          {"full_multiplier", Floats({3, 10, 0.5})}, {"up_seconds", AVSValue(0.75)},
          {"down_seconds", Floats({0.75, 0.125, 1})}, {"end_multiplier", Floats({1, 0.1, 1})},
          {"ease", AVSValue("smooth")}, {"script_variable", AVSValue("ramp")}},
         1.0,
         {{30, 300, 3.0, 0.75, 0.75, 1.0, RampEase::Smooth},
          {400, 600, 10.0, 0.75, 0.125, 0.1, RampEase::Smooth},
          {700, 1100, 0.5, 0.75, 1.0, 1.0, RampEase::Smooth}}},
        // One full speed for every ramp; ints in the float array of ends.
        {"SharedFullSpeedWithoutAudio", ClipOptions(500, 24, 1, 0),
         {{"first_frame", Ints({20, 150, 300})}, {"last_frame", Ints({100, 250, 450})},
          {"full_multiplier", AVSValue(3)}, {"up_seconds", AVSValue(0.5)}, {"down_seconds", AVSValue(0.5)},
          {"end_multiplier", Array({AVSValue(2), AVSValue(1), AVSValue(0.5)})}},
         1.0,
         {{20, 100, 3.0, 0.5, 0.5, 2.0}, {150, 250, 3.0, 0.5, 0.5, 1.0}, {300, 450, 3.0, 0.5, 0.5, 0.5}}},
    };
    return chains;
}

// Every output frame (its source frame, properties and script variable) and
// the audio around every join and at the ends, against the library's chain.
TEST_P(RampsThroughPlugin, ChainsPlayEveryFrameAndSampleAsTheLibraryHasThem) {
    for (const Chain& c : Chains()) {
        SCOPED_TRACE(c.name);
        minihost::Environment env(gluetest::kCurrentInterface);
        env.LoadPlugin(Plugin());
        const VelocitorChain chain = LibraryChain(c);
        const PClip clip =
            env.Call("VelocitorRamps", {AVSValue(minihost::MakeSourceClip(c.clip))}, c.arguments).AsClip();
        const VideoInfo& vi = clip->GetVideoInfo();
        // Checked first, as the loop takes its range from the clip and asks the chain for the same
        // frame numbers.
        ASSERT_EQ(vi.num_frames, chain.OutputFrameCount());
        // Looks at the last argument only; SharedFullSpeedWithoutAudio sets no variable and so
        // skips the text check.
        const bool publishes = !c.arguments.empty() && c.arguments.back().name == "script_variable";
        for (int n = 0; n < vi.num_frames; ++n) {
            // The chain may name a source frame outside the clip. The picture is then expected to
            // be the nearest existing frame, but the property to keep the chain's number: 600 in a
            // 600-frame clip means picture 599 and property 600.
            const auto [source, multiplier, section] = chain.GetAdjustedFrameProperties(n);
            const PVideoFrame frame = clip->GetFrame(n, &env);
            // Asked of the source inside the clip; the properties tell the
            // frame the ramps name.
            ASSERT_EQ(minihost::FrameNumberOf(frame), std::clamp(source, 0, c.clip.num_frames - 1))
                << "output frame " << n;
            const auto properties = minihost::PropertiesOf(frame);
            ASSERT_EQ(properties.at("VelocitorSourceFrame"), minihost::PropertyValues(std::vector<std::int64_t>{source}))
                << "output frame " << n;
            // Compared as doubles without a tolerance, which needs the narrowed inputs of
            // LibraryChain.
            ASSERT_EQ(properties.at("VelocitorMultiplier"), minihost::PropertyValues(std::vector<double>{multiplier}))
                << "output frame " << n;
            ASSERT_EQ(properties.at("VelocitorSection"), minihost::PropertyValues(std::vector<std::string>{section}))
                << "output frame " << n;
            ASSERT_EQ(properties.at("VelocitorRamp"),
                      minihost::PropertyValues(std::vector<std::int64_t>{chain.GetRampNumber(n)}))
                << "output frame " << n;
            if (publishes) {
                // Read straight after its own frame, since a later frame publishes over the same
                // variable.
                const std::optional<AVSValue> text = env.FindVar("ramp");
                ASSERT_TRUE(text.has_value());
                ASSERT_EQ(std::string(text->AsString("")), ExpectedText(source, multiplier, section))
                    << "output frame " << n;
            }
        }

        // Without audio there is no timeline to build; a sample count of zero is all that is
        // checked.
        if (c.clip.audio_samples_per_second == 0) {
            EXPECT_EQ(vi.num_audio_samples, 0);
            continue;
        }
        // Takes the exact fraction of the frame rate, unlike the chain, which was given the
        // whole-number rate.
        const SyncedAudioTimeline synced(chain, c.clip.audio_samples_per_second, c.clip.fps_numerator,
                                         c.clip.fps_denominator);
        ASSERT_EQ(vi.num_audio_samples, synced.OutputSampleCount());
        const int width = vi.BytesPerAudioSample();
        // The second window ends on the last output sample, so a chain added with audio has to
        // play at least 3000 samples.
        std::vector<std::int64_t> starts = {0, synced.OutputSampleCount() - 3000};
        for (const ChainPiece& piece : chain.Pieces())
            starts.push_back(synced.AudioSamplesFromFrames(piece.outputStart - 2));
        for (const std::int64_t start : starts) {
            constexpr std::int64_t kCount = 3000;
            constexpr std::size_t kGuard = 16;
            // The audio goes between two guards of 16 bytes: 3000 samples of 4 bytes need 12000 +
            // 32 bytes.
            std::vector<std::uint8_t> buffer(kCount * width + 2 * kGuard, 0xA5);
            clip->GetAudio(buffer.data() + kGuard, start, kCount, &env);
            // Walks inwards from both ends at once: step 0 looks at the first and the last byte,
            // step 15 at the two next to the audio.
            for (std::size_t g = 0; g < kGuard; ++g) {
                ASSERT_EQ(buffer[g], 0xA5);
                ASSERT_EQ(buffer[buffer.size() - 1 - g], 0xA5);
            }
            for (std::int64_t i = 0; i < kCount; ++i) {
                // The timeline maps the output sample to a source sample, and the expected bytes
                // are worked out from that number and the clip's options, so no stored audio is
                // needed.
                const std::vector<std::uint8_t> expected =
                    minihost::ExpectedSample(c.clip, synced.GetAdjustedSampleNumber(start + i));
                // width covers all channels of one sample, so with 4 bytes sample 10 is bytes 56
                // to 59 of the buffer, after the guard.
                const std::vector<std::uint8_t> got(buffer.begin() + kGuard + i * width,
                                                    buffer.begin() + kGuard + (i + 1) * width);
                ASSERT_EQ(got, expected) << "output sample " << start + i;
            }
        }
    }
}

// Each blended frame mixes what the chain's picture curve spans around it.
TEST_P(RampsThroughPlugin, BlendedFramesSpanTheChainsPictureCurve) {
    const Chain& c = Chains().front();
    minihost::Environment env(gluetest::kCurrentInterface);
    env.LoadPlugin(Plugin());
    Arguments arguments = c.arguments;
    arguments.push_back({"blend_frames", AVSValue(true)});
    const PClip clip = env.Call("VelocitorRamps", {AVSValue(minihost::MakeSourceClip(c.clip))}, arguments).AsClip();
    const VelocitorChain chain = LibraryChain(c);
    const PictureCurve curve(chain);
    // Counts the frames that are not passed through, at any speed. Without the check at the end
    // the test could pass on a clip that never blends.
    int blended = 0;
    for (int n = 0; n < clip->GetVideoInfo().num_frames; ++n) {
        // Works out from the chain's curve what this output frame should mix; the number of mixed
        // frames is then checked through the property, not through the pixels.
        const velocitor::BlendWeights weights = velocitor::BlendWeightsOf(curve, n, c.clip.num_frames);
        const PVideoFrame frame = clip->GetFrame(n, &env);
        const auto properties = minihost::PropertiesOf(frame);
        ASSERT_EQ(properties.at("VelocitorBlendFrames"),
                  minihost::PropertyValues(std::vector<std::int64_t>{static_cast<std::int64_t>(weights.count)}))
            << "output frame " << n;
        ASSERT_EQ(properties.at("VelocitorRamp"),
                  minihost::PropertyValues(std::vector<std::int64_t>{chain.GetRampNumber(n)}))
            << "output frame " << n;
        // A frame that is passed through is a source frame, so its number can be read back from
        // it; a blend has no single number to compare.
        if (weights.PassThrough()) {
            ASSERT_EQ(minihost::FrameNumberOf(frame), weights.frames[0].frame) << "output frame " << n;
        } else {
            ++blended;
        }
    }
    // At 4x every frame of the fast ramp's full speed blends four.
    EXPECT_GT(blended, 30);
}

// message is the complete text expected, with the "Velocitor: " prefix, or the host's own wording
// where the host refuses.
struct Refusal {
    const char* name;
    minihost::SourceClipOptions clip;
    Arguments arguments;
    const char* message;
};

const std::vector<Refusal>& Refusals() {
    // Two ramps that fit a 600-frame clip, so that the added argument, or the clip itself, is what
    // gets the call refused. Cases that vary one of the arguments listed here write out their
    // whole list instead of adding it a second time.
    const auto typicalPair = [](Arguments more) {
        Arguments arguments = {{"first_frame", Ints({48, 300})}, {"last_frame", Ints({191, 500})},
                               {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    // A message about a count names no ramp, while one about a value names the ramp, counted from
    // 1: the single ease "" shared by two ramps is reported for ramp 1. last_frame needs one value
    // per ramp; unlike full_multiplier, a single value does not serve two. 1e39 is refused because
    // a float ends near 3.4e38. In FirstRampCutIntoItsOwnRampUp the ramp up takes 24 frames from
    // output frame 40 and so ends on 63, one after the 62 where the ramp down would end.
    static const std::vector<Refusal> refusals = {
        {"NoFirstFrame", ClipOptions(600, 24, 1, 48000), {{"last_frame", Ints({191})}},
         "Velocitor: first_frame has no values, so there is no ramp: give the first frame of each ramp, for example "
         "first_frame=[48, 300]"},
        {"EmptyFirstFrames", ClipOptions(600, 24, 1, 48000), {{"first_frame", Ints({})}, {"last_frame", Ints({})}},
         "Velocitor: first_frame has no values, so there is no ramp: give the first frame of each ramp, for example "
         "first_frame=[48, 300]"},
        {"LastFramesOfAnotherCount", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 300})}, {"last_frame", AVSValue(191)}},
         "Velocitor: last_frame has 1 value for 2 ramps"},
        {"LastFrameLeftOut", ClipOptions(600, 24, 1, 48000), {{"first_frame", AVSValue(48)}},
         "Velocitor: last_frame has 0 values for 1 ramp"},
        {"FullMultipliersOfAnotherCount", ClipOptions(600, 24, 1, 48000),
         typicalPair({{"full_multiplier", Floats({4, 0.5, 2})}}), "Velocitor: full_multiplier has 3 values for 2 ramps"},
        {"EmptyUpSeconds", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 300})}, {"last_frame", Ints({191, 500})}, {"up_seconds", Floats({})}},
         "Velocitor: up_seconds has 0 values for 2 ramps"},
        {"EndMultipliersOfAnotherCount", ClipOptions(600, 24, 1, 48000),
         typicalPair({{"end_multiplier", Floats({1, 1, 1})}}), "Velocitor: end_multiplier has 3 values for 2 ramps"},
        {"EmptyEases", ClipOptions(600, 24, 1, 48000), typicalPair({{"ease", Array({})}}),
         "Velocitor: ease has 0 values for 2 ramps"},
        {"SharedEaseUnknown", ClipOptions(600, 24, 1, 48000), typicalPair({{"ease", AVSValue("")}}),
         "Velocitor: ramp 1: ease must be \"linear\" or \"smooth\" (got \"\")"},
        // first = last + 1 after an end speed of 2: the rest starts at 193.
        {"StartsBeforeThePreviousEnded", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 192})}, {"last_frame", Ints({191, 400})}, {"end_multiplier", Floats({2, 1})},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}},
         "Velocitor: ramp 2: first_frame 192 lies before frame 193, the first frame after ramp 1 (its last_frame 191 "
         "+ round(end_multiplier 2) = 191 + 2): ramp 2 can start at frame 193 or later"},
        {"SecondRampOverlapsItself", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 300})}, {"last_frame", Ints({191, 320})}, {"up_seconds", AVSValue(1.0)},
          {"down_seconds", AVSValue(1.0)}},
         "Velocitor: ramp 2: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 "
         "frames apart!"},
        {"SecondLastFrameOutsideTheClip", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Ints({48, 300})}, {"last_frame", Ints({191, 700})}},
         "Velocitor: ramp 2: last_frame must be a frame of the clip, from 0 to 599 (got 700)"},
        {"SecondFullSpeedBeyondAScriptFloat", ClipOptions(600, 24, 1, 48000),
         typicalPair({{"full_multiplier", Floats({2, 1e39})}}),
         "Velocitor: ramp 2: full_multiplier is beyond the range of a script float (got 1e+39)"},
        {"UnknownEaseOfTheSecondRamp", ClipOptions(600, 24, 1, 48000),
         typicalPair({{"ease", Strings({"linear", "Smooth"})}}),
         "Velocitor: ramp 2: ease must be \"linear\" or \"smooth\" (got \"Smooth\")"},
        {"EasesOfAnotherCount", ClipOptions(600, 24, 1, 48000),
         typicalPair({{"ease", Strings({"linear", "smooth", "linear"})}}), "Velocitor: ease has 3 values for 2 ramps"},
        {"SecondEndSpeedZero", ClipOptions(600, 24, 1, 48000), typicalPair({{"end_multiplier", Floats({1, 0})}}),
         "Velocitor: ramp 2: end_multiplier must be a finite number greater than 0 (got 0)"},
        // Alone the first ramp is accepted; its full speed snaps to -1 frames.
        {"FirstRampCutIntoItsOwnRampUp", ClipOptions(400, 24, 1, 0),
         {{"first_frame", Ints({40, 100})}, {"last_frame", Ints({79, 200})}, {"full_multiplier", Floats({2.5, 2})},
          {"up_seconds", AVSValue(1.0)}, {"down_seconds", Floats({0, 1})}},
         "Velocitor: ramp 1: its ramp down would end on output frame 62, before its ramp up ends on output frame 63, "
         "so the ramp after it would cut into it: move first_frame and last_frame further apart, or shorten the "
         "ramps"},
        {"RetimedClipWithoutFrames", ClipOptions(2, 24, 1, 48000),
         {{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(0)}, {"up_seconds", AVSValue(0)},
          {"down_seconds", AVSValue(0)}, {"start_multiplier", AVSValue(4)}, {"full_multiplier", AVSValue(1)}},
         "Velocitor: ramp 1: The retimed clip would have 0 frames, it needs at least 1: use lower multipliers or "
         "longer ramps"},
        {"ClipWithoutFrames", ClipOptions(0, 24, 1, 48000), typicalPair({}),
         "Velocitor: The clip has no frames: it needs at least 1 frame (got num_frames 0)"},
        {"DefaultSecondsBelowOneFramePerSecond", ClipOptions(60, 1, 2, 0),
         {{"first_frame", Ints({5})}, {"last_frame", Ints({50})}, {"up_seconds", AVSValue(1.0)}},
         "Velocitor: The clip plays at less than 1 frame per second (1/2), so the default ramp length cannot be "
         "computed: give both up_seconds and down_seconds"},
        // The host refuses these before the plugin runs.
        {"StringInAnIntArray", ClipOptions(600, 24, 1, 48000),
         {{"first_frame", Array({AVSValue(48), AVSValue("300")})}, {"last_frame", Ints({191, 500})}},
         "Invalid arguments to function 'VelocitorRamps': argument 'first_frame' must be int array, not array"},
        {"SyncAudioIsVelocitorsOnly", ClipOptions(600, 24, 1, 48000), typicalPair({{"sync_audio", AVSValue(true)}}),
         "Invalid arguments to function 'VelocitorRamps': no argument named 'sync_audio'"},
    };
    return refusals;
}

TEST_P(RampsThroughPlugin, RefusesWithTheRampsNumberInFramesOfTheClip) {
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.name);
        // A new environment for each case keeps whatever one refused call leaves behind from
        // reaching the next.
        minihost::Environment env(gluetest::kCurrentInterface);
        env.LoadPlugin(Plugin());
        try {
            // The refusal has to come from the call itself, before any frame is requested.
            env.Call("VelocitorRamps", {AVSValue(minihost::MakeSourceClip(r.clip))}, r.arguments);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const AvisynthError& error) {
            EXPECT_STREQ(error.msg, r.message);
        }
    }
}

// Runs the five tests above for each plugin, ten in all, with the text from PluginName at the end
// of each test's name.
INSTANTIATE_TEST_SUITE_P(Plugins, RampsThroughPlugin, testing::Values(gluetest::kCxxPlugin, gluetest::kCPlugin),
                         PluginName);

}  // namespace
