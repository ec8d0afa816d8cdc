// Calls the plugin refuses, each with the script error a user reads, and the
// edges next to them that stay accepted.
#include <string>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

using plugintest::Arguments;

// 240-frame-style clips at 24 fps with 48 kHz audio unless the case says otherwise.
minihost::SourceClipOptions Clip(int frames, unsigned fpsNumerator = 24, unsigned fpsDenominator = 1,
                              int sampleRate = 48000) {
    // Nothing is checked or corrected here: cases depend on a count of 0 or a denominator of 0
    // being handed on as given, since the expected messages quote those numbers back.
    return plugintest::ClipOptions(frames, fpsNumerator, fpsDenominator, sampleRate);
}

// With both ramps at 0 seconds, what counts is the order of the two frames: 100 with 100 and 100
// with 101 are accepted further down, while 150 with 100 is refused as an overlap.
Arguments ZeroLengthRamps(int first, int last) {
    // Whole numbers are fine for the seconds, although the parameter string types them as f: the
    // host takes an integer where a float is expected. The reverse does not hold, a float for
    // first_frame is rejected.
    return {{"first_frame", AVSValue(first)},
            {"last_frame", AVSValue(last)},
            {"up_seconds", AVSValue(0)},
            {"down_seconds", AVSValue(0)}};
}

// One row of the table: a source clip, the call made on it and the complete error expected. The
// clip options are built during static initialization, while the arguments are only built when the
// test calls the function.
struct RefusalCase {
    // Used as the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, or GoogleTest rejects the instantiation.
    const char* name;
    minihost::SourceClipOptions clip;
    // A plain function pointer, so a row can only use a lambda that captures nothing; all values
    // have to be written inside its body.
    Arguments (*arguments)();
    // The whole text, prefix and final punctuation included, because the test compares for
    // equality and not for a part of it.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const RefusalCase kRefusals[] = {
    {"ClipWithoutFrames", Clip(0), [] { return Arguments{}; },
     "Velocitor: The clip has no frames: it needs at least 1 frame (got num_frames 0)"},
    {"ZeroFrameRateDenominator", Clip(240, 24, 0), [] { return Arguments{}; },
     "Velocitor: The clip's frame rate has a zero denominator (got fps_numerator 24, fps_denominator 0): "
     "give the clip a valid frame rate first, for example with AssumeFPS"},
    {"ZeroFrameRateDenominatorWithBothSeconds", Clip(240, 24, 0),
     [] { return Arguments{{"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}}; },
     "Velocitor: The clip's frame rate has a zero denominator (got fps_numerator 24, fps_denominator 0): "
     "give the clip a valid frame rate first, for example with AssumeFPS"},
    {"FirstFrameNegative", Clip(240),
     [] { return Arguments{{"first_frame", AVSValue(-100)}, {"last_frame", AVSValue(100000)}}; },
     "Velocitor: first_frame must be a frame of the clip, from 0 to 239 (got -100)"},
    {"FirstFramePastTheEnd", Clip(240), [] { return Arguments{{"first_frame", AVSValue(240)}}; },
     "Velocitor: first_frame must be a frame of the clip, from 0 to 239 (got 240)"},
    {"LastFrameNegative", Clip(240), [] { return Arguments{{"last_frame", AVSValue(-1)}}; },
     "Velocitor: last_frame must be a frame of the clip, from 0 to 239 (got -1)"},
    {"LastFramePastTheEnd", Clip(240), [] { return Arguments{{"last_frame", AVSValue(100000)}}; },
     "Velocitor: last_frame must be a frame of the clip, from 0 to 239 (got 100000)"},
    {"BelowOneFpsWithDefaultSeconds", Clip(20, 1, 2, 0), [] { return Arguments{}; },
     "Velocitor: The clip plays at less than 1 frame per second (1/2), so the default ramp length cannot be "
     "computed: give both up_seconds and down_seconds"},
    {"BelowOneFpsWithOnlyUpSeconds", Clip(20, 1, 2, 0), [] { return Arguments{{"up_seconds", AVSValue(1)}}; },
     "Velocitor: The clip plays at less than 1 frame per second (1/2), so the default ramp length cannot be "
     "computed: give both up_seconds and down_seconds"},
    // Two frames, no ramps, and a start (and so end) speed of 4: nothing is
    // left to play.
    {"RetimedClipWithoutFrames", Clip(2),
     [] { Arguments a = ZeroLengthRamps(0, 0);
          a.push_back({"start_multiplier", AVSValue(4)});
          a.push_back({"full_multiplier", AVSValue(1)});
          return a; },
     "Velocitor: The retimed clip would have 0 frames, it needs at least 1: use lower multipliers or longer "
     "ramps"},
    // A full speed far below the others makes the ramps overlap in audio
    // samples though not in frames.
    {"NegativeAudioLength", Clip(240),
     [] { return Arguments{{"start_multiplier", AVSValue(1)}, {"full_multiplier", AVSValue(0.1)},
                           {"end_multiplier", AVSValue(20)}, {"up_seconds", AVSValue(0.25)},
                           {"down_seconds", AVSValue(1)}}; },
     "Velocitor: The retimed audio would be -29889 samples long, it must be 0 or more: use multipliers closer "
     "to each other or shorter ramps"},
    {"FirstFrameAfterLastFrame", Clip(240), [] { return ZeroLengthRamps(150, 100); },
     "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 1 frames apart!"},
    {"NeighbouringFramesWithDefaultRamps", Clip(240),
     [] { return Arguments{{"first_frame", AVSValue(100)}, {"last_frame", AVSValue(101)}}; },
     "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 181 frames "
     "apart!"},
    {"AudioBelowOneSamplePerFrame", Clip(240, 24, 1, 20),
     [] { return Arguments{}; },
     "Velocitor: The clip's audio has less than 1 sample per video frame (or the clip has no video), so it cannot "
     "follow the ramp: remove it with KillAudio() or raise its rate with ResampleAudio()"},
    {"AudioWithoutVideo", [] { minihost::SourceClipOptions s = Clip(240); s.width = 0; return s; }(),
     [] { return Arguments{}; },
     "Velocitor: The clip's audio has less than 1 sample per video frame (or the clip has no video), so it cannot "
     "follow the ramp: remove it with KillAudio() or raise its rate with ResampleAudio()"},
    // The library's own checks reach the script with the same prefix.
    {"ZeroStartMultiplier", Clip(240), [] { return Arguments{{"start_multiplier", AVSValue(0)}}; },
     "Velocitor: start_multiplier must be a finite number greater than 0 (got 0)"},
    {"NegativeUpSeconds", Clip(240), [] { return Arguments{{"up_seconds", AVSValue(-1)}}; },
     "Velocitor: up_seconds must be a finite number of seconds, 0 or more (got -1)"},
    // A script double beyond the float range has no single-precision form.
    {"FullMultiplierBeyondFloatRange", Clip(240), [] { return Arguments{{"full_multiplier", AVSValue(1e300)}}; },
     "Velocitor: full_multiplier is beyond the range of a script float (got 1e+300)"},
    {"DownSecondsBeyondFloatRange", Clip(240), [] { return Arguments{{"down_seconds", AVSValue(-1e39)}}; },
     "Velocitor: down_seconds is beyond the range of a script float (got -1e+39)"},
    // Ease names are whole and case-sensitive; the refusal lists them.
    {"EaseOfAnotherCase", Clip(240), [] { return Arguments{{"ease", AVSValue("Smooth")}}; },
     "Velocitor: ease must be \"linear\" or \"smooth\" (got \"Smooth\")"},
    {"EmptyEase", Clip(240), [] { return Arguments{{"ease", AVSValue("")}}; },
     "Velocitor: ease must be \"linear\" or \"smooth\" (got \"\")"},
    {"UnknownEase", Clip(240), [] { return Arguments{{"ease", AVSValue("ease-in")}}; },
     "Velocitor: ease must be \"linear\" or \"smooth\" (got \"ease-in\")"},
    // The ramps refuse alike whatever their ease.
    {"SmoothOverlappingRamps", Clip(240),
     [] { return Arguments{{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(100)},
                           {"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}, {"ease", AVSValue("smooth")}}; },
     "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 frames apart!"},
};
// clang-format on

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Runs once for each row of kRefusals. Every run loads the plugin into its own host object, so no
// case can depend on what an earlier one left behind.
TEST_P(Refusals, RefusedWithItsScriptError) {
    const RefusalCase& c = GetParam();
    plugintest::LoadedPlugin plugin;
    const std::string message = plugintest::RefusalOf(*plugin.env, minihost::MakeSourceClip(c.clip), c.arguments());
    // One side is a std::string, so this compares characters; two const char pointers would
    // compare addresses instead.
    EXPECT_EQ(message, c.message);
}

// The names come out as Calls/Refusals.RefusedWithItsScriptError/FirstFrameNegative and the like.
// ValuesIn copies the rows, so kRefusals must be defined above this point to be initialized before
// it is read.
INSTANTIATE_TEST_SUITE_P(Calls, Refusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A plain TEST, listed under Refusals and not under Calls/Refusals, so the filter Refusals.* picks
// this one but none of the table's cases.
TEST(Refusals, OverlapErrorTextIsExact) {
    plugintest::LoadedPlugin plugin;
    // The typical request with last_frame 100: 36 + 36 + 1 frames apart at least.
    const Arguments arguments = {{"first_frame", AVSValue(48)},    {"last_frame", AVSValue(100)},
                                 {"full_multiplier", AVSValue(2)}, {"up_seconds", AVSValue(1)},
                                 {"down_seconds", AVSValue(1)}};
    // A one second ramp at 24 fps is 24 output frames, and speeds running evenly from 1 to 2
    // average 1.5, which uses up 36 source frames. Frames 48 and 100 are only 52 apart, less than
    // the 73 needed.
    EXPECT_EQ(plugintest::RefusalOf(*plugin.env, minihost::MakeSourceClip(plugintest::TypicalClip()), arguments),
              "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 frames "
              "apart!");
}

// The host checks types against the parameter string before the plugin
// runs; the error names the function.
TEST(Refusals, WrongArgumentTypeRejectedByTheHost) {
    plugintest::LoadedPlugin plugin;
    // One source and one environment serve all the calls below, so a rejected call must also leave
    // the host able to take the next.
    const PClip source = minihost::MakeSourceClip(plugintest::TypicalClip());
    // Each list holds one mismatch: a string and then a fraction for an i parameter, an integer
    // for an s, for a b and for another s. The type is spelled out in each element because the
    // loop needs it to deduce the list's element type.
    for (const Arguments& arguments : {Arguments{{"first_frame", AVSValue("48")}},
                                       Arguments{{"first_frame", AVSValue(48.5)}},
                                       Arguments{{"script_variable", AVSValue(1)}},
                                       Arguments{{"sync_audio", AVSValue(1)}},
                                       Arguments{{"ease", AVSValue(1)}}}) {
        const std::string message = plugintest::RefusalOf(*plugin.env, source, arguments);
        EXPECT_NE(message.find("Velocitor"), std::string::npos) << message;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // the prefix the plugin puts on its own errors. The check above accepts the function's
        // name at any position.
        EXPECT_EQ(message.rfind("Velocitor: ", 0), std::string::npos) << "refused by the plugin: " << message;
    }
}

// Like RefusalCase but without an expected text: these rows only have to be accepted.
struct AcceptedCase {
    const char* name;
    minihost::SourceClipOptions clip;
    Arguments (*arguments)();
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const AcceptedCase kAcceptedEdges[] = {
    {"FirstFrameZeroLastFrameLast", Clip(240),
     [] { return Arguments{{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(239)}}; }},
    {"LastFrameIsTheClipsLastFrame", Clip(240),
     [] { return Arguments{{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(239)},
                           {"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}}; }},
    {"OneFrameRamps", Clip(240),
     [] { return Arguments{{"up_seconds", AVSValue(0.05)}, {"down_seconds", AVSValue(0.05)}}; }},
    {"FirstFrameJustBeforeLastFrame", Clip(240), [] { return ZeroLengthRamps(100, 101); }},
    {"FirstFrameIsLastFrame", Clip(240), [] { return ZeroLengthRamps(100, 100); }},
    {"BelowOneFpsWithBothSeconds", Clip(20, 1, 2, 0),
     [] { return Arguments{{"up_seconds", AVSValue(1)}, {"down_seconds", AVSValue(1)}}; }},
};
// clang-format on

class AcceptedEdges : public testing::TestWithParam<AcceptedCase> {};

// The rows sit right beside refused calls. Frames 0 and 239 are 239 apart, enough for the 181 that
// default ramps need on this clip, and 239 is the last valid frame where 240 is refused. A ramp of
// 0.05 seconds at 24 fps is 1.2 frames, hardly more than one.
TEST_P(AcceptedEdges, GiveAPlayableClip) {
    const AcceptedCase& c = GetParam();
    // Declared before the clips so that it is destroyed after them: both clips are released while
    // the host still exists.
    plugintest::LoadedPlugin plugin;
    const PClip source = minihost::MakeSourceClip(c.clip);
    // Declared outside the assertion because the macro wraps its statement in a block of its own,
    // and the clip is needed after it.
    PClip retimed;
    // ASSERT and not EXPECT: after an exception the clip would still be null, and the next line
    // would dereference it.
    ASSERT_NO_THROW(retimed = plugintest::CallVelocitor(*plugin.env, source, c.arguments()));
    const VideoInfo& vi = retimed->GetVideoInfo();
    EXPECT_GE(vi.num_frames, 1);
    // Zero has to pass, since the clip at half a frame per second is made with an audio rate of 0.
    // Below zero is what the NegativeAudioLength case sees refused.
    EXPECT_GE(vi.num_audio_samples, 0);
}

// The prefix Calls can be used again because the suite differs: these are listed as
// Calls/AcceptedEdges.GiveAPlayableClip/OneFrameRamps and so on.
INSTANTIATE_TEST_SUITE_P(Calls, AcceptedEdges, testing::ValuesIn(kAcceptedEdges),
                         [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

}  // namespace
