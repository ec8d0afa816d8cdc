// The messages a user sees for bad script calls and clips, from the built
// plugin loaded by the minimal host, and the README's troubleshooting table
// that quotes them: a message that changes must change in the README too.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"
#include "velocitor/minimal_host.h"

namespace {

// One refused call and the text it must produce. The strings are pointers to literals, so the rows
// can be copied freely into the test parameters.
struct BadInput {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    minihost::SourceClipOptions clip;
    // Arguments not listed here are not passed, so a row shows just what makes the call fail.
    std::vector<minihost::NamedArg> arguments;
    // The whole text, prefix and quoted numbers included, since one test compares it in full and
    // the other searches the README for it.
    const char* message;
};

// 240 frames at 24 fps with 48 kHz stereo audio, unless the case changes it.
minihost::SourceClipOptions Clip(int frames = 240, unsigned fpsNumerator = 24, unsigned fpsDenominator = 1,
                              int sampleRate = 48000) {
    return plugintest::ClipOptions(frames, fpsNumerator, fpsDenominator, sampleRate);
}

// The numbers in the messages follow from the rows. Frames 48 and 100 are 52 apart, less than the
// 73 needed, and 191 before 48 is in the wrong order. With 240 frames the last valid frame is 239.
// A ramp of 1e10 seconds at 24 fps is 2.4e+11 frames, far over 2147483647. When Clip's default
// values change, these messages change with them.
std::vector<BadInput> Cases() {
    // The rows with their own clip sit at a limit. 20 Hz at 24 fps is about 0.83 samples per
    // frame. 1/2 fps is below one frame per second, and that row leaves down_seconds to its
    // default. 2147483647 Hz at 1/4294967295 fps is about 9.22e18 samples per frame, just under
    // the signed 64-bit maximum, so positions a few frames on no longer fit. 4294967295/4294967295
    // equals 1 fps but is quoted unreduced.
    return {
        {"RampsOverlap", Clip(),
         {{"first_frame", 48}, {"last_frame", 100}, {"up_seconds", 1.0}, {"down_seconds", 1.0}},
         "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 frames "
         "apart!"},
        {"FirstFrameAfterLastFrame", Clip(),
         {{"first_frame", 191}, {"last_frame", 48}, {"up_seconds", 1.0}, {"down_seconds", 1.0}},
         "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 frames "
         "apart!"},
        {"FirstFrameOutsideTheClip", Clip(), {{"first_frame", -100}},
         "Velocitor: first_frame must be a frame of the clip, from 0 to 239 (got -100)"},
        {"LastFrameOutsideTheClip", Clip(), {{"last_frame", 100000}},
         "Velocitor: last_frame must be a frame of the clip, from 0 to 239 (got 100000)"},
        {"ZeroStartMultiplier", Clip(), {{"start_multiplier", 0.0}},
         "Velocitor: start_multiplier must be a finite number greater than 0 (got 0)"},
        {"ZeroFullMultiplier", Clip(), {{"full_multiplier", 0.0}},
         "Velocitor: full_multiplier must be a finite number greater than 0 (got 0)"},
        {"NegativeEndMultiplier", Clip(), {{"end_multiplier", -1.0}},
         "Velocitor: end_multiplier must be a finite number greater than 0 (got -1)"},
        {"NegativeUpSeconds", Clip(), {{"up_seconds", -1.0}},
         "Velocitor: up_seconds must be a finite number of seconds, 0 or more (got -1)"},
        {"NegativeDownSeconds", Clip(), {{"down_seconds", -1.0}},
         "Velocitor: down_seconds must be a finite number of seconds, 0 or more (got -1)"},
        {"RampLongerThanAFrameNumberHolds", Clip(), {{"up_seconds", 1e10}},
         "Velocitor: up_seconds is too long for the frame rate: the ramp would be 2.4e+11 frames, more than a frame "
         "number holds (2147483647)"},
        {"FramePositionsOverflow", Clip(), {{"full_multiplier", 3e9}},
         "Velocitor: The ramp's positions do not fit 32-bit frame numbers: use shorter ramps, other multipliers or "
         "frame numbers closer to the clip"},
        {"NoFramesLeft", Clip(2),
         {{"start_multiplier", 0.25}, {"full_multiplier", 1.0}, {"up_seconds", 0.0}, {"down_seconds", 0.0}},
         "Velocitor: The retimed clip would have 0 frames, it needs at least 1: use lower multipliers or longer "
         "ramps"},
        {"NegativeAudioLength", Clip(),
         {{"start_multiplier", 0.25},
          {"full_multiplier", 0.25},
          {"end_multiplier", 1000.0},
          {"up_seconds", 0.0},
          {"down_seconds", 0.05}},
         "Velocitor: The retimed audio would be -2076996 samples long, it must be 0 or more: use multipliers closer "
         "to each other or shorter ramps"},
        {"ClipWithoutFrames", Clip(0), {},
         "Velocitor: The clip has no frames: it needs at least 1 frame (got num_frames 0)"},
        {"ZeroFrameRateDenominator", Clip(240, 24, 0), {},
         "Velocitor: The clip's frame rate has a zero denominator (got fps_numerator 24, fps_denominator 0): give "
         "the clip a valid frame rate first, for example with AssumeFPS"},
        {"BelowOneFramePerSecondWithDefaultRamps", Clip(240, 1, 2), {{"up_seconds", 1.0}},
         "Velocitor: The clip plays at less than 1 frame per second (1/2), so the default ramp length cannot be "
         "computed: give both up_seconds and down_seconds"},
        {"AudioBelowOneSamplePerFrame", Clip(240, 24, 1, 20), {},
         "Velocitor: The clip's audio has less than 1 sample per video frame (or the clip has no video), so it "
         "cannot follow the ramp: remove it with KillAudio() or raise its rate with ResampleAudio()"},
        {"SamplePositionsOverflow", Clip(1000, 1, 4294967295u, 2147483647),
         {{"up_seconds", 0.0}, {"down_seconds", 0.0}},
         "Velocitor: The ramp's positions do not fit 64-bit audio sample numbers: use shorter ramps, other "
         "multipliers or fewer samples per frame"},
        {"SyncedAudioLengthOverflows", Clip(240, 4294967295u, 4294967295u, 2147483647), {{"sync_audio", true}},
         "Velocitor: The synced audio would be longer than 64-bit sample numbers hold (150 output frames at "
         "2147483647 Hz and 4294967295/4294967295 fps): fix the clip's frame rate or audio rate first"},
        {"UnknownEase", Clip(), {{"ease", "Smooth"}},
         "Velocitor: ease must be \"linear\" or \"smooth\" (got \"Smooth\")"},
        {"SmoothAudioWithoutSyncAudio", Clip(), {{"sync_audio", false}, {"smooth_audio", true}},
         "Velocitor: smooth_audio=true follows the picture as sync_audio=true does, so it cannot be combined with "
         "sync_audio=false: leave sync_audio out or set it to true"},
    };
}

// Empty because the row comes from GetParam(); both tests below run once for each row.
class BadInputMessages : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputMessages, TheScriptErrorIsTheDocumentedMessage) {
    minihost::Environment env;
    env.LoadPlugin(VELOCITOR_PLUGIN_PATH);
    // Built outside the try block, so an error from making the clip is not mistaken for the
    // message under test.
    const PClip source = minihost::MakeSourceClip(GetParam().clip);
    try {
        env.Call("Velocitor", {AVSValue(source)}, GetParam().arguments);
        // Reached when the call does not throw: without it an accepted bad input would pass the
        // test unnoticed.
        FAIL() << "the call was accepted";
    } catch (const AvisynthError& error) {
        // Compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(error.msg, GetParam().message);
    }
}

TEST_P(BadInputMessages, TheReadmeQuotesTheMessage) {
    std::ifstream file(VELOCITOR_README);
    // Stops here if the README cannot be opened, rather than reporting the message as not quoted.
    ASSERT_TRUE(file) << VELOCITOR_README;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The backquotes require the message to be a complete code span on one line: a longer quote
    // that merely contains it, or one broken across lines, does not match.
    const std::string quoted = std::string("`") + GetParam().message + "`";
    EXPECT_NE(readme.find(quoted), std::string::npos) << "README.md does not quote " << quoted;
}

// Names each test after its row instead of its index, so adding a row in the middle renames no
// other test.
INSTANTIATE_TEST_SUITE_P(Table, BadInputMessages, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
