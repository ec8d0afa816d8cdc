// Input velocitor-retime cannot retime exactly is refused with a message that
// says why and exit status 1, and nothing is left behind: no OUTPUT, no
// temporary file beside it, the input untouched.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "retime_files.h"

namespace tooltest {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

// One refused run: the test calls makeInput with a path, passes options to the tool and matches
// standard error against message. Both members are functions of the path because each test run
// makes its own scratch folder, so the path is not known when the case is built.
struct RefusalCase {
    std::string name;
    // Writes the input file at the given path.
    std::function<void(const std::string& input)> makeInput;
    // Appended after INPUT and OUTPUT; empty where the input file alone causes the refusal.
    std::vector<std::string> options;
    // What standard error holds, given the input's path.
    std::function<testing::Matcher<std::string>(const std::string& input)> message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// An input the tool can retime, so a case using it is refused for its options alone.
void TypicalFile(const std::string& input) { WriteIndexedClip(FileClip(240, 24, 1, 48000), input); }

// A file of 240 frames at 24 fps cut to `share` of its bytes.
std::function<void(const std::string&)> Truncated(double share, int sampleRate, std::vector<std::string> extra = {}) {
    // The captures are copies because the function runs long after Truncated has returned.
    return [share, sampleRate, extra](const std::string& input) {
        WriteIndexedClip(FileClip(240, 24, 1, sampleRate), input, extra);
        // Cutting keeps the leading bytes, and the cast rounds down: a share of 0.4 of 1,001 bytes
        // leaves 400.
        const auto size = std::filesystem::file_size(input);
        std::filesystem::resize_file(input, static_cast<std::uintmax_t>(size * share));
    };
}

// 48 frames at 24 fps whose timestamps follow `expression` (setpts, in
// milliseconds).
std::function<void(const std::string&)> Timed(const std::string& expression) {
    return [expression](const std::string& input) {
        // The 1/1000 time base makes setpts count in milliseconds, so N*1000/24 is an even 24 fps.
        // The single quotes keep the commas in gte(N,10) from ending the filter, and passthrough
        // stops ffmpeg from repeating or dropping frames to even out the timing under test.
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x16:rate=24", "-frames:v", "48", "-vf",
                   "settb=1/1000,setpts='" + expression + "'", "-fps_mode", "passthrough", "-c:v", "ffv1", input});
    };
}

// Runs while the tests are being registered, so it only builds functions and writes no file. A
// name must stay unique once reduced to letters and digits, and "MP4" in it selects the input's
// container.
std::vector<RefusalCase> Cases() {
    std::vector<RefusalCase> cases;
    cases.push_back({"no video stream",
                     [](const std::string& input) {
                         RunFfmpeg({"-f", "lavfi", "-i", "sine=r=48000:d=1", "-c:a", "pcm_s32le", input});
                     },
                     {},
                     [](const std::string& input) {
                         return testing::Eq("velocitor-retime: " + input +
                                            " has no video stream: there are no frames to retime\n");
                     }});
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    cases.push_back({"not a media file",
                     [](const std::string& input) { std::ofstream(input) << "not a video\n"; },
                     {},
                     [](const std::string& input) {
                         return testing::Eq("velocitor-retime: cannot read " + input +
                                            ": Invalid data found when processing input\n");
                     }});
    // Nothing is written, so the folder starts empty and has to stay empty.
    cases.push_back({"missing input", [](const std::string&) {}, {}, [](const std::string& input) {
                         return testing::Eq("velocitor-retime: cannot read " + input + ": No such file or directory\n");
                     }});
    // Frames 10 on play 30 ms late: the frames span more than a constant
    // rate gives them, which the count of the frames already shows.
    cases.push_back({"variable frame rate, frames span too long", Timed("N*1000/24+gte(N,10)*30"), {},
                     [](const std::string& input) {
                         // From the first to the last of 48 frames there are 47 intervals: 47/24 =
                         // 1.958 s. The late frames stretch that by 30 ms; the measured span
                         // itself is not matched.
                         return AllOf(StartsWith("velocitor-retime: " + input +
                                                 " has a variable frame rate: its 48 frames span "),
                                      HasSubstr("where 24 fps takes 1.958 s"),
                                      HasSubstr("velocitor-retime needs a constant frame rate"));
                     }});
    // Only frame 10 is off: the decoder's timestamps find it.
    cases.push_back({"variable frame rate, one frame off", Timed("N*1000/24+eq(N,10)*30"), {},
                     [](const std::string& input) {
                         // Frame 10 belongs at 10/24 = 0.417 s and plays 30 ms later. Frame 47
                         // keeps its place, so the total span is still right and only a check of
                         // each frame can notice.
                         return AllOf(StartsWith("velocitor-retime: " + input +
                                                 " has a variable frame rate: frame 10 plays at "),
                                      HasSubstr("after where 24 fps puts it (0.417 s)"),
                                      HasSubstr("velocitor-retime needs a constant frame rate"));
                     }});
    cases.push_back({"truncated Matroska file", Truncated(0.4, 48000), {}, [](const std::string& input) {
                         // 240 frames at 24 fps end at 10.000 s. Where the video stops depends on
                         // the encoded frame sizes, so that number is left open.
                         return AllOf(StartsWith("velocitor-retime: " + input +
                                                 " is truncated or damaged: its video stops after "),
                                      HasSubstr("frames longer (until 10.000 s)"));
                     }});
    // MP4 lists its frames up front; the decoding finds where they end.
    cases.push_back({"truncated MP4 file", Truncated(0.5, 0, {"-c:v", "mpeg4", "-movflags", "+faststart"}), {},
                     [](const std::string& input) {
                         // The faststart flag puts the index ahead of the media data, so it
                         // survives the cut at half and still lists 240 frames. With the index at
                         // the end the file could not be opened at all, and a different refusal
                         // would result. The rate of 0 leaves out the audio.
                         return AllOf(StartsWith("velocitor-retime: " + input +
                                                 " is truncated or damaged: its video stops after "),
                                      HasSubstr("but the file lists 240 frames"));
                     }});
    cases.push_back({"missing encoder", TypicalFile, {"--video-codec", "no-such-encoder"}, [](const std::string&) {
                         return testing::Eq(
                             "velocitor-retime: this libavcodec has no encoder named no-such-encoder (ffmpeg "
                             "-encoders lists those it has)\n");
                     }});
    return cases;
}

class RetimeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RetimeRefusal, ExitsWithItsMessageAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    ScratchFolder folder;
    // ffmpeg picks the container from the file's extension, so the case's name decides it here;
    // the search is case-sensitive.
    const bool mp4 = c.name.find("MP4") != std::string::npos;
    const std::string input = folder.File(mp4 ? "input.mp4" : "input.mkv");
    c.makeInput(input);
    // A fatal assertion inside a helper returns only from that helper; this check ends the test
    // when the input could not be made.
    ASSERT_FALSE(HasFatalFailure());
    // Taken after the input is written and before the tool runs, so any name added or removed
    // later is the tool's doing.
    const std::vector<std::string> before = FolderContents(folder.Path());

    std::vector<std::string> arguments = {input, folder.File("output.mkv")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult run = RunRetime(arguments);

    // These are expectations, not assertions, so a wrong exit status does not hide a wrong message
    // or a leftover file.
    EXPECT_TRUE(run.exited) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_THAT(run.err, c.message(input));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderContents(folder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RetimeRefusal, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             std::string name;
                             for (char ch : info.param.name) {
                                 // GoogleTest does not accept spaces or punctuation in test names:
                                 // "truncated MP4 file" becomes "truncatedMP4file". The cast is
                                 // needed because isalnum is undefined for negative char values.
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name;
                         });

// A call the plugin refuses is refused with the plugin's own script error.
TEST(RetimeRefusal, RefusesARampWithThePluginsMessage) {
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    const minihost::SourceClipOptions clip = FileClip(240, 24, 1, 48000);
    WriteIndexedClip(clip, input);
    ASSERT_FALSE(HasFatalFailure());

    // The clip's frames are numbered 0 to 239, so first frame 240 is one past the end.
    RetimeCall outside;
    outside.firstFrame = 240;
    // Frames 48 to 191 are 144 frames, 6 s at 24 fps, while the two ramps ask for 4 s each.
    RetimeCall overlapping;
    overlapping.firstFrame = 48;
    overlapping.lastFrame = 191;
    overlapping.upSeconds = 4;
    overlapping.downSeconds = 4;
    for (const RetimeCall& call : {outside, overlapping}) {
        // The plugin runs first and supplies the expected text. If it accepts the call, the
        // placeholder fails the prefix check below and ends the test before the tool is run.
        const std::string pluginError = RunPluginOnClip(clip, call).refusal.value_or("(accepted)");
        ASSERT_THAT(pluginError, StartsWith("Velocitor: "));
        std::vector<std::string> arguments = {input, folder.File("output.mkv")};
        const std::vector<std::string> options = ToolOptions(call);
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProcessResult run = RunRetime(arguments);
        EXPECT_TRUE(run.exited && run.exitCode == 1) << Describe(run);
        EXPECT_EQ(run.err, "velocitor-retime: " + pluginError + "\n");
        // Both calls share the folder, so a file left by the first would also fail the second.
        EXPECT_EQ(FolderContents(folder.Path()), std::vector<std::string>{"input.mkv"});
    }
}

}  // namespace
}  // namespace tooltest
