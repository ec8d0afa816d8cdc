// velocitor-retime with several ramps gives VelocitorRamps' frames and
// samples: each case retimes a lossless file whose frames and samples carry
// their own index and holds every decoded output frame and sample to what
// the plugin delivers for the same chain on the same clip through the
// minimal host. Chains the plugin refuses, and sound choices several ramps
// do not have, are refused without an output file.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chain_call.h"
#include "retime_files.h"

namespace tooltest {
namespace {

// The name also becomes the test's name with all but letters and digits dropped, so two cases must
// still differ after that.
struct ChainCase {
    std::string name;
    minihost::SourceClipOptions clip;
    ChainCall call;
    // The tool's --audio: "smooth" (its default, left out) is the plugin's
    // smooth_audio=true, "sync" its default sound.
    std::string audio = "smooth";
};

// googletest finds this by argument-dependent lookup and shows the name in its messages instead of
// the bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

// Mixes ramps that speed up (2, 3, 1.5) with ones that slow down (0.5, 0.25), end multipliers
// other than 1 and both ease names. The seconds are given once for all five ramps, the other lists
// once per ramp. The last range ends at frame 480, inside the 540 frames that Cases gives this
// chain.
ChainCall FiveRamps() {
    ChainCall call;
    call.firstFrame = {20, 120, 220, 320, 420};
    call.lastFrame = {80, 180, 280, 380, 480};
    call.fullMultiplier = {2, 0.5f, 3, 0.25f, 1.5f};
    call.endMultiplier = {1, 0.75f, 1, 1, 0.5f};
    call.upSeconds = {0.5f};
    call.downSeconds = {0.5f};
    call.ease = {"linear", "smooth", "smooth", "linear", "smooth"};
    return call;
}

// Between them the cases cover both sounds, a fractional frame rate with 44.1 kHz audio, and
// blended frames.
std::vector<ChainCase> Cases() {
    std::vector<ChainCase> cases;
    cases.push_back({"two ramps, smooth sound", FileClip(600, 24, 1, 48000), TwoRampCall()});
    cases.push_back({"two ramps, picked sound", FileClip(600, 24, 1, 48000), TwoRampCall(), "sync"});
    cases.push_back({"five ramps at 30000/1001, 44.1 kHz", FileClip(540, 30000, 1001, 44100), FiveRamps(), "sync"});
    {
        ChainCall call = TwoRampCall();
        call.blendFrames = true;
        // A sample rate of 0 makes a clip without audio, so the test ends after comparing the
        // frames.
        cases.push_back({"two ramps blended, no audio", FileClip(600, 25, 1, 0), call});
    }
    return cases;
}

class RetimeChain : public testing::TestWithParam<ChainCase> {};

// Writes the input, retimes it with the tool, runs the plugin in process on the same clip options
// and compares the two results. The codecs are lossless, which is what lets frames and samples be
// compared for equality instead of closeness.
TEST_P(RetimeChain, EveryFrameAndSampleIsThePlugins) {
    const ChainCase& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    const std::string output = folder.File("output.mkv");
    WriteIndexedClip(c.clip, input);
    // A failed ASSERT inside WriteIndexedClip only returns from that function, so the test has to
    // stop itself here.
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::string> arguments = {input, output, "--video-codec", "ffv1", "--audio-codec", "pcm_s32le"};
    // Leaving the option out for "smooth" tests the tool's default as well as the sound itself.
    if (c.audio != "smooth") arguments.insert(arguments.end(), {"--audio", c.audio});
    const std::vector<std::string> options = ToolOptions(c.call);
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessResult run = RunRetime(arguments);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);

    const bool hasAudio = c.clip.audio_samples_per_second != 0;
    std::vector<minihost::NamedArg> pluginArguments = NamedArguments(c.call);
    if (c.audio == "smooth") pluginArguments.push_back({"smooth_audio", AVSValue(true)});
    const PluginOutput plugin = RunPluginOnClip(c.clip, "VelocitorRamps", pluginArguments);
    // Without a plugin result there is nothing to compare with, so a refusal ends the test and
    // prints the plugin's own message.
    ASSERT_FALSE(plugin.refusal) << *plugin.refusal;
    const DecodedFile decoded = DecodeFile(output, hasAudio);

    // Equal counts are settled first because the loop indexes both lists with the same n.
    ASSERT_EQ(decoded.frames.size(), plugin.frames.size());
    for (std::size_t n = 0; n < plugin.frames.size(); ++n) {
        // The first difference is enough to see the fault.
        ASSERT_EQ(decoded.frames[n], plugin.frames[n])
            << "output frame " << n << " shows source frame " << FrameIndexOf(decoded.frames[n])
            << ", the plugin's shows " << FrameIndexOf(plugin.frames[n]);
    }
    if (!hasAudio) return;
    constexpr std::size_t kSampleBytes = 8;  // 32-bit stereo
    ASSERT_EQ(decoded.audio.size(), plugin.audio.size())
        << "the tool wrote " << decoded.audio.size() / kSampleBytes << " samples, the plugin's clip lasts "
        << plugin.audioSamplesOfVideo;
    // Steps over whole samples, so both channels are compared together and the number in the
    // message counts samples: byte 800 is sample 100. The size check above keeps both reads in
    // range.
    for (std::size_t at = 0; at < plugin.audio.size(); at += kSampleBytes) {
        ASSERT_EQ(std::memcmp(decoded.audio.data() + at, plugin.audio.data() + at, kSampleBytes), 0)
            << "output sample " << at / kSampleBytes << " differs from the plugin's";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RetimeChain, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ChainCase>& info) {
                             // Test names may not hold spaces or punctuation: "two ramps, smooth
                             // sound" becomes "tworampssmoothsound".
                             std::string name;
                             for (char ch : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name;
                         });

// The cases expect exit code 2 where the tool rejects an option itself, and 1 where the message
// comes from Velocitor's own check of the chain.
struct RefusedChain {
    std::string name;
    std::vector<std::string> options;
    int exitCode;
    std::string message;  // the first line of standard error
};

void PrintTo(const RefusedChain& c, std::ostream* out) { *out << c.name; }

class RetimeChainRefusal : public testing::TestWithParam<RefusedChain> {};

// The output would land beside the input, so one listing of the folder shows both that the input
// is still there and that no output or temporary file was left.
TEST_P(RetimeChainRefusal, SaysWhyAndWritesNothing) {
    const RefusedChain& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    WriteIndexedClip(FileClip(600, 24, 1, 48000), input);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> arguments = {input, folder.File("output.mkv")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult run = RunRetime(arguments);
    ASSERT_TRUE(run.exited) << Describe(run);
    EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
    // With no newline in the text, find gives npos and substr keeps all of it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<std::string>{"input.mkv"});
}

// Cases runs this same TwoRampCall successfully, so a refusal comes from the options in `more` and
// not from the chain.
std::vector<std::string> TwoRampOptions(std::vector<std::string> more) {
    std::vector<std::string> options = ToolOptions(TwoRampCall());
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// In SecondRampTooShort the first range passes and the second is at fault: 300 to 320 is 20 frames
// apart where the message asks for at least 211. The "ramp 2:" in the message shows that the tool
// names the right one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetimeChainRefusal,
    testing::Values(
        RefusedChain{"PickedSoundOnItsOwnTimeline", TwoRampOptions({"--audio", "pick"}), 2,
                     "velocitor-retime: --audio: pick plays the audio's own timeline, which several ramps do not "
                     "have: choose sync, smooth or keep-pitch"},
        RefusedChain{"SyncAudio", TwoRampOptions({"--sync_audio", "true"}), 2,
                     "velocitor-retime: --sync_audio: several ramps make a VelocitorRamps call, which does not take "
                     "it (its sound always follows the picture); choose the sound with --audio"},
        RefusedChain{"ListsOfDifferentLengths", TwoRampOptions({"--end_multiplier", "1,1,1"}), 1,
                     "velocitor-retime: Velocitor: end_multiplier has 3 values for 2 ramps"},
        RefusedChain{"SecondRampTooShort",
                     {"--first_frame", "48,300", "--last_frame", "191,320", "--full_multiplier", "4,8",
                      "--up_seconds", "1", "--down_seconds", "1"},
                     1,
                     "velocitor-retime: Velocitor: ramp 2: Ramps cannot overlap! For this clip, first_frame and "
                     "last_frame must be at least 211 frames apart!"}),
    [](const testing::TestParamInfo<RefusedChain>& info) { return info.param.name; });

}  // namespace
}  // namespace tooltest
