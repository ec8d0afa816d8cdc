// The VapourSynth plugin as a script and the core see it: what it
// registers, how it reads and refuses arguments, that its frames share the
// source's pixels and carry the ramp's properties, what it asks of its
// sources, its audio frames and their silence, errors of its sources, and
// that it leaves nothing behind.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/node_clip.h"
#include "vs_session.h"

namespace {

using vstest::Arguments;
using vstest::Node;
using vstest::Session;

const VSAPI* Api() { return minivs::Api(); }

// ArgumentsAreNarrowedAsTheAviSynthPluginsNarrowThem overwrites element 0, so first_frame must
// stay the first entry. With TypicalVideo the ramp covers source frames 48 to 191, leaving 48
// frames before it and 48 after it.
Arguments Typical() {
    return {{"first_frame", std::int64_t{48}},
            {"last_frame", std::int64_t{191}},
            {"full_multiplier", 2.0},
            {"up_seconds", 1.0},
            {"down_seconds", 1.0}};
}

// The list is taken by value, so the caller's own stays as it was. The pair is appended and
// replaces nothing: a name already in the list would then be there twice.
Arguments With(Arguments arguments, const std::string& name, vstest::Value value) {
    arguments.emplace_back(name, value);
    return arguments;
}

minivs::VideoSourceOptions TypicalVideo() {
    minivs::VideoSourceOptions video;
    video.numFrames = 240;
    return video;
}

// At 48000 Hz and 24 frames a second one video frame lasts 2000 samples, so this sound is as long
// as the 240 frames of TypicalVideo, 10 seconds. Tests use the factor 2000 to turn frames into
// samples.
minivs::AudioSourceOptions TypicalAudio() {
    minivs::AudioSourceOptions audio;
    audio.numSamples = 240 * 2000;
    return audio;
}

TEST(VapourSynthPlugin, RegistersRampAndRampAudioInItsNamespace) {
    const Session session;
    VSPlugin* plugin = Api()->getPluginByID("org.velocitor.velocitor", session.Core());
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(Api()->getPluginNamespace(plugin), "velocitor");
    EXPECT_EQ(Api()->getPluginVersion(plugin), VS_MAKE_VERSION(1, 0));
    VSPluginFunction* ramp = Api()->getPluginFunctionByName("Ramp", plugin);
    VSPluginFunction* audio = Api()->getPluginFunctionByName("RampAudio", plugin);
    ASSERT_NE(ramp, nullptr);
    ASSERT_NE(audio, nullptr);
    // The argument string is the interface that scripts call by, and it is compared whole: a
    // renamed, reordered or retyped argument fails here. RampAudio takes the video node as a
    // second required argument and has sync_audio and smooth_audio where Ramp has blend_frames.
    EXPECT_STREQ(Api()->getPluginFunctionArguments(ramp),
                 "clip:vnode;first_frame:int:opt;last_frame:int:opt;start_multiplier:float:opt;"
                 "full_multiplier:float:opt;up_seconds:float:opt;down_seconds:float:opt;end_multiplier:float:opt;"
                 "ease:data:opt;blend_frames:int:opt;");
    EXPECT_STREQ(Api()->getPluginFunctionReturnType(ramp), "clip:vnode;");
    EXPECT_STREQ(Api()->getPluginFunctionArguments(audio),
                 "clip:anode;video:vnode;first_frame:int:opt;last_frame:int:opt;start_multiplier:float:opt;"
                 "full_multiplier:float:opt;up_seconds:float:opt;down_seconds:float:opt;end_multiplier:float:opt;"
                 "sync_audio:int:opt;ease:data:opt;smooth_audio:int:opt;");
    EXPECT_STREQ(Api()->getPluginFunctionReturnType(audio), "clip:anode;");
    // Loaded by a core of API 4.0, which refuses plugins that declare more.
    EXPECT_TRUE(minivs::Messages(session.Core()).empty());
}

// The chains of ramps: the per-ramp arguments are arrays, which a script may
// give empty too, so that the layer says what is missing.
TEST(VapourSynthPlugin, RegistersRampsAndRampsAudioWithArraysPerRamp) {
    const Session session;
    VSPlugin* plugin = Api()->getPluginByID("org.velocitor.velocitor", session.Core());
    ASSERT_NE(plugin, nullptr);
    VSPluginFunction* ramps = Api()->getPluginFunctionByName("Ramps", plugin);
    VSPluginFunction* audio = Api()->getPluginFunctionByName("RampsAudio", plugin);
    ASSERT_NE(ramps, nullptr);
    ASSERT_NE(audio, nullptr);
    // start_multiplier and blend_frames stay single values among the arrays, as do
    // start_multiplier and smooth_audio in RampsAudio. Unlike RampAudio, RampsAudio registers no
    // sync_audio.
    EXPECT_STREQ(Api()->getPluginFunctionArguments(ramps),
                 "clip:vnode;first_frame:int[]:opt:empty;last_frame:int[]:opt:empty;start_multiplier:float:opt;"
                 "full_multiplier:float[]:opt:empty;up_seconds:float[]:opt:empty;down_seconds:float[]:opt:empty;"
                 "end_multiplier:float[]:opt:empty;ease:data[]:opt:empty;blend_frames:int:opt;");
    EXPECT_STREQ(Api()->getPluginFunctionReturnType(ramps), "clip:vnode;");
    EXPECT_STREQ(Api()->getPluginFunctionArguments(audio),
                 "clip:anode;video:vnode;first_frame:int[]:opt:empty;last_frame:int[]:opt:empty;"
                 "start_multiplier:float:opt;full_multiplier:float[]:opt:empty;up_seconds:float[]:opt:empty;"
                 "down_seconds:float[]:opt:empty;end_multiplier:float[]:opt:empty;ease:data[]:opt:empty;"
                 "smooth_audio:int:opt;");
    EXPECT_STREQ(Api()->getPluginFunctionReturnType(audio), "clip:anode;");
}

// The layer's refusals of a chain, with the ramp's number, from both.
TEST(VapourSynthPlugin, RampsRefuseWithTheRampsNumber) {
    struct Refused {
        Arguments arguments;
        const char* message;
    };
    // A named empty vector puts the list alternative into the argument, so the name is given with
    // no values. Leaving first_frame out would be a different case.
    const std::vector<double> none;
    // The second case has two first frames but three multipliers. In the third the ramps span 60 -
    // 10 = 50 and 120 - 100 = 20 frames, both under the 73 required, and the one message expected
    // names ramp 1.
    for (const Refused& r :
         {Refused{{{"first_frame", none}, {"last_frame", none}},
                  "Velocitor: first_frame has no values, so there is no ramp: give the first frame of each ramp, for "
                  "example first_frame=[48, 300]"},
          Refused{{{"first_frame", std::vector<double>{10, 100}}, {"last_frame", std::vector<double>{60, 200}},
                   {"full_multiplier", std::vector<double>{2, 3, 4}}},
                  "Velocitor: full_multiplier has 3 values for 2 ramps"},
          Refused{{{"first_frame", std::vector<double>{10, 100}},
                   {"last_frame", std::vector<double>{60, 120}},
                   {"up_seconds", 1.0},
                   {"down_seconds", 1.0}},
                  "Velocitor: ramp 1: Ramps cannot overlap! For this clip, first_frame and last_frame must be at "
                  "least 73 frames apart!"}}) {
        // Each case gets a core and sources of its own, so nothing carries over from the refusal
        // before it.
        const Session session;
        const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
        const Node audio(minivs::MakeAudioSource(session.Core(), TypicalAudio()));
        EXPECT_EQ(session.Call("Ramps", video.get(), nullptr, r.arguments).error.value_or("(accepted)"), r.message);
        EXPECT_EQ(session.Call("RampsAudio", audio.get(), video.get(), r.arguments).error.value_or("(accepted)"),
                  r.message);
    }
}

// The video varies with the case because some refusals come from the clip's rate and not from an
// argument. The audio is the same typical source throughout.
struct RefusalCase {
    const char* name;
    minivs::VideoSourceOptions video;
    Arguments arguments;
    const char* message;
};

// The length stays at 240 frames and just the rate changes, so a refusal can be put down to the
// rate.
minivs::VideoSourceOptions Rate(std::int64_t num, std::int64_t den) {
    minivs::VideoSourceOptions video = TypicalVideo();
    video.fpsNum = num;
    video.fpsDen = den;
    return video;
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Both functions refuse alike; the messages are the AviSynth+ plugins' where
// they have one.
TEST_P(Refusals, BothFunctionsRefuseWithTheMessage) {
    const RefusalCase& c = GetParam();
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), c.video));
    const Node audio(minivs::MakeAudioSource(session.Core(), TypicalAudio()));
    const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, c.arguments);
    const Session::Result rampAudio = session.Call("RampAudio", audio.get(), video.get(), c.arguments);
    EXPECT_EQ(ramp.error.value_or("(accepted)"), c.message);
    EXPECT_EQ(rampAudio.error.value_or("(accepted)"), c.message);
    // The two nodes are the test's own video and audio. A function that took references to its
    // inputs before refusing must have released them by now, or the count would be higher.
    EXPECT_EQ(minivs::CensusOf(session.Core()).nodes, 2) << "a refused call keeps no node";
}

// The limits at work: 2^33 = 8589934592 is above 4294967295, the largest 32-bit numerator; 1e39 is
// above the largest 32-bit float, about 3.4e38; and frames 48 and 100 are 52 apart where 73 are
// needed.
INSTANTIATE_TEST_SUITE_P(
    Calls, Refusals,
    testing::Values(
        RefusalCase{"VariableRateZeroOverZero", Rate(0, 0), Typical(),
                    "Velocitor: The clip has a variable frame rate (0/0), and the ramp is counted in frames of one "
                    "rate: give it a constant rate first, for example with std.AssumeFPS"},
        RefusalCase{"VariableRateZeroOverOne", Rate(0, 1), Typical(),
                    "Velocitor: The clip has a variable frame rate (0/1), and the ramp is counted in frames of one "
                    "rate: give it a constant rate first, for example with std.AssumeFPS"},
        RefusalCase{"RateBeyond32Bits", Rate(std::int64_t{1} << 33, 1), Typical(),
                    "Velocitor: The clip's frame rate 8589934592/1 does not fit the ramp's 32-bit rate: give it a "
                    "rate whose numerator and denominator are at most 4294967295, for example with std.AssumeFPS"},
        // 64-bit integers keep their low 32 bits, as in AviSynth+: 2^32 - 1
        // is -1 there.
        RefusalCase{"FirstFrameKeepsItsLow32Bits", TypicalVideo(),
                    {{"first_frame", std::int64_t{4294967295}}},
                    "Velocitor: first_frame must be a frame of the clip, from 0 to 239 (got -1)"},
        RefusalCase{"FloatBeyondTheScriptRange", TypicalVideo(),
                    {{"full_multiplier", 1e39}},
                    "Velocitor: full_multiplier is beyond the range of a script float (got 1e+39)"},
        RefusalCase{"OverlappingRamps", TypicalVideo(),
                    {{"first_frame", std::int64_t{48}}, {"last_frame", std::int64_t{100}}, {"up_seconds", 1.0},
                     {"down_seconds", 1.0}},
                    "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least 73 "
                    "frames apart!"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Audio of fewer samples a second than the video has frames cannot be cut
// to the frames: RampAudio refuses it with advice for VapourSynth, and Ramp
// of the same video is not concerned.
TEST(VapourSynthPlugin, AudioBelowOneSamplePerFrameIsRefusedWithVapourSynthAdvice) {
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    minivs::AudioSourceOptions slow = TypicalAudio();
    // 20 samples a second over 24 frames a second is about 0.83 samples a frame, below the minimum
    // of 1. With 200 samples the sound still lasts 10 seconds, as long as the video, so the rate
    // is what differs from the typical case.
    slow.sampleRate = 20;
    slow.numSamples = 200;
    const Node audio(minivs::MakeAudioSource(session.Core(), slow));
    EXPECT_EQ(session.Call("RampAudio", audio.get(), video.get(), Typical()).error.value_or("(accepted)"),
              "Velocitor: The audio has less than 1 sample per video frame (20 Hz at 24/1 fps), so it cannot follow "
              "the ramp: give the audio function audio of a higher sample rate, or retime the video alone (Ramp or "
              "Ramps)");
    EXPECT_FALSE(session.Call("Ramp", video.get(), nullptr, Typical()).error);
}

// A value beyond 32 bits that keeps an accepted frame in its low bits gives
// that frame's ramp, as in AviSynth+; a bool is true unless 0.
TEST(VapourSynthPlugin, ArgumentsAreNarrowedAsTheAviSynthPluginsNarrowThem) {
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    const Node audio(minivs::MakeAudioSource(session.Core(), TypicalAudio()));
    Arguments wide = Typical();
    // Element 0 is first_frame. 2^32 + 48 = 4294967344 has 48 in its low 32 bits, the same first
    // frame as in the plain call.
    wide[0].second = (std::int64_t{1} << 32) + 48;
    const Session::Result narrowed = session.Call("Ramp", video.get(), nullptr, wide);
    const Session::Result plain = session.Call("Ramp", video.get(), nullptr, Typical());
    ASSERT_FALSE(narrowed.error) << *narrowed.error;
    ASSERT_FALSE(plain.error);
    // The frames sample different parts of the output: 47 is the last before the ramp, 48 the
    // first in it, 60 lies in the speed-up, 100 at full speed, and 179 is the last of the 180
    // output frames.
    for (int n : {47, 48, 60, 100, 179}) {
        EXPECT_EQ(minivs::FrameNumberOf(session.GetFrame(narrowed.clip.get(), n).frame.get()),
                  minivs::FrameNumberOf(session.GetFrame(plain.clip.get(), n).frame.get()));
    }
    // Three calls are needed: 2 must sound like 1, and 1 must differ from 0. Without the last
    // comparison the first would also hold if sync_audio had no effect.
    const Session::Result two =
        session.Call("RampAudio", audio.get(), video.get(), With(Typical(), "sync_audio", std::int64_t{2}));
    const Session::Result one =
        session.Call("RampAudio", audio.get(), video.get(), With(Typical(), "sync_audio", std::int64_t{1}));
    const Session::Result zero =
        session.Call("RampAudio", audio.get(), video.get(), With(Typical(), "sync_audio", std::int64_t{0}));
    ASSERT_FALSE(two.error || one.error || zero.error);
    // The first sample of output frame 120, at 2000 samples a frame. The 4000 samples read from
    // there last two video frames and lie after the ramp's start, where the two settings can
    // differ; before the ramp the sound plays at its own speed.
    const std::int64_t window = 120 * 2000;
    EXPECT_EQ(vstest::ReadChannel(session, two.clip.get(), 0, window, 4000).bytes,
              vstest::ReadChannel(session, one.clip.get(), 0, window, 4000).bytes);
    EXPECT_NE(vstest::ReadChannel(session, one.clip.get(), 0, window, 4000).bytes,
              vstest::ReadChannel(session, zero.clip.get(), 0, window, 4000).bytes);
}

// An audio node cannot be empty: a retimed length of 0 is refused.
TEST(VapourSynthPlugin, AudioOfNoSamplesIsRefused) {
    // The count is set by hand, so the length check is tested without a script call that resolves
    // to such a length. It must throw at 0 and at one past kMostNodeAudioSamples, and accept 1,
    // the shortest valid length.
    velocitor::ResolvedRamp ramp;
    ramp.audioSampleCount = 0;
    EXPECT_THROW(velocitor::RequireNodeAudioLength(ramp), std::invalid_argument);
    ramp.audioSampleCount = velocitor::kMostNodeAudioSamples + 1;
    EXPECT_THROW(velocitor::RequireNodeAudioLength(ramp), std::invalid_argument);
    ramp.audioSampleCount = 1;
    EXPECT_NO_THROW(velocitor::RequireNodeAudioLength(ramp));
}

TEST(VapourSynthPlugin, FramesShareTheSourcePixelsAndCarryTheRampsProperties) {
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, Typical());
    ASSERT_FALSE(ramp.error);
    // The 48 frames before the ramp and the 48 after it play one for one. Speeding up takes 24
    // outputs over 36 source frames, at 1.5 on average, and slowing down takes the same. The 72
    // source frames between them play at 2.0 in 36 outputs. That makes 48 + 24 + 36 + 24 + 48 =
    // 180.
    EXPECT_EQ(Api()->getVideoInfo(ramp.clip.get())->numFrames, 180);
    // The source is cached for the filter's rpGeneral dependency: its frame
    // 141 is one frame object, whoever asks.
    const vstest::Frame shown = std::move(session.GetFrame(ramp.clip.get(), 100).frame);
    // Both frames are held until the test ends. If the first were released before the second was
    // fetched, equal pointers could come from reused memory and prove nothing.
    const vstest::Frame source = std::move(session.GetFrame(video.get(), 141).frame);
    ASSERT_TRUE(shown && source);
    // Equal read pointers mean one plane in memory: the ramp's frame is a copy that shares its
    // pixels and differs in its properties. The census backs this up by counting no plane copies
    // in the core.
    EXPECT_EQ(Api()->getReadPtr(shown.get(), 0), Api()->getReadPtr(source.get(), 0));
    EXPECT_EQ(minivs::CensusOf(session.Core()).planeCopies, 0);

    // The lookups check the stored type along with the value: at() throws for a missing property
    // and std::get throws when the property holds another type.
    const auto properties = vstest::PropertiesOf(shown.get());
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(properties.at("VelocitorSourceFrame")),
              std::vector<std::int64_t>{141});
    EXPECT_EQ(std::get<std::vector<double>>(properties.at("VelocitorMultiplier")), std::vector<double>{2.0});
    EXPECT_EQ(std::get<std::vector<std::string>>(properties.at("VelocitorSection")),
              std::vector<std::string>{"full speed"});
    // The read-only map belongs to the frame, so it is not freed here and is valid while shown is
    // held.
    const VSMap* map = Api()->getFramePropertiesRO(shown.get());
    int error = peSuccess;
    EXPECT_EQ(Api()->mapGetDataTypeHint(map, "VelocitorSection", 0, &error), dtUtf8) << "a script gets a str";
    // The source's own properties stay on the copy; its frame gets none of
    // the ramp's.
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(properties.at("SourceFrame")), std::vector<std::int64_t>{141});
    // If the filter wrote to the source's frame instead of a copy, the cached frame fetched above
    // would show the ramp's property.
    EXPECT_EQ(vstest::PropertiesOf(source.get()).count("VelocitorSourceFrame"), 0u);
}

// rpGeneral promises the core nothing about which source frames are asked for, as a ramp needs:
// its output 100 shows source frame 141. The frames of the Ramp clip are deliberately not fetched,
// since they would leave requests on the same video node whose record must stay empty.
TEST(VapourSynthPlugin, FiltersAreParallelWithAGeneralDependencyOnTheirSourceOnly) {
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    const Node audio(minivs::MakeAudioSource(session.Core(), TypicalAudio()));
    const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, Typical());
    const Session::Result rampAudio = session.Call("RampAudio", audio.get(), video.get(), Typical());
    ASSERT_FALSE(ramp.error || rampAudio.error);
    const minivs::NodeFacts videoFacts = minivs::FactsOf(ramp.clip.get());
    const minivs::NodeFacts audioFacts = minivs::FactsOf(rampAudio.clip.get());
    EXPECT_EQ(videoFacts.filterMode, fmParallel);
    EXPECT_EQ(audioFacts.filterMode, fmParallel);
    using Dependencies = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(videoFacts.dependencies, (Dependencies{{"VideoSource", rpGeneral}}));
    // RampAudio is given a video node as well but declares just the audio as a dependency, because
    // it requests no video frames.
    EXPECT_EQ(audioFacts.dependencies, (Dependencies{{"AudioSource", rpGeneral}}));
    // The video node only counts the audio's frames.
    for (int n = 0; n < Api()->getAudioInfo(rampAudio.clip.get())->numFrames; n += 17)
        session.GetFrame(rampAudio.clip.get(), n);
    EXPECT_TRUE(minivs::RequestsOf(video.get()).empty());
}

// An end speed of 1.5 takes the last output frame one past the source's
// end: the last frame is shown there, and no request leaves the clip.
TEST(VapourSynthPlugin, NoRequestLeavesTheSourceClip) {
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    // After the ramp 48 source frames remain, 192 to 239, and at 1.5 they take 32 of the 137
    // outputs. Steps of 1.5 do not end exactly on the clip's last frame, which is how the last
    // output comes to point at frame 240.
    const Session::Result ramp =
        session.Call("Ramp", video.get(), nullptr,
                     {{"first_frame", std::int64_t{0}}, {"last_frame", std::int64_t{191}}, {"end_multiplier", 1.5},
                      {"up_seconds", 1.0}, {"down_seconds", 1.0}});
    ASSERT_FALSE(ramp.error);
    const int count = Api()->getVideoInfo(ramp.clip.get())->numFrames;
    ASSERT_EQ(count, 137);
    for (int n = 0; n < count; ++n) ASSERT_TRUE(session.GetFrame(ramp.clip.get(), n).frame);
    // The host records a request as it was asked, before clamping it, as
    // RequestsPastTheEndAreClamped shows with 95. A request for frame 240 would therefore appear
    // here as 240, though the frame delivered would still be 239.
    const std::vector<int> requests = minivs::RequestsOf(video.get());
    EXPECT_EQ(*std::min_element(requests.begin(), requests.end()), 0);
    EXPECT_EQ(*std::max_element(requests.begin(), requests.end()), 239);
    const vstest::Frame last = std::move(session.GetFrame(ramp.clip.get(), count - 1).frame);
    // The picture and the property differ on purpose: the frame shown is the clip's last, 239,
    // while the property keeps the position the ramp computed, 240.
    EXPECT_EQ(minivs::FrameNumberOf(last.get()), 239);
    // The property names the ramp's frame, as the AviSynth+ plugins' does.
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(vstest::PropertiesOf(last.get()).at("VelocitorSourceFrame")),
              std::vector<std::int64_t>{240});
}

// sampleType and bits choose the sample format. The arguments serve twice, for the script call and
// for the layer's own resolution of the same ramp, so a name used here must also be known to the
// loop in the test that copies them.
struct AudioCase {
    const char* name;
    int sampleType;
    int bits;
    int channels;
    Arguments arguments;
};

class AudioFrames : public testing::TestWithParam<AudioCase> {};

// Each output frame asks for exactly the source audio frames that hold the
// samples it plays, inside the source; its length is 3072 but for the last
// frame; samples from past the source's end are silence.
TEST_P(AudioFrames, AskExactlyTheSourceFramesTheyPlayAndFillTheRestWithSilence) {
    const AudioCase& c = GetParam();
    const Session session;
    const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
    minivs::AudioSourceOptions options = TypicalAudio();
    options.sampleType = c.sampleType;
    options.bitsPerSample = c.bits;
    options.numChannels = c.channels;
    // Shorter than the picture: the ramp's end plays past the sound's.
    options.numSamples = 200 * 2000 + 17;
    const Node audio(minivs::MakeAudioSource(session.Core(), options));
    const Session::Result ramp = session.Call("RampAudio", audio.get(), video.get(), c.arguments);
    ASSERT_FALSE(ramp.error) << *ramp.error;
    // The info belongs to the node, so ramp must stay alive for as long as ai is read.
    const VSAudioInfo* ai = Api()->getAudioInfo(ramp.clip.get());

    // The same call resolved by the layer, for the positions it plays.
    velocitor::ScriptArguments arguments;
    // The cases hold doubles and 64-bit integers, and both become a double first. A name that is
    // not given keeps the default of ScriptArguments, as the script call leaves it to the plugin's
    // default.
    for (const auto& [name, value] : c.arguments) {
        const double number = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                     : static_cast<double>(std::get<std::int64_t>(value));
        if (name == "first_frame") arguments.firstFrame = static_cast<std::int32_t>(number);
        if (name == "last_frame") arguments.lastFrame = static_cast<std::int32_t>(number);
        if (name == "start_multiplier") arguments.startMultiplier = number;
        if (name == "full_multiplier") arguments.fullMultiplier = number;
        if (name == "end_multiplier") arguments.endMultiplier = number;
        if (name == "up_seconds") arguments.upSeconds = number;
        if (name == "down_seconds") arguments.downSeconds = number;
        if (name == "sync_audio") arguments.syncAudio = number != 0;
    }
    // These are the frame count, the rate 24/1 and the sample rate, and they must match
    // TypicalVideo and the audio source. The sound's length is not among them, so the resolved
    // ramp knows nothing of its early end and the test checks that bound itself.
    const velocitor::ResolvedRamp resolved =
        velocitor::ResolveArguments(velocitor::PropertiesOfNodes({240, 24, 1, 48000}), arguments);
    ASSERT_EQ(ai->numSamples, resolved.audioSampleCount);

    // Taken from the format and not from c.bits, because VapourSynth stores 24-bit samples in 4
    // bytes.
    const int width = ai->format.bytesPerSample;
    std::int64_t silentSamples = 0;
    for (int n = 0; n < ai->numFrames; ++n) {
        // Clearing the record before each request ties the requests read below to output frame n
        // alone.
        minivs::ClearRecords(audio.get());
        const Session::Got got = session.GetFrame(ramp.clip.get(), n);
        ASSERT_TRUE(got.frame) << got.error;
        // VapourSynth's audio frames hold 3072 samples, and just the last may hold fewer. An
        // output of 360000 samples, for example, would have 118 frames, the last starting at
        // 359424 with 576 samples.
        const std::int64_t start = std::int64_t{n} * 3072;
        const int length = Api()->getFrameLength(got.frame.get());
        ASSERT_EQ(length, n + 1 < ai->numFrames ? 3072 : ai->numSamples - start);
        std::set<int> expected;
        for (int i = 0; i < length; ++i) {
            // The layer's own mapping gives the expected source position, so the test compares the
            // plugin's frames with the same arithmetic the ramp is defined by. A position outside
            // the sound adds no source frame to the expected set.
            const std::int64_t source = velocitor::AudioSourceSample(resolved, start + i);
            const bool inside = source >= 0 && source < options.numSamples;
            if (inside) expected.insert(static_cast<int>(source / 3072));
            for (int channel = 0; channel < c.channels; ++channel) {
                // The buffer starts as zeros, which is silence for signed integers and for floats,
                // and is overwritten just when the position lies inside the sound.
                std::vector<std::uint8_t> want(static_cast<std::size_t>(width), 0);
                if (inside) minivs::DefaultSamples(ai->format, channel, source, 1, want.data());
                // Each channel is a plane of its own, so sample i lies i * width bytes into that
                // channel's data.
                const std::uint8_t* got_sample = Api()->getReadPtr(got.frame.get(), channel) + i * width;
                ASSERT_TRUE(std::equal(want.begin(), want.end(), got_sample))
                    << "output sample " << start + i << " channel " << channel;
            }
            // Counted once per output sample, whatever the number of channels.
            silentSamples += inside ? 0 : 1;
        }
        const std::vector<int> requests = minivs::RequestsOf(audio.get());
        EXPECT_EQ(std::set<int>(requests.begin(), requests.end()), expected) << "output frame " << n;
        // The sets above drop duplicates, so this comparison of sizes is what catches a source
        // frame asked for twice.
        EXPECT_EQ(requests.size(), expected.size()) << "each source frame is asked for once";
    }
    // Guards the silence check: had no sample fallen past the sound's end, the comparisons with
    // zeros would never have run.
    EXPECT_GT(silentSamples, 0) << "the case must play past the source's end";
}

// The cases cross integer and float samples with 1, 2, 6 and 8 channels, with and without
// sync_audio. Two leave last_frame to its default and use start and end speeds other than 1, so
// that their sound is also retimed outside the ramp.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFrames,
    testing::Values(AudioCase{"Int16Stereo", stInteger, 16, 2, Typical()},
                    AudioCase{"Int24SixChannels", stInteger, 24, 6,
                              {{"first_frame", std::int64_t{10}}, {"start_multiplier", 0.5}, {"full_multiplier", 8.0},
                               {"end_multiplier", 0.75}, {"up_seconds", 1.5}, {"down_seconds", 0.75}}},
                    AudioCase{"Int32MonoSynced", stInteger, 32, 1, With(Typical(), "sync_audio", std::int64_t{1})},
                    AudioCase{"FloatEightChannelsSynced", stFloat, 32, 8,
                              {{"first_frame", std::int64_t{10}}, {"start_multiplier", 0.5}, {"full_multiplier", 2.5},
                               {"end_multiplier", 1.5}, {"up_seconds", 1.5}, {"down_seconds", 0.75},
                               {"sync_audio", std::int64_t{1}}}}),
    [](const testing::TestParamInfo<AudioCase>& info) { return info.param.name; });

// A source's error reaches the script unchanged, and the frames of the
// failed request are released.
TEST(VapourSynthPlugin, SourceErrorsPassThroughUnchanged) {
    const Session session;
    minivs::VideoSourceOptions videoOptions = TypicalVideo();
    // Source frame 141 is the one output frame 100 shows, and output 99 shows another. One output
    // must fail and its neighbour must still succeed, so the error stays with the frames that need
    // the bad one.
    videoOptions.failingFrame = 141;
    const Node video(minivs::MakeVideoSource(session.Core(), videoOptions));
    minivs::AudioSourceOptions audioOptions = TypicalAudio();
    audioOptions.failingFrame = 10;
    const Node audio(minivs::MakeAudioSource(session.Core(), audioOptions));
    {
        const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, Typical());
        const Session::Result rampAudio = session.Call("RampAudio", audio.get(), video.get(), Typical());
        ASSERT_FALSE(ramp.error || rampAudio.error);
        EXPECT_EQ(session.GetFrame(ramp.clip.get(), 100).error, "VideoSource: this frame cannot be read");
        EXPECT_TRUE(session.GetFrame(ramp.clip.get(), 99).frame);
        // Before the ramp output audio frame 10 plays source frame 10.
        EXPECT_EQ(session.GetFrame(rampAudio.clip.get(), 10).error, "AudioSource: this frame cannot be read");
        // Output audio frame 50 starts at sample 153600, inside the ramp and well past source
        // frame 10, so the failing frame does not touch it.
        EXPECT_TRUE(session.GetFrame(rampAudio.clip.get(), 50).frame);
    }
    // Taken after the inner block has released both results. The two nodes left are the sources,
    // which the test still holds.
    const minivs::Census census = minivs::CensusOf(session.Core());
    EXPECT_EQ(census.nodes, 2) << "the filters are gone with their last reference";
}

TEST(VapourSynthPlugin, LeavesNoFrameOrNodeBehind) {
    // The session stands outside the inner block, so the core outlives the nodes and can still be
    // asked for its census when they are gone.
    const Session session;
    {
        const Node video(minivs::MakeVideoSource(session.Core(), TypicalVideo()));
        const Node audio(minivs::MakeAudioSource(session.Core(), TypicalAudio()));
        const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, Typical());
        const Session::Result rampAudio =
            session.Call("RampAudio", audio.get(), video.get(), With(Typical(), "sync_audio", std::int64_t{1}));
        ASSERT_FALSE(ramp.error || rampAudio.error);
        // Steps of 7 and 5 touch each part of the clips without fetching the whole. The returned
        // frames are dropped at once, so a frame still counted at the end was kept by a filter or
        // by a cache that outlived its node.
        for (int n = 0; n < 180; n += 7) session.GetFrame(ramp.clip.get(), n);
        for (int n = 0; n < Api()->getAudioInfo(rampAudio.clip.get())->numFrames; n += 5)
            session.GetFrame(rampAudio.clip.get(), n);
    }
    const minivs::Census census = minivs::CensusOf(session.Core());
    // Zero frames also means that the sources' cached frames went with their nodes. Zero nodes
    // means that the filters gave back the references they held to their sources.
    EXPECT_EQ(census.frames, 0);
    EXPECT_EQ(census.nodes, 0);
}

}  // namespace
