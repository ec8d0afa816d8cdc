// velocitor-retime gives the plugin's frames and samples. Each case writes a
// lossless file whose frames and samples carry their own index, retimes it
// with lossless encoders, decodes the result with the ffmpeg program and
// holds every output frame and sample to what the plugin delivers for the
// same call on the same clip through the minimal host: with
// smooth_audio=true, the tool's default, unless the case chooses another.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "retime_files.h"

namespace tooltest {
namespace {

struct AgreementCase {
    std::string name;
    minihost::SourceClipOptions clip;
    RetimeCall call;
    // The tool's --audio, standing for the call's sync_audio (which the
    // tool is then not given); empty: none.
    std::string audio{};
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

std::vector<AgreementCase> Cases() {
    std::vector<AgreementCase> cases;
    cases.push_back({"typical request: 240 frames at 24 fps, 48 kHz", FileClip(240, 24, 1, 48000), TypicalCall()});
    {
        RetimeCall call = TypicalCall();
        call.firstFrame = 60;
        call.lastFrame = 239;
        cases.push_back({"NTSC: 300 frames at 30000/1001, 48 kHz", FileClip(300, 30000, 1001, 48000), call});
    }
    cases.push_back({"44.1 kHz at 24 fps", FileClip(240, 24, 1, 44100), TypicalCall()});
    {
        // Slow ramps repeat source frames and step back at the section
        // boundaries, which the tool's window of decoded frames must serve.
        RetimeCall call = TypicalCall();
        call.fullMultiplier = 0.25f;
        call.endMultiplier = 0.4f;
        cases.push_back({"slow motion: full speed 0.25, end 0.4", FileClip(240, 24, 1, 48000), call});
    }
    cases.push_back({"no audio, every default", FileClip(200, 25, 1, 0), RetimeCall{}});
    {
        // Blended frames, from half speed (two-frame mixes, every other
        // frame the source's own) up to 3.5x (boxes of four or five frames),
        // blended by the tool in the decoded frames' own format.
        RetimeCall call = TypicalCall();
        call.startMultiplier = 0.5f;
        call.fullMultiplier = 3.5f;
        call.endMultiplier = 0.75f;
        call.lastFrame = 220;
        call.blendFrames = true;
        cases.push_back({"blend_frames from half speed to 3.5x", FileClip(240, 24, 1, 48000), call});
    }
    {
        // Eased ramps: their frames, and the sound that follows them.
        RetimeCall call = TypicalCall();
        call.firstFrame = 60;
        call.lastFrame = 239;
        call.ease = "smooth";
        cases.push_back({"smooth ramps at 30000/1001, 48 kHz", FileClip(300, 30000, 1001, 48000), call});
    }
    {
        // The core's own sample timeline ends before the picture here; the
        // host plays silence after it, and the tool writes that silence.
        RetimeCall call = TypicalCall();
        call.syncAudio = false;
        cases.push_back({"sync_audio false at 30000/1001, 48 kHz", FileClip(300, 30000, 1001, 48000), call});
        cases.push_back({"audio pick at 30000/1001, 48 kHz", FileClip(300, 30000, 1001, 48000), call, "pick"});
        call.syncAudio = true;
        cases.push_back({"audio sync at 30000/1001, 48 kHz", FileClip(300, 30000, 1001, 48000), call, "sync"});
    }
    return cases;
}

// Every sample of `decoded` (32-bit stereo) is the plugin's.
void ExpectThePluginsAudio(const std::vector<std::uint8_t>& decoded, const PluginOutput& plugin) {
    constexpr std::size_t kSampleBytes = 8;
    ASSERT_EQ(decoded.size(), plugin.audio.size())
        << "the tool wrote " << decoded.size() / kSampleBytes << " samples, the plugin's clip lasts "
        << plugin.audioSamplesOfVideo;
    for (std::size_t at = 0; at < plugin.audio.size(); at += kSampleBytes) {
        if (std::memcmp(decoded.data() + at, plugin.audio.data() + at, kSampleBytes) != 0) {
            std::uint32_t tool = 0;
            std::uint32_t reference = 0;
            std::memcpy(&tool, decoded.data() + at, 4);
            std::memcpy(&reference, plugin.audio.data() + at, 4);
            FAIL() << "output sample " << at / kSampleBytes << " plays source sample " << (tool >> 8)
                   << " (mod 2^24), the plugin's plays " << (reference >> 8);
        }
    }
}

class RetimeAgreement : public testing::TestWithParam<AgreementCase> {};

TEST_P(RetimeAgreement, EveryFrameAndSampleIsThePlugins) {
    const AgreementCase& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    const std::string output = folder.File("output.mkv");
    WriteIndexedClip(c.clip, input);
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::string> arguments = {input, output, "--video-codec", "ffv1", "--audio-codec", "pcm_s32le"};
    RetimeCall toolCall = c.call;
    if (!c.audio.empty()) {
        toolCall.syncAudio.reset();
        arguments.insert(arguments.end(), {"--audio", c.audio});
    }
    const std::vector<std::string> options = ToolOptions(toolCall);
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessResult run = RunRetime(arguments);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);

    const bool hasAudio = c.clip.audio_samples_per_second != 0;
    const PluginOutput plugin = RunPluginOnClip(c.clip, c.call);
    const DecodedFile decoded = DecodeFile(output, hasAudio);

    ASSERT_EQ(decoded.frames.size(), plugin.frames.size());
    for (std::size_t n = 0; n < plugin.frames.size(); ++n) {
        // The first difference is enough to see the fault.
        ASSERT_EQ(decoded.frames[n], plugin.frames[n])
            << "output frame " << n << " shows source frame " << FrameIndexOf(decoded.frames[n])
            << ", the plugin's shows " << FrameIndexOf(plugin.frames[n]);
    }

    if (hasAudio) ExpectThePluginsAudio(decoded.audio, plugin);
}

INSTANTIATE_TEST_SUITE_P(Files, RetimeAgreement, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<AgreementCase>& info) {
                             std::string name;
                             for (char ch : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name.substr(0, 40);
                         });

// Each audio stream follows the ramp resolved for its own rate, as the
// plugin retimes a clip with that audio; --audio-stream keeps one of them.
TEST(RetimeAgreementStreams, EveryAudioStreamFollowsTheRampAtItsOwnRate) {
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    const minihost::SourceClipOptions clip48 = FileClip(240, 24, 1, 48000);
    const minihost::SourceClipOptions clip44 = FileClip(240, 24, 1, 44100);
    WriteIndexedClip(clip48, input, {}, {44100});
    ASSERT_FALSE(HasFatalFailure());
    const RetimeCall call = TypicalCall();
    const PluginOutput plugin48 = RunPluginOnClip(clip48, call);
    const PluginOutput plugin44 = RunPluginOnClip(clip44, call);

    std::vector<std::string> both = {input, folder.File("both.mkv"), "--video-codec", "ffv1", "--audio-codec",
                                     "pcm_s32le"};
    const std::vector<std::string> options = ToolOptions(call);
    both.insert(both.end(), options.begin(), options.end());
    const ProcessResult run = RunRetime(both);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);
    ASSERT_EQ(AudioStreamCount(folder.File("both.mkv")), 2);
    {
        SCOPED_TRACE("first audio stream, 48 kHz");
        ExpectThePluginsAudio(DecodeFile(folder.File("both.mkv"), true, 0).audio, plugin48);
    }
    {
        SCOPED_TRACE("second audio stream, 44.1 kHz");
        ExpectThePluginsAudio(DecodeFile(folder.File("both.mkv"), true, 1).audio, plugin44);
    }

    std::vector<std::string> second = {input, folder.File("second.mkv"), "--video-codec", "ffv1", "--audio-codec",
                                       "pcm_s32le", "--audio-stream", "1"};
    second.insert(second.end(), options.begin(), options.end());
    const ProcessResult one = RunRetime(second);
    ASSERT_TRUE(one.exited && one.exitCode == 0) << Describe(one);
    ASSERT_EQ(AudioStreamCount(folder.File("second.mkv")), 1);
    const DecodedFile decoded = DecodeFile(folder.File("second.mkv"), true);
    EXPECT_EQ(decoded.frames, plugin44.frames);
    ExpectThePluginsAudio(decoded.audio, plugin44);
}

// The output keeps the input's picture: size, pixel format, aspect ratio,
// colour properties and exact frame rate, whichever encoder and container;
// an encoder that cannot take the pixel format gets the nearest it can.
TEST(RetimeOutputFormat, KeepsThePicturesProperties) {
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001", "-frames:v", "60", "-vf", "setsar=4/3",
               "-pix_fmt", "yuv422p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
               "-color_range", "tv", "-c:v", "ffv1", input});
    ASSERT_FALSE(HasFatalFailure());
    const std::string kept =
        "width,height,pix_fmt,sample_aspect_ratio,color_range,color_space,color_transfer,color_primaries,r_frame_rate";
    const std::string properties = ProbeVideo(input, kept);
    ASSERT_EQ(properties,
              "width=64|height=48|sample_aspect_ratio=4:3|pix_fmt=yuv422p|color_range=tv|color_space=bt709|"
              "color_transfer=bt709|color_primaries=bt709|r_frame_rate=30000/1001");
    for (const std::vector<std::string>& choice :
         {std::vector<std::string>{"default.mkv"}, {"default.mp4"}, {"ffv1.mkv", "--video-codec", "ffv1"}}) {
        SCOPED_TRACE(choice.front());
        std::vector<std::string> arguments = {input, folder.File(choice.front()), "--quiet"};
        arguments.insert(arguments.end(), choice.begin() + 1, choice.end());
        const ProcessResult run = RunRetime(arguments);
        ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);
        EXPECT_EQ(ProbeVideo(folder.File(choice.front()), kept), properties);
    }

    const ProcessResult converted = RunRetime({input, folder.File("mpeg4.mkv"), "--video-codec", "mpeg4"});
    ASSERT_TRUE(converted.exited && converted.exitCode == 0) << Describe(converted);
    EXPECT_EQ(ProbeVideo(folder.File("mpeg4.mkv"), "pix_fmt,r_frame_rate"), "pix_fmt=yuv420p|r_frame_rate=30000/1001");
}

}  // namespace
}  // namespace tooltest
