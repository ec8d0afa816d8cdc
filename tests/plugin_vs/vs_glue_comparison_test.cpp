// The VapourSynth plugin gives the AviSynth+ plugins' results exactly. The
// tables of calls that hold the C plugin to the C++ plugin run once more:
// each call through the C++ plugin in the minimal AviSynth+ host, and as
// `Ramp` and `RampAudio` (`Ramps` and `RampsAudio` for a VelocitorRamps
// call) through the VapourSynth plugin in the minimal VapourSynth host, on
// sources that carry the same frames and samples. Every
// frame's source frame and frame properties, every refusal's message, the
// audio length and every sample of every channel must be equal.
//
// Where VapourSynth cannot say what the call says, the part is left out:
// script variables (it has none), clips it cannot have (no frames, a zero
// rate denominator, no video), audio it cannot carry (8-bit samples, no
// channels), host versions and failing sources of the AviSynth+ host, and
// arguments its bindings refuse before any plugin runs. The picture is
// compared with the call on the clip without its audio, since `Ramp` never
// sees the audio (a call refused for its audio alone still gives a `Ramp`).
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glue_calls.h"
#include "glue_observation.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/minimal_host.h"
#include "vs_session.h"

namespace {

using gluetest::Call;

// Samples compared at each end of a long retimed clip.
constexpr std::int64_t kComparedSamples = 60000;
// Frames compared at each end of a long retimed clip.
constexpr int kComparedFrames = 400;

// The call as a VapourSynth script says it; nothing when it cannot.
struct Translation {
    std::string avsFunction;    // Velocitor or VelocitorRamps
    std::string videoFunction;  // Ramp or Ramps
    std::string audioFunction;  // RampAudio or RampsAudio
    vstest::Arguments video;  // Ramp's arguments
    vstest::Arguments audio;  // RampAudio's
    gluetest::Arguments avsVideo;
    gluetest::Arguments avsAudio;
    bool hasAudio = false;  // audio VapourSynth can carry
};

bool AudioVapourSynthCarries(const minihost::SourceClipOptions& clip) {
    if (clip.audio_samples_per_second == 0 || clip.nchannels < 1) return false;
    const int type = clip.sample_type;
    if (type != SAMPLE_INT16 && type != SAMPLE_INT24 && type != SAMPLE_INT32 && type != SAMPLE_FLOAT) return false;
    return minihost::SourceVideoInfo(clip).num_audio_samples >= 1;
}

std::optional<Translation> Translate(const Call& call) {
    if (call.interfaceVersion != gluetest::kCurrentInterface || call.failure) return std::nullopt;
    const minihost::SourceClipOptions& clip = call.clip;
    if (clip.num_frames < 1 || clip.fps_denominator == 0 || clip.width == 0) return std::nullopt;
    Translation t;
    const bool ramps = call.function == "VelocitorRamps";
    t.avsFunction = call.function;
    t.videoFunction = ramps ? "Ramps" : "Ramp";
    t.audioFunction = ramps ? "RampsAudio" : "RampAudio";
    for (const minihost::NamedArg& argument : call.arguments) {
        if (argument.name == "script_variable") continue;
        vstest::Value value;
        const AVSValue& v = argument.value;
        if (v.IsArray()) {
            std::vector<double> list;
            for (int i = 0; i < v.ArraySize(); ++i) {
                // Only lists of numbers are said here.
                if (!v[i].IsFloat()) return std::nullopt;
                list.push_back(v[i].AsFloat(0.0f));
            }
            value = list;
        } else if (v.IsBool()) {
            value = std::int64_t{v.AsBool(false) ? 1 : 0};
        } else if (v.IsInt()) {
            value = std::int64_t{v.AsInt(0)};
        } else if (v.IsFloat()) {
            value = v.AsFloat(0.0f);
        } else if (v.IsString() && argument.name == "ease") {
            // The one string argument both plugins take; a string elsewhere is
            // a wrong type, refused by each host in its own words.
            value = std::string(v.AsString(""));
        } else {
            return std::nullopt;
        }
        static const std::vector<std::string> known = {"first_frame",  "last_frame", "start_multiplier",
                                                       "full_multiplier", "up_seconds", "down_seconds",
                                                       "end_multiplier", "sync_audio", "ease",
                                                       "smooth_audio"};
        if (std::find(known.begin(), known.end(), argument.name) == known.end()) return std::nullopt;
        t.audio.emplace_back(argument.name, value);
        t.avsAudio.push_back(argument);
        if (argument.name == "sync_audio" || argument.name == "smooth_audio") continue;
        t.video.emplace_back(argument.name, value);
        t.avsVideo.push_back(argument);
    }
    t.hasAudio = AudioVapourSynthCarries(clip);
    return t;
}

minihost::SourceClipOptions WithoutAudio(minihost::SourceClipOptions clip) {
    clip.audio_samples_per_second = 0;
    clip.nchannels = 0;
    clip.num_audio_samples.reset();
    return clip;
}

// Output frames compared: all of a short clip, the ends of a long one.
std::vector<int> FramesCompared(int count) {
    std::vector<int> frames;
    for (int n = 0; n < count; ++n)
        if (count <= 2 * kComparedFrames || n < kComparedFrames || n >= count - kComparedFrames) frames.push_back(n);
    return frames;
}

struct Windows {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // first, count
};

Windows SamplesCompared(std::int64_t length) {
    if (length <= 2 * kComparedSamples) return {{{0, length}}};
    return {{{0, kComparedSamples}, {length - kComparedSamples, kComparedSamples}}};
}

// ---- What each host shows ---------------------------------------------------------

struct FrameFacts {
    int sourceFrame = -1;
    std::map<std::string, minihost::PropertyValues> properties;  // Velocitor's own
    bool operator==(const FrameFacts& o) const { return sourceFrame == o.sourceFrame && properties == o.properties; }
};

struct VideoSeen {
    std::optional<std::string> refusal;
    int frameCount = 0;
    std::vector<FrameFacts> frames;
};

struct AudioSeen {
    std::optional<std::string> refusal;
    std::int64_t sampleCount = 0;
    // Per channel, each compared window's bytes as VapourSynth stores them.
    std::vector<std::vector<std::uint8_t>> channels;
};

bool IsVelocitorProperty(const std::string& key) {
    return key == velocitor::kSourceFrameProperty || key == velocitor::kMultiplierProperty ||
           key == velocitor::kSectionProperty || key == velocitor::kRampProperty;
}

template <class Map>
std::map<std::string, minihost::PropertyValues> VelocitorProperties(const Map& all) {
    std::map<std::string, minihost::PropertyValues> own;
    for (const auto& [key, values] : all) {
        if (!IsVelocitorProperty(key)) continue;
        std::visit([&](const auto& list) { own[key] = minihost::PropertyValues(list); }, values);
    }
    return own;
}

// The source behind the host's cache, as the real host puts it: frames
// past the end are its last one, audio past the end is silence.
PClip AviSynthCall(minihost::Environment& env, const std::string& function, const minihost::SourceClipOptions& clip,
                   const gluetest::Arguments& arguments, std::optional<std::string>& refusal) {
    try {
        const PClip source = minihost::Cache(minihost::MakeSourceClip(clip));
        return env.Call(function, {AVSValue(source)}, arguments).AsClip();
    } catch (const AvisynthError& error) {
        refusal = error.msg;
    }
    return PClip();
}

VideoSeen AviSynthVideo(const Translation& t, const minihost::SourceClipOptions& clip) {
    minihost::Environment env;
    env.LoadPlugin(gluetest::kCxxPlugin);
    VideoSeen seen;
    const PClip retimed = AviSynthCall(env, t.avsFunction, clip, t.avsVideo, seen.refusal);
    if (!retimed) return seen;
    seen.frameCount = retimed->GetVideoInfo().num_frames;
    for (int n : FramesCompared(seen.frameCount)) {
        const PVideoFrame frame = retimed->GetFrame(n, &env);
        seen.frames.push_back({minihost::FrameNumberOf(frame), VelocitorProperties(minihost::PropertiesOf(frame))});
    }
    return seen;
}

// A sample as VapourSynth stores it: 24-bit samples in the upper three
// bytes of four.
std::vector<std::uint8_t> AsVapourSynthSample(int sampleType, const std::uint8_t* bytes) {
    if (sampleType == SAMPLE_INT24) return {0, bytes[0], bytes[1], bytes[2]};
    return std::vector<std::uint8_t>(bytes, bytes + minihost::BytesPerChannelSample(sampleType));
}

AudioSeen AviSynthAudio(const Translation& t, const minihost::SourceClipOptions& clip) {
    minihost::Environment env;
    env.LoadPlugin(gluetest::kCxxPlugin);
    AudioSeen seen;
    const PClip retimed = AviSynthCall(env, t.avsFunction, clip, t.avsAudio, seen.refusal);
    if (!retimed) return seen;
    const VideoInfo& vi = retimed->GetVideoInfo();
    seen.sampleCount = vi.num_audio_samples;
    seen.channels.resize(static_cast<std::size_t>(vi.nchannels));
    const int width = minihost::BytesPerChannelSample(vi.sample_type);
    for (const auto& [first, count] : SamplesCompared(seen.sampleCount).spans) {
        std::vector<std::uint8_t> interleaved(static_cast<std::size_t>(count * vi.BytesPerAudioSample()));
        retimed->GetAudio(interleaved.data(), first, count, &env);
        for (std::int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < vi.nchannels; ++c) {
                const std::uint8_t* sample = interleaved.data() + (i * vi.nchannels + c) * width;
                const std::vector<std::uint8_t> stored = AsVapourSynthSample(vi.sample_type, sample);
                auto& channel = seen.channels[static_cast<std::size_t>(c)];
                channel.insert(channel.end(), stored.begin(), stored.end());
            }
        }
    }
    return seen;
}

vstest::Node VideoSourceOf(VSCore* core, const minihost::SourceClipOptions& clip) {
    minivs::VideoSourceOptions options;
    options.numFrames = clip.num_frames;
    options.fpsNum = clip.fps_numerator;
    options.fpsDen = clip.fps_denominator;
    options.width = clip.width;
    options.height = clip.height;
    return vstest::Node(minivs::MakeVideoSource(core, options));
}

// The same samples as the AviSynth+ host's source of `clip`.
vstest::Node AudioSourceOf(VSCore* core, const minihost::SourceClipOptions& clip) {
    minivs::AudioSourceOptions options;
    const int type = clip.sample_type;
    options.sampleType = type == SAMPLE_FLOAT ? stFloat : stInteger;
    options.bitsPerSample = type == SAMPLE_INT16 ? 16 : type == SAMPLE_INT24 ? 24 : 32;
    options.numChannels = clip.nchannels;
    options.sampleRate = clip.audio_samples_per_second;
    options.numSamples = minihost::SourceVideoInfo(clip).num_audio_samples;
    options.samples = [type](int channel, std::int64_t first, int count, std::uint8_t* out) {
        std::uint8_t sample[4];
        for (int i = 0; i < count; ++i) {
            minihost::ExpectedChannelSample(type, first + i, channel, sample);
            const std::vector<std::uint8_t> stored = AsVapourSynthSample(type, sample);
            std::copy(stored.begin(), stored.end(), out + static_cast<std::size_t>(i) * stored.size());
        }
    };
    return vstest::Node(minivs::MakeAudioSource(core, options));
}

VideoSeen VapourSynthVideo(const Translation& t, const minihost::SourceClipOptions& clip) {
    const vstest::Session session;
    VideoSeen seen;
    {
        const vstest::Node source = VideoSourceOf(session.Core(), clip);
        vstest::Session::Result result = session.Call(t.videoFunction, source.get(), nullptr, t.video);
        if (result.error) {
            seen.refusal = result.error;
            return seen;
        }
        VSNode* retimed = result.clip.get();
        seen.frameCount = minivs::Api()->getVideoInfo(retimed)->numFrames;
        for (int n : FramesCompared(seen.frameCount)) {
            const vstest::Session::Got got = session.GetFrame(retimed, n);
            if (!got.frame) {
                ADD_FAILURE() << "frame " << n << ": " << got.error;
                return seen;
            }
            seen.frames.push_back(
                {minivs::FrameNumberOf(got.frame.get()), VelocitorProperties(vstest::PropertiesOf(got.frame.get()))});
        }
    }
    // Frames are shared with the source's, never copied.
    EXPECT_EQ(minivs::CensusOf(session.Core()).planeCopies, 0);
    return seen;
}

AudioSeen VapourSynthAudio(const Translation& t, const minihost::SourceClipOptions& clip) {
    const vstest::Session session;
    AudioSeen seen;
    const vstest::Node video = VideoSourceOf(session.Core(), WithoutAudio(clip));
    const vstest::Node audio = AudioSourceOf(session.Core(), clip);
    vstest::Session::Result result = session.Call(t.audioFunction, audio.get(), video.get(), t.audio);
    if (result.error) {
        seen.refusal = result.error;
        return seen;
    }
    VSNode* retimed = result.clip.get();
    const VSAudioInfo* ai = minivs::Api()->getAudioInfo(retimed);
    seen.sampleCount = ai->numSamples;
    seen.channels.resize(static_cast<std::size_t>(ai->format.numChannels));
    for (const auto& [first, count] : SamplesCompared(seen.sampleCount).spans) {
        for (int c = 0; c < ai->format.numChannels; ++c) {
            const vstest::Samples samples = vstest::ReadChannel(session, retimed, c, first, count);
            if (!samples.error.empty()) {
                ADD_FAILURE() << "audio from " << first << ": " << samples.error;
                return seen;
            }
            auto& channel = seen.channels[static_cast<std::size_t>(c)];
            channel.insert(channel.end(), samples.bytes.begin(), samples.bytes.end());
        }
    }
    return seen;
}

std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " bytes against " + std::to_string(b.size());
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin());
    return x == a.end() ? "" : "first at byte " + std::to_string(x - a.begin());
}

// ---- The comparison -----------------------------------------------------------------

// The calls of the tables a VapourSynth script can make; and those among
// them with audio it can have.
std::vector<const Call*> CallsWith(bool audio) {
    std::vector<const Call*> calls;
    for (const std::vector<Call>* table : {&gluetest::AllCalls(), &gluetest::RampsCalls()}) {
        for (const Call& call : *table) {
            const std::optional<Translation> t = Translate(call);
            if (t && (!audio || t->hasAudio)) calls.push_back(&call);
        }
    }
    return calls;
}

std::string CallName(const testing::TestParamInfo<const Call*>& info) { return info.param->name; }

class VapourSynthGlueComparison : public testing::TestWithParam<const Call*> {
protected:
    static const Call& TheCall() { return *GetParam(); }
};

class VapourSynthAudioGlueComparison : public VapourSynthGlueComparison {};

TEST_P(VapourSynthGlueComparison, RampShowsWhatTheCxxPluginShows) {
    const Call& call = TheCall();
    const std::optional<Translation> t = Translate(call);
    ASSERT_TRUE(t);
    const VideoSeen avs = AviSynthVideo(*t, WithoutAudio(call.clip));
    const VideoSeen vs = VapourSynthVideo(*t, call.clip);    ASSERT_EQ(vs.refusal, avs.refusal);
    ASSERT_EQ(vs.frameCount, avs.frameCount);
    ASSERT_EQ(vs.frames.size(), avs.frames.size());
    int shown = 0;
    for (std::size_t i = 0; i < avs.frames.size() && shown < 5; ++i) {
        if (vs.frames[i] == avs.frames[i]) continue;
        ADD_FAILURE() << "compared frame #" << i << ": source " << vs.frames[i].sourceFrame << " against "
                      << avs.frames[i].sourceFrame << ", or other properties";
        ++shown;
    }
}

TEST_P(VapourSynthAudioGlueComparison, RampAudioPlaysWhatTheCxxPluginPlays) {
    const Call& call = TheCall();
    const std::optional<Translation> t = Translate(call);
    ASSERT_TRUE(t && t->hasAudio);
    const AudioSeen avs = AviSynthAudio(*t, call.clip);
    const AudioSeen vs = VapourSynthAudio(*t, call.clip);
    if (!avs.refusal && avs.sampleCount == 0) {
        // An audio node cannot be empty: the one refusal AviSynth+ has no
        // counterpart of.
        EXPECT_EQ(vs.refusal, "Velocitor: The retimed audio would be 0 samples long, and an audio clip needs at "
                              "least 1: use lower multipliers or longer ramps");
        return;
    }
    ASSERT_EQ(vs.refusal, avs.refusal);
    ASSERT_EQ(vs.sampleCount, avs.sampleCount);
    ASSERT_EQ(vs.channels.size(), avs.channels.size());
    for (std::size_t c = 0; c < avs.channels.size(); ++c)
        EXPECT_TRUE(vs.channels[c] == avs.channels[c])
            << "channel " << c << ": " << FirstDifference(vs.channels[c], avs.channels[c]);
}

INSTANTIATE_TEST_SUITE_P(Calls, VapourSynthGlueComparison, testing::ValuesIn(CallsWith(false)), CallName);
INSTANTIATE_TEST_SUITE_P(Calls, VapourSynthAudioGlueComparison, testing::ValuesIn(CallsWith(true)), CallName);

}  // namespace
