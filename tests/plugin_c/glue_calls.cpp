/*
 * Builds the two tables of calls that the comparison tests run through both plugins: AllCalls for
 * Velocitor and RampsCalls for VelocitorRamps. Small helpers make the clips and argument lists,
 * group functions turn them into named calls, and the two public functions join these into lists
 * built on first use and then kept. A call is only a description: nothing is run or judged here,
 * and no expected results are stored. The tests address a call by its index and show its name, so
 * names must be unique within a table and made of letters and digits.
 */
#include "glue_calls.h"

#include <random>
#include <utility>
#include <string>
#include <vector>

namespace gluetest {
namespace {

using minihost::ClipOptions;

// Ten seconds of video with 48000 / 24 = 2000 audio samples to a frame, so a frame's first sample
// is easy to work out: frame 48 starts at sample 96000.
minihost::SourceClipOptions TypicalClip() { return ClipOptions(240, 24, 1, 48000); }

// Ramp up from frame 48 to double speed over one second, down to normal
// speed over one second ending on frame 191.
Arguments TypicalArguments(bool publish = true) {
    Arguments arguments = {{"first_frame", AVSValue(48)},      {"last_frame", AVSValue(191)},
                           {"full_multiplier", AVSValue(2.0)}, {"up_seconds", AVSValue(1.0)},
                           {"down_seconds", AVSValue(1.0)}};
    // Left out on request, both for the case without a variable and so that With can add a
    // script_variable of its own without naming it twice.
    if (publish) arguments.push_back({"script_variable", AVSValue(kVariable)});
    return arguments;
}

// Start, full and end speeds all differ, as do the two durations, so a glue that swaps two of them
// gives a different result. At 24 frames per second the durations are 36 and 18 frames; at
// 30000/1001 the first is about 44.96, so rounding comes into play too.
Arguments FractionalArguments() {
    return {{"first_frame", AVSValue(10)},       {"last_frame", AVSValue(200)},
            {"start_multiplier", AVSValue(0.5)}, {"full_multiplier", AVSValue(2.5)},
            {"end_multiplier", AVSValue(1.5)},   {"up_seconds", AVSValue(1.5)},
            {"down_seconds", AVSValue(0.75)},    {"script_variable", AVSValue(kVariable)}};
}

// Works on its own copy, so calls can be nested to add several arguments. It appends and doesn't
// replace: a name already in the list would then stand there twice, so the base list must not hold
// it. An AVSValue keeps only the pointer of a string, so text passed here has to outlive the
// tables, as a literal does.
Arguments With(Arguments arguments, const char* name, AVSValue value) {
    arguments.push_back({name, value});
    return arguments;
}

// Gives the part of a call's name that tells sample types apart. The fallback serves the one value
// AudioFormats passes that is none of the five types; a second such value would get the same text
// and so a duplicate test name.
const char* SampleTypeName(int sampleType) {
    switch (sampleType) {
        case SAMPLE_INT8: return "Int8";
        case SAMPLE_INT16: return "Int16";
        case SAMPLE_INT24: return "Int24";
        case SAMPLE_INT32: return "Int32";
        case SAMPLE_FLOAT: return "Float";
        default: return "UnknownType";
    }
}

// Calls the plugin is meant to accept. Fields not given here, such as the interface version, the
// cache and the failure, keep the defaults of Call; HostVariants is where those are varied.
std::vector<Call> WorkedExamples() {
    // Some entries sit right at a limit that Refusals crosses: frames 0 and 239 are the first and
    // last of a 240-frame clip, while 240 is refused there. At half a frame per second, 10 seconds
    // given for both ramps are 5 frames each; the refused counterpart leaves down_seconds to its
    // default.
    std::vector<Call> calls = {
        {"TypicalRequest", TypicalClip(), TypicalArguments()},
        {"TypicalRequestWithoutVariable", TypicalClip(), TypicalArguments(false)},
        {"DefaultsOn300FramesAt30000Over1001", ClipOptions(300, 30000, 1001, 48000), {}},
        {"DefaultsOn1000FramesAt30", ClipOptions(1000, 30, 1, 0), {}},
        {"EndMultiplierDefaultsToStart", TypicalClip(),
         With(TypicalArguments(), "start_multiplier", AVSValue(0.5))},
        {"EmptyVariableNamePublishesNothing", TypicalClip(),
         With(TypicalArguments(false), "script_variable", AVSValue(""))},
        {"ClipWithoutAudio", ClipOptions(240, 24, 1, 0), TypicalArguments()},
        {"FractionalSpeeds", ClipOptions(240, 24, 1, 44100, SAMPLE_INT24, 6), FractionalArguments()},
        {"BelowOneFramePerSecondWithGivenSeconds", ClipOptions(60, 1, 2, 0),
         {{"up_seconds", AVSValue(10.0)}, {"down_seconds", AVSValue(10.0)}}},
        {"IntegerFrameRateOf23976", ClipOptions(500, 24000, 1001, 48000), {{"first_frame", AVSValue(100)}}},
        {"ScriptFloatOfOneTenth", TypicalClip(),
         {{"first_frame", AVSValue(48)}, {"up_seconds", AVSValue(0.1)}, {"down_seconds", AVSValue(0.1)}}},
        {"TypicalRequestWithSyncedAudio", TypicalClip(), With(TypicalArguments(), "sync_audio", AVSValue(true))},
        {"SyncedAudioAt30000Over1001", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         With(FractionalArguments(), "sync_audio", AVSValue(true))},
        {"SyncAudioFalseIsTheDefault", TypicalClip(), With(TypicalArguments(), "sync_audio", AVSValue(false))},
        {"TypicalRequestWithSmoothAudio", TypicalClip(), With(TypicalArguments(), "smooth_audio", AVSValue(true))},
        {"SmoothAudioAt30000Over1001", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         With(With(FractionalArguments(), "smooth_audio", AVSValue(true)), "sync_audio", AVSValue(true))},
        {"RampsFromFrameZeroToTheLastFrame", TypicalClip(),
         {{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(239)}, {"full_multiplier", AVSValue(3)}}},
        // Eased ramps: their frames, multiplier texts and properties, and
        // both kinds of sound inside the ramps.
        {"SmoothTypicalRequest", TypicalClip(), With(TypicalArguments(), "ease", AVSValue("smooth"))},
        {"LinearEaseIsTheDefault", TypicalClip(), With(TypicalArguments(), "ease", AVSValue("linear"))},
        {"SmoothFractionalSpeedsWithSyncedAudio", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         With(With(FractionalArguments(), "ease", AVSValue("smooth")), "sync_audio", AVSValue(true))},
        {"SmoothFractionalSpeedsWithSmoothAudio", ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2),
         With(With(FractionalArguments(), "ease", AVSValue("smooth")), "smooth_audio", AVSValue(true))},
        // A three-frame ramp down from 10 to 0.1 that keeps the linear
        // formulas, after a smooth ramp up.
        {"SmoothSteepShortRampDown", ClipOptions(400, 24, 1, 48000, SAMPLE_INT16, 2),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(210)}, {"full_multiplier", AVSValue(10.0)},
          {"end_multiplier", AVSValue(0.1)}, {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(0.125)},
          {"ease", AVSValue("smooth")}, {"sync_audio", AVSValue(true)}}},
    };
    return calls;
}

// Calls that end in an error. The messages aren't written down here: the test compares what the
// two plugins say, so a reworded message passes as long as both change together.
std::vector<Call> Refusals() {
    // Two of the limits in numbers: 10 samples per second at 24 frames per second is about 0.42
    // samples a frame, and 1e39 lies above the largest 32-bit float, about 3.4e38, though a double
    // holds it.
    return {
        {"RefusedClipWithoutFrames", ClipOptions(0, 24, 1, 48000), {}},
        {"RefusedZeroFrameRateDenominator", ClipOptions(240, 24, 0, 0), {}},
        {"RefusedNegativeFirstFrame", TypicalClip(), {{"first_frame", AVSValue(-1)}}},
        {"RefusedFirstFramePastTheEnd", TypicalClip(), {{"first_frame", AVSValue(240)}}},
        {"RefusedLastFramePastTheEnd", TypicalClip(), {{"last_frame", AVSValue(1000)}}},
        {"RefusedOverlappingRamps", TypicalClip(),
         {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(60)}, {"up_seconds", AVSValue(1.0)},
          {"down_seconds", AVSValue(1.0)}}},
        {"RefusedFloatBeyondTheScriptRange", TypicalClip(), {{"full_multiplier", AVSValue(1e39)}}},
        {"RefusedDefaultSecondsBelowOneFramePerSecond", ClipOptions(60, 1, 2, 0), {{"up_seconds", AVSValue(1.0)}}},
        {"RefusedAudioBelowOneSamplePerFrame", ClipOptions(240, 24, 1, 10), TypicalArguments()},
        // Two frames, no ramps, and a start (and so end) speed of 4: nothing
        // is left to play.
        {"RefusedRetimedClipWithoutFrames", ClipOptions(2, 24, 1, 48000),
         {{"first_frame", AVSValue(0)}, {"last_frame", AVSValue(0)}, {"up_seconds", AVSValue(0)},
          {"down_seconds", AVSValue(0)}, {"start_multiplier", AVSValue(4)}, {"full_multiplier", AVSValue(1)}}},
        // A full speed far below the others overlaps the ramps in audio
        // samples though not in frames.
        {"RefusedNegativeAudioLength", TypicalClip(),
         {{"start_multiplier", AVSValue(1)}, {"full_multiplier", AVSValue(0.1)}, {"end_multiplier", AVSValue(20)},
          {"up_seconds", AVSValue(0.25)}, {"down_seconds", AVSValue(1)}}},
        {"RefusedAudioWithoutVideo",
         [] {
             minihost::SourceClipOptions clip = TypicalClip();
             // AviSynth takes a clip of width 0 to have no video. The audio settings stay, which
             // leaves a clip of sound alone. The lambda is run on the spot because a field has to
             // be changed in the middle of a braced list.
             clip.width = 0;
             return clip;
         }(),
         {}},
        {"RefusedFirstFrameAfterLastFrame", TypicalClip(),
         {{"first_frame", AVSValue(150)}, {"last_frame", AVSValue(100)}, {"up_seconds", AVSValue(0)},
          {"down_seconds", AVSValue(0)}}},
        {"RefusedZeroStartMultiplier", TypicalClip(), {{"start_multiplier", AVSValue(0)}}},
        {"RefusedEaseOfAnotherCase", TypicalClip(), With(TypicalArguments(), "ease", AVSValue("Smooth"))},
        {"RefusedEmptyEase", TypicalClip(), With(TypicalArguments(), "ease", AVSValue(""))},
        {"RefusedSmoothAudioWithoutSyncAudio", TypicalClip(),
         With(With(TypicalArguments(), "sync_audio", AVSValue(false)), "smooth_audio", AVSValue(true))},
        {"RefusedNegativeUpSeconds", TypicalClip(), {{"up_seconds", AVSValue(-1)}}},
        {"RefusedDownSecondsBeyondTheScriptRange", TypicalClip(), {{"down_seconds", AVSValue(-1e39)}}},
        // The host refuses these before the plugin runs; the messages must
        // still agree.
        {"RefusedNamedArgumentOfTheWrongType", TypicalClip(), {{"first_frame", AVSValue("forty")}}},
        {"RefusedUnknownArgument", TypicalClip(), {{"speed", AVSValue(2)}}},
    };
}

// Drives the sample handling through types and channel counts in three modes: plain, synced and
// smooth audio. Most entries use the fractional speeds.
std::vector<Call> AudioFormats() {
    std::vector<Call> calls;
    // The braces turn the constants into int, since a list mixed with the plain 32 must have a
    // single element type. 32 matches no case in SampleTypeName and stands for a type the plugins
    // don't know.
    for (int sampleType : {int{SAMPLE_INT8}, int{SAMPLE_INT16}, int{SAMPLE_INT24}, int{SAMPLE_INT32}, int{SAMPLE_FLOAT}, 32}) {
        // At 8000 samples and 24 frames per second a frame holds 333 1/3 samples, so positions
        // computed from frames don't fall on whole samples in general.
        for (int channels : {1, 2, 6, 8}) {
            // Both loop values go into the name to keep it unique, as in AudioInt24Channels6.
            calls.push_back({std::string("Audio") + SampleTypeName(sampleType) + "Channels" + std::to_string(channels),
                             ClipOptions(240, 24, 1, 8000, sampleType, channels), FractionalArguments()});
        }
    }
    for (int sampleType : {int{SAMPLE_INT8}, int{SAMPLE_INT24}, int{SAMPLE_FLOAT}}) {
        calls.push_back({std::string("SyncedAudio") + SampleTypeName(sampleType),
                         ClipOptions(240, 25, 1, 44100, sampleType, 6),
                         With(FractionalArguments(), "sync_audio", AVSValue(true))});
    }
    // Smooth audio gets all six types, the unknown one included, while the synced loop above takes
    // three.
    for (int sampleType : {int{SAMPLE_INT8}, int{SAMPLE_INT16}, int{SAMPLE_INT24}, int{SAMPLE_INT32}, int{SAMPLE_FLOAT}, 32}) {
        calls.push_back({std::string("SmoothAudio") + SampleTypeName(sampleType),
                         ClipOptions(240, 25, 1, 44100, sampleType, 6),
                         With(FractionalArguments(), "smooth_audio", AVSValue(true))});
    }
    // A sample rate without channels: the clip names an audio rate, but a sample has no data. The
    // plain, smooth and synced modes are each tried with it.
    calls.push_back({"AudioWithoutChannels", ClipOptions(240, 24, 1, 8000, SAMPLE_INT16, 0), TypicalArguments()});
    calls.push_back({"SmoothAudioWithoutChannels", ClipOptions(240, 24, 1, 8000, SAMPLE_INT16, 0),
                     With(TypicalArguments(), "smooth_audio", AVSValue(true))});
    calls.push_back({"SyncedAudioWithoutChannels", ClipOptions(240, 24, 1, 8000, SAMPLE_INT16, 0),
                     With(TypicalArguments(), "sync_audio", AVSValue(true))});
    // 44100 / 24 is 1837.5 samples a frame, so odd frames start halfway between two samples.
    calls.push_back({"AudioAt44100", ClipOptions(240, 24, 1, 44100, SAMPLE_FLOAT, 2), TypicalArguments()});
    return calls;
}

// Holds the plugin's request still, or nearly so, and varies what surrounds it: the interface
// version, a cache in front, and a source that fails.
std::vector<Call> HostVariants() {
    std::vector<Call> calls;
    // From 9 on with frame properties; 8 has them, but not reliably for C
    // plugins, and both plugins leave them alone there; 6 has none. Below
    // 11 the host knows only avisynth_c_plugin_init and narrows 64-bit
    // values for the C plugin.
    for (int version : {6, 8, 9, 10, 11, 12}) {
        Call call{"TypicalRequestAtInterface" + std::to_string(version), TypicalClip(), TypicalArguments()};
        call.interfaceVersion = version;
        calls.push_back(call);
    }
    Call cached{"TypicalRequestBehindTheCache", TypicalClip(), TypicalArguments()};
    cached.cached = true;
    calls.push_back(cached);
    Call cachedFractional{"FractionalSpeedsBehindTheCache", ClipOptions(240, 24, 1, 44100, SAMPLE_INT24, 6),
                          FractionalArguments()};
    cachedFractional.cached = true;
    calls.push_back(cachedFractional);

    Call failingFrame{"SourceFrameFails", TypicalClip(), TypicalArguments()};
    // The first number is the source frame that fails, the second the audio sample, and -1 leaves
    // that kind alone. Frame 141 lies between first_frame 48 and last_frame 191, and with these
    // speeds output frame 100 shows it, so the error comes up through retimed frames.
    failingFrame.failure = SourceFailure{141, -1};
    calls.push_back(failingFrame);
    Call failingAudio{"SourceAudioFails", TypicalClip(), TypicalArguments()};
    // Sample 100000 belongs to source frame 50 (100000 / 2000), shortly after the ramp begins at
    // frame 48.
    failingAudio.failure = SourceFailure{-1, 100000};
    calls.push_back(failingAudio);
    Call failingAudioCached = failingAudio;
    // The copy needs a name of its own, or two tests in the table would share one.
    failingAudioCached.name = "SourceAudioFailsBehindTheCache";
    failingAudioCached.cached = true;
    calls.push_back(failingAudioCached);
    return calls;
}

// Calls drawn at random, with a fixed seed: clips of many shapes and any
// subset of the arguments, accepted or refused.
std::vector<Call> GeneratedRamps() {
    // The seed fixes the engine's numbers, but the standard leaves the distributions' method to
    // each library, so another toolchain may draw other calls. Within one run both plugins still
    // get the same ones, as the table is built once.
    std::mt19937 random(20240611);
    // Its own draws, so that the calls drawn before smooth_audio existed stay as they were.
    std::mt19937 smoothRandom(20250101);
    // A third generator for the same purpose: taking the ease from either of the others would
    // shift every later draw. An argument added in future needs its own generator too.
    std::mt19937 easeRandom(20250301);
    // The list must not be empty, since size() - 1 would wrap round to a huge index. The element
    // is returned as a copy, so a temporary list can be passed, as is done for the interface
    // version.
    const auto pick = [&](const auto& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const std::vector<std::pair<unsigned, unsigned>> rates = {{24, 1}, {25, 1},   {30000, 1001}, {24000, 1001},
                                                              {60, 1}, {50, 1},   {1, 2},        {120, 1}};
    // 0 gives a clip without audio. 20 is less than one sample a frame at 24 frames per second,
    // but 40 samples a frame at the rate of 1/2, so the same value can lead to either outcome.
    const std::vector<int> sampleRates = {0, 8000, 11025, 44100, 48000, 96000, 20};
    const std::vector<int> sampleTypes = {SAMPLE_INT8, SAMPLE_INT16, SAMPLE_INT24, SAMPLE_INT32, SAMPLE_FLOAT};
    // 1.0 is listed twice and so comes up twice as often as the others; 0.0, one draw in twelve,
    // brings in refusals.
    const std::vector<double> multipliers = {0.1, 0.25, 0.5, 0.75, 1.0, 1.0, 1.5, 2.0, 2.5, 3.7, 8.0, 0.0};
    const std::vector<double> seconds = {0.0, 0.04, 0.1, 0.25, 0.5, 1.0};

    std::vector<Call> calls;
    for (int i = 0; i < 60; ++i) {
        const auto [fpsNumerator, fpsDenominator] = pick(rates);
        // At least one frame, which keeps both ranges below valid: with a single frame they shrink
        // to 0..0.
        const int frames = std::uniform_int_distribution<int>(1, 400)(random);
        // C++ doesn't fix the order in which the three draws in this argument list are made, so
        // which number becomes the sample rate is up to the compiler.
        Call call("Generated" + std::to_string(i),
                  ClipOptions(frames, fpsNumerator, fpsDenominator, pick(sampleRates), pick(sampleTypes),
                       std::uniform_int_distribution<int>(0, 3)(random)));
        // Mostly a ramp inside the clip, now and then a frame outside it.
        std::uniform_int_distribution<int> early(chance(0.1) ? -3 : 0, frames / 3);
        // For 240 frames the first frame comes from 0..80 and the last from 160..239, or now and
        // then from -3..80 and 160..242. The last frame therefore never comes before the first
        // when both are given.
        std::uniform_int_distribution<int> late(2 * frames / 3, chance(0.1) ? frames + 3 : frames - 1);
        // A value is drawn only if its argument is used, so changing one probability or the order
        // of these lines changes all the calls after it as well.
        if (chance(0.8)) call.arguments.push_back({"first_frame", AVSValue(early(random))});
        if (chance(0.6)) call.arguments.push_back({"last_frame", AVSValue(late(random))});
        if (chance(0.5)) call.arguments.push_back({"start_multiplier", AVSValue(pick(multipliers))});
        if (chance(0.7)) call.arguments.push_back({"full_multiplier", AVSValue(pick(multipliers))});
        if (chance(0.8)) call.arguments.push_back({"up_seconds", AVSValue(pick(seconds))});
        if (chance(0.8)) call.arguments.push_back({"down_seconds", AVSValue(pick(seconds))});
        if (chance(0.5)) call.arguments.push_back({"script_variable", AVSValue(kVariable)});
        if (chance(0.4)) call.arguments.push_back({"end_multiplier", AVSValue(pick(multipliers))});
        if (chance(0.4)) call.arguments.push_back({"sync_audio", AVSValue(chance(0.7))});
        // Drawn without regard to sync_audio, so some calls may ask for smooth audio with synced
        // audio switched off, the pairing that Refusals lists.
        if (std::bernoulli_distribution(0.3)(smoothRandom))
            call.arguments.push_back({"smooth_audio", AVSValue(std::bernoulli_distribution(0.8)(smoothRandom))});
        if (std::bernoulli_distribution(0.4)(easeRandom))
            call.arguments.push_back(
                {"ease", AVSValue(std::bernoulli_distribution(0.8)(easeRandom) ? "smooth" : "linear")});
        call.cached = chance(0.3);
        // 12 is listed twice, which gives it two draws in three; 9 is the lowest version at which
        // the plugins set frame properties.
        call.interfaceVersion = pick(std::vector<int>{9, 12, 12});
        calls.push_back(call);
    }
    return calls;
}

// Makes a script array for one parameter of a chain. The type of each literal is kept, so a list
// can mix whole numbers and floats. The vector is often a temporary that ends with the caller's
// statement, so the tables rely on the AVSValue holding its own elements.
AVSValue Values(const std::vector<AVSValue>& values) { return AVSValue(values.data(), static_cast<int>(values.size())); }

// A call like the others but for the function's name, which sends it to VelocitorRamps. The
// remaining fields keep their defaults and can be set on the result.
Call Ramps(std::string name, minihost::SourceClipOptions clip, Arguments arguments) {
    Call call(std::move(name), clip, std::move(arguments));
    call.function = "VelocitorRamps";
    return call;
}

// Normal speed, 4x, normal, then slow motion.
Arguments TwoRampsArguments() {
    // Two ramps, 48 to 191 and 300 to 500, with 108 frames between them. up_seconds is one value
    // beside the lists of two, while down_seconds has an entry per ramp, so both ways of giving a
    // parameter occur in one call.
    return {{"first_frame", Values({48, 300})},     {"last_frame", Values({191, 500})},
            {"full_multiplier", Values({4.0, 0.5})}, {"up_seconds", AVSValue(1.0)},
            {"down_seconds", Values({1.0, 0.5})},    {"script_variable", AVSValue(kVariable)}};
}

}  // namespace

// Kept apart from AllCalls because it feeds a test suite of its own. The table is built once and
// returned by reference, so an index means the same call when the tests are named and when they
// run.
const std::vector<Call>& RampsCalls() {
    static const std::vector<Call> calls = [] {
        // In the refused start, frame 192 directly follows the first ramp's last frame, 191, but
        // that ramp ends at double speed. The refused lengths give three full speeds for two
        // ramps.
        std::vector<Call> all = {
            Ramps("RampsTwoRamps", ClipOptions(600, 24, 1, 48000), TwoRampsArguments()),
            Ramps("RampsFiveRampsInFloat6Channels", ClipOptions(1500, 30000, 1001, 44100, SAMPLE_FLOAT, 6),
                  {{"first_frame", Values({30, 200, 420, 700, 1100})},
                   {"last_frame", Values({150, 380, 600, 1000, 1400})},
                   {"full_multiplier", Values({2.0, 0.5, 3.0, 0.25, 1.5})},
                   {"up_seconds", Values({0.5, 1.0, 0.25, 1.0, 0.5})},
                   {"down_seconds", AVSValue(0.5)},
                   {"end_multiplier", Values({1.5, 1, 0.75, 1, 1})},
                   {"start_multiplier", AVSValue(0.75)}}),
            Ramps("RampsOneRampAsASingleValue", TypicalClip(), TypicalArguments()),
            Ramps("RampsMixedEases", ClipOptions(600, 24, 1, 48000, SAMPLE_INT24, 2),
                  With(TwoRampsArguments(), "ease", Values({AVSValue("smooth"), AVSValue("linear")}))),
            Ramps("RampsSmoothForEveryRamp", ClipOptions(600, 25, 1, 44100),
                  With(TwoRampsArguments(), "ease", AVSValue("smooth"))),
            Ramps("RampsWithSmoothAudio", ClipOptions(600, 24, 1, 48000, SAMPLE_FLOAT, 2),
                  With(TwoRampsArguments(), "smooth_audio", AVSValue(true))),
            Ramps("RampsRefusedStartBeforeThePreviousEnded", ClipOptions(600, 24, 1, 48000),
                  {{"first_frame", Values({48, 192})},
                   {"last_frame", Values({191, 400})},
                   {"end_multiplier", Values({2.0, 1.0})},
                   {"up_seconds", AVSValue(1.0)},
                   {"down_seconds", AVSValue(1.0)}}),
            Ramps("RampsRefusedLengths", ClipOptions(600, 24, 1, 48000),
                  {{"first_frame", Values({48, 300})},
                   {"last_frame", Values({191, 500})},
                   {"full_multiplier", Values({4.0, 0.5, 2.0})}}),
            Ramps("RampsWithoutAudio", ClipOptions(600, 24, 1, 0), TwoRampsArguments()),
        };
        // One version on each side of the point from which the plugins write frame properties.
        for (int version : {8, 9}) {
            Call call = Ramps("RampsTwoRampsAtInterface" + std::to_string(version), ClipOptions(600, 24, 1, 48000),
                              TwoRampsArguments());
            call.interfaceVersion = version;
            all.push_back(call);
        }
        Call cached = Ramps("RampsTwoRampsBehindTheCache", ClipOptions(600, 24, 1, 48000, SAMPLE_INT24, 2),
                            TwoRampsArguments());
        cached.cached = true;
        all.push_back(cached);
        Call failingAudio = Ramps("RampsSourceAudioFails", ClipOptions(600, 24, 1, 48000), TwoRampsArguments());
        // Sample 500000 falls in source frame 250, between the ramps that end at 191 and start at
        // 300, so the failure strikes in the stretch that joins them.
        failingAudio.failure = SourceFailure{-1, 500000};
        all.push_back(failingAudio);
        return all;
    }();
    return calls;
}

// Joins the groups in a fixed order, which decides the index of each call: the 22 worked examples
// take 0 to 21 and the refusals start at 22. A new group at the end leaves the existing indices
// alone.
const std::vector<Call>& AllCalls() {
    static const std::vector<Call> calls = [] {
        std::vector<Call> all;
        for (const auto& group : {WorkedExamples(), Refusals(), AudioFormats(), HostVariants(), GeneratedRamps()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return calls;
}

}  // namespace gluetest
