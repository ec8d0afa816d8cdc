// The VapourSynth plugin gives the AviSynth+ plugins' results exactly. The
// tables of calls that hold the C plugin to the C++ plugin run once more:
// each call through the C++ plugin in the minimal AviSynth+ host, and as
// `Ramp` and `RampAudio` (`Ramps` and `RampsAudio` for a VelocitorRamps
// call) through the VapourSynth plugin in the minimal VapourSynth host, on
// sources that carry the same frames and samples. Every
// frame's source frame, pixels and frame properties, the source frames each
// frame asks for, every refusal's message, the audio length and every sample
// of every channel must be equal. The picture is compared once more with
// blend_frames=true on sources whose every sample differs, and over every
// pixel format the two hosts share.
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
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glue_calls.h"
#include "glue_observation.h"
#include "support/stamping_clip.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/minimal_host.h"
#include "vs_session.h"

namespace {

using gluetest::Call;

// Samples compared at each end of a long retimed clip.
constexpr std::int64_t kComparedSamples = 60000;
// Frames compared at each end of a long retimed clip.
constexpr int kComparedFrames = 400;
// The frame property both hosts' sources give each frame: its number.
constexpr char kStampProperty[] = "SourceFrame";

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
    bool blend = false;     // blend_frames=true in both video calls
};

bool AudioVapourSynthCarries(const minihost::SourceClipOptions& clip) {
    if (clip.audio_samples_per_second == 0 || clip.nchannels < 1) return false;
    const int type = clip.sample_type;
    if (type != SAMPLE_INT16 && type != SAMPLE_INT24 && type != SAMPLE_INT32 && type != SAMPLE_FLOAT) return false;
    return minihost::SourceVideoInfo(clip).num_audio_samples >= 1;
}

// With `blend`, the video calls get blend_frames=true.
std::optional<Translation> Translate(const Call& call, bool blend = false) {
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
                                                       "smooth_audio", "blend_frames"};
        if (std::find(known.begin(), known.end(), argument.name) == known.end()) return std::nullopt;
        if (argument.name != "blend_frames") {
            t.audio.emplace_back(argument.name, value);
            t.avsAudio.push_back(argument);
        }
        if (argument.name == "sync_audio" || argument.name == "smooth_audio") continue;
        t.video.emplace_back(argument.name, value);
        t.avsVideo.push_back(argument);
    }
    if (blend) {
        t.blend = true;
        t.video.emplace_back("blend_frames", std::int64_t{1});
        t.avsVideo.push_back({"blend_frames", AVSValue(true)});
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
    // The frame number the pixels carry; none for a blend.
    std::optional<int> sourceFrame;
    // Every plane's rows, in VapourSynth's plane order.
    std::vector<std::uint8_t> pixels;
    // Velocitor's own and the source frame's stamp.
    std::map<std::string, minihost::PropertyValues> properties;
    // The source frames the frame asked for, in order.
    std::vector<int> requests;
    bool operator==(const FrameFacts& o) const {
        return sourceFrame == o.sourceFrame && pixels == o.pixels && properties == o.properties &&
               requests == o.requests;
    }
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

bool IsComparedProperty(const std::string& key) {
    return key == velocitor::kSourceFrameProperty || key == velocitor::kMultiplierProperty ||
           key == velocitor::kSectionProperty || key == velocitor::kRampProperty ||
           key == velocitor::kBlendFramesProperty || key == kStampProperty;
}

template <class Map>
std::map<std::string, minihost::PropertyValues> ComparedProperties(const Map& all) {
    std::map<std::string, minihost::PropertyValues> own;
    for (const auto& [key, values] : all) {
        if (!IsComparedProperty(key)) continue;
        std::visit([&](const auto& list) { own[key] = minihost::PropertyValues(list); }, values);
    }
    return own;
}

PClip AviSynthCall(minihost::Environment& env, const std::string& function, const PClip& source,
                   const gluetest::Arguments& arguments, std::optional<std::string>& refusal) {
    try {
        return env.Call(function, {AVSValue(source)}, arguments).AsClip();
    } catch (const AvisynthError& error) {
        refusal = error.msg;
    }
    return PClip();
}

// The source behind the host's cache, as the real host puts it: frames
// past the end are its last one, audio past the end is silence.
PClip AviSynthCall(minihost::Environment& env, const std::string& function, const minihost::SourceClipOptions& clip,
                   const gluetest::Arguments& arguments, std::optional<std::string>& refusal) {
    return AviSynthCall(env, function, minihost::Cache(minihost::MakeSourceClip(clip)), arguments, refusal);
}

// The AviSynth+ planes in VapourSynth's order: Y, U, V; R, G, B; the one
// plane of a clip without a named format.
std::vector<int> AviSynthPlanes(const VideoInfo& vi) {
    if (vi.pixel_type == 0 || !vi.IsPlanar()) return {0};
    if (vi.IsY()) return {PLANAR_Y};
    if (vi.IsRGB()) return {PLANAR_R, PLANAR_G, PLANAR_B};
    return {PLANAR_Y, PLANAR_U, PLANAR_V};
}

void AppendRows(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::ptrdiff_t pitch, int rowBytes,
                int height) {
    for (int y = 0; y < height; ++y) out.insert(out.end(), data + y * pitch, data + y * pitch + rowBytes);
}

std::vector<std::uint8_t> AviSynthPixels(const PVideoFrame& frame, const VideoInfo& vi) {
    std::vector<std::uint8_t> pixels;
    for (const int plane : AviSynthPlanes(vi)) {
        const minihost::PixelView view = minihost::PixelsOf(frame, plane);
        AppendRows(pixels, view.data, view.pitch, view.row_size, view.height);
    }
    return pixels;
}

VideoSeen AviSynthVideo(const Translation& t, const minihost::SourceClipOptions& clip) {
    minihost::Environment env;
    env.LoadPlugin(gluetest::kCxxPlugin);
    VideoSeen seen;
    const minihost::Recorded source =
        minihost::Record(minihost::Cache(PClip(new velocitor::testing::StampingClip(minihost::MakeSourceClip(clip), kStampProperty))));
    const PClip retimed = AviSynthCall(env, t.avsFunction, source.clip, t.avsVideo, seen.refusal);
    if (!retimed) return seen;
    const VideoInfo& vi = retimed->GetVideoInfo();
    seen.frameCount = vi.num_frames;
    for (int n : FramesCompared(seen.frameCount)) {
        source.recorder->Clear();
        const PVideoFrame frame = retimed->GetFrame(n, &env);
        FrameFacts facts;
        if (!t.blend) facts.sourceFrame = minihost::FrameNumberOf(frame);
        facts.pixels = AviSynthPixels(frame, vi);
        facts.properties = ComparedProperties(minihost::PropertiesOf(frame));
        facts.requests = source.recorder->FrameRequests();
        seen.frames.push_back(std::move(facts));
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

// The same frames as the AviSynth+ host's source of `clip`, in the
// VapourSynth format `formatId` of the same planes and samples.
vstest::Node VideoSourceOf(VSCore* core, const minihost::SourceClipOptions& clip, std::uint32_t formatId = pfGray8) {
    minivs::VideoSourceOptions options;
    options.numFrames = clip.num_frames;
    options.fpsNum = clip.fps_numerator;
    options.fpsDen = clip.fps_denominator;
    options.width = clip.width;
    options.height = clip.height;
    options.formatId = formatId;
    if (clip.pixels != minihost::SourcePixels::FrameNumber) {
        const PClip source = minihost::MakeSourceClip(clip);
        const std::vector<int> planes = AviSynthPlanes(source->GetVideoInfo());
        // The source makes its frames without the environment.
        options.pixels = [source, planes](int n, int plane, int y, int rowBytes, std::uint8_t* row) {
            const PVideoFrame frame = source->GetFrame(n, nullptr);
            const minihost::PixelView view = minihost::PixelsOf(frame, planes.at(static_cast<std::size_t>(plane)));
            if (view.row_size != rowBytes) ADD_FAILURE() << "the hosts' planes differ in size";
            std::memcpy(row, view.data + y * view.pitch, static_cast<std::size_t>(std::min(view.row_size, rowBytes)));
        };
    }
    return vstest::Node(minivs::MakeVideoSource(core, options));
}

std::vector<std::uint8_t> VapourSynthPixels(const VSFrame* frame) {
    const VSAPI* api = minivs::Api();
    const VSVideoFormat* format = api->getVideoFrameFormat(frame);
    std::vector<std::uint8_t> pixels;
    for (int plane = 0; plane < format->numPlanes; ++plane)
        AppendRows(pixels, api->getReadPtr(frame, plane), api->getStride(frame, plane),
                   api->getFrameWidth(frame, plane) * format->bytesPerSample, api->getFrameHeight(frame, plane));
    return pixels;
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

VideoSeen VapourSynthVideo(const Translation& t, const minihost::SourceClipOptions& clip,
                           std::uint32_t formatId = pfGray8) {
    const vstest::Session session;
    VideoSeen seen;
    {
        const vstest::Node source = VideoSourceOf(session.Core(), clip, formatId);
        vstest::Session::Result result = session.Call(t.videoFunction, source.get(), nullptr, t.video);
        if (result.error) {
            seen.refusal = result.error;
            return seen;
        }
        VSNode* retimed = result.clip.get();
        seen.frameCount = minivs::Api()->getVideoInfo(retimed)->numFrames;
        for (int n : FramesCompared(seen.frameCount)) {
            minivs::ClearRecords(source.get());
            const vstest::Session::Got got = session.GetFrame(retimed, n);
            if (!got.frame) {
                ADD_FAILURE() << "frame " << n << ": " << got.error;
                return seen;
            }
            FrameFacts facts;
            if (!t.blend) facts.sourceFrame = minivs::FrameNumberOf(got.frame.get());
            facts.pixels = VapourSynthPixels(got.frame.get());
            facts.properties = ComparedProperties(vstest::PropertiesOf(got.frame.get()));
            facts.requests = minivs::RequestsOf(source.get());
            seen.frames.push_back(std::move(facts));
        }
    }
    // Frames are shared with the source's or blended into new ones, never
    // copied.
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

void ExpectSameVideo(const VideoSeen& vs, const VideoSeen& avs) {
    ASSERT_EQ(vs.refusal, avs.refusal);
    ASSERT_EQ(vs.frameCount, avs.frameCount);
    ASSERT_EQ(vs.frames.size(), avs.frames.size());
    int shown = 0;
    for (std::size_t i = 0; i < avs.frames.size() && shown < 5; ++i) {
        const FrameFacts& v = vs.frames[i];
        const FrameFacts& a = avs.frames[i];
        if (v == a) continue;
        ADD_FAILURE() << "compared frame #" << i << ":"
                      << (v.sourceFrame != a.sourceFrame ? " other source frame;" : "")
                      << (v.pixels != a.pixels ? " other pixels;" : "")
                      << (v.properties != a.properties ? " other properties;" : "")
                      << (v.requests != a.requests ? " other requests;" : "");
        ++shown;
    }
}

// How many compared frames blend more than one source frame.
int BlendsIn(const VideoSeen& seen) {
    int blends = 0;
    for (const FrameFacts& frame : seen.frames) {
        const auto count = frame.properties.find(velocitor::kBlendFramesProperty);
        if (count == frame.properties.end()) continue;
        const auto& values = std::get<std::vector<std::int64_t>>(count->second);
        blends += !values.empty() && values.front() > 1;
    }
    return blends;
}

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
    const VideoSeen vs = VapourSynthVideo(*t, call.clip);
    ExpectSameVideo(vs, avs);
}

// The same calls with blend_frames=true, on sources whose every sample
// differs: every pixel of every blend, the properties of the frame of the
// largest weight, and only the weighted frames asked for.
TEST_P(VapourSynthGlueComparison, RampWithBlendFramesShowsWhatTheCxxPluginShows) {
    const Call& call = TheCall();
    const std::optional<Translation> t = Translate(call, true);
    ASSERT_TRUE(t);
    minihost::SourceClipOptions clip = WithoutAudio(call.clip);
    clip.pixels = minihost::SourcePixels::Varied;
    const VideoSeen avs = AviSynthVideo(*t, clip);
    const VideoSeen vs = VapourSynthVideo(*t, clip);
    ExpectSameVideo(vs, avs);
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
    // Audio below one sample per frame: each host is told its own remedy.
    const std::string belowOneSample = "less than 1 sample per video frame";
    if (avs.refusal && avs.refusal->find(belowOneSample) != std::string::npos) {
        EXPECT_EQ(vs.refusal.value_or("(accepted)").rfind("Velocitor: The audio has " + belowOneSample, 0), 0u)
            << vs.refusal.value_or("(accepted)");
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

// ---- blend_frames in every pixel format -----------------------------------------

constexpr std::uint32_t VideoFormatId(int colorFamily, int sampleType, int bits, int subSamplingW, int subSamplingH) {
    return static_cast<std::uint32_t>(colorFamily) << 28 | static_cast<std::uint32_t>(sampleType) << 24 |
           static_cast<std::uint32_t>(bits) << 16 | static_cast<std::uint32_t>(subSamplingW) << 8 |
           static_cast<std::uint32_t>(subSamplingH);
}

struct BlendFormat {
    const char* name;
    std::uint32_t formatId;
    int pixelType;  // the AviSynth+ format of the same planes
    int width;
    int height;
};

// 90 frames at 24 fps: a third of normal speed, up to 5.5x, down to 0.75x:
// two-frame mixes, wide boxes, and the clip's end.
constexpr int kBlendFrames = 90;
minihost::SourceClipOptions BlendSource(const BlendFormat& format) {
    minihost::SourceClipOptions clip = minihost::ClipOptions(kBlendFrames, 24, 1, 0);
    clip.pixel_type = format.pixelType;
    clip.width = format.width;
    clip.height = format.height;
    clip.pixels = minihost::SourcePixels::Varied;
    return clip;
}
// The ramp as a call of the table, with blend_frames=true.
Translation BlendRamp(const minihost::SourceClipOptions& clip) {
    const Call call("BlendRamp", clip,
                    {{"first_frame", AVSValue(12)},         {"last_frame", AVSValue(80)},
                     {"start_multiplier", AVSValue(0.34)}, {"full_multiplier", AVSValue(5.5)},
                     {"end_multiplier", AVSValue(0.75)},   {"up_seconds", AVSValue(0.5)},
                     {"down_seconds", AVSValue(0.5)}});
    return *Translate(call, true);
}

// Every format both hosts have: Gray, YUV at each subsampling AviSynth+
// knows, RGB, at 8 to 16 bits and float.
const BlendFormat kSharedFormats[] = {
    {"Gray8", pfGray8, VideoInfo::CS_Y8, 13, 6},
    {"Gray10", pfGray10, VideoInfo::CS_Y10, 13, 6},
    {"Gray12", pfGray12, VideoInfo::CS_Y12, 13, 6},
    {"Gray14", pfGray14, VideoInfo::CS_Y14, 13, 6},
    {"Gray16", pfGray16, VideoInfo::CS_Y16, 13, 6},
    {"GrayS", pfGrayS, VideoInfo::CS_Y32, 13, 6},
    {"YUV420P8", pfYUV420P8, VideoInfo::CS_YV12, 38, 6},
    {"YUV420P10", pfYUV420P10, VideoInfo::CS_YUV420P10, 38, 6},
    {"YUV420P12", pfYUV420P12, VideoInfo::CS_YUV420P12, 38, 6},
    {"YUV420P14", pfYUV420P14, VideoInfo::CS_YUV420P14, 38, 6},
    {"YUV420P16", pfYUV420P16, VideoInfo::CS_YUV420P16, 38, 6},
    {"YUV420PS", VideoFormatId(cfYUV, stFloat, 32, 1, 1), VideoInfo::CS_YUV420PS, 38, 6},
    {"YUV422P8", pfYUV422P8, VideoInfo::CS_YV16, 38, 6},
    {"YUV422P10", pfYUV422P10, VideoInfo::CS_YUV422P10, 38, 6},
    {"YUV422P16", pfYUV422P16, VideoInfo::CS_YUV422P16, 38, 6},
    {"YUV422PS", VideoFormatId(cfYUV, stFloat, 32, 1, 0), VideoInfo::CS_YUV422PS, 38, 6},
    {"YUV411P8", pfYUV411P8, VideoInfo::CS_YV411, 36, 6},
    {"YUV444P8", pfYUV444P8, VideoInfo::CS_YV24, 37, 6},
    {"YUV444P10", pfYUV444P10, VideoInfo::CS_YUV444P10, 37, 6},
    {"YUV444P16", pfYUV444P16, VideoInfo::CS_YUV444P16, 37, 6},
    {"YUV444PS", pfYUV444PS, VideoInfo::CS_YUV444PS, 37, 6},
    {"RGB24", pfRGB24, VideoInfo::CS_RGBP, 37, 6},
    {"RGB30", pfRGB30, VideoInfo::CS_RGBP10, 37, 6},
    {"RGB36", pfRGB36, VideoInfo::CS_RGBP12, 37, 6},
    {"RGB42", pfRGB42, VideoInfo::CS_RGBP14, 37, 6},
    {"RGB48", pfRGB48, VideoInfo::CS_RGBP16, 37, 6},
    {"RGBS", pfRGBS, VideoInfo::CS_RGBPS, 37, 6},
};

std::string FormatName(const testing::TestParamInfo<BlendFormat>& info) { return info.param.name; }

class VapourSynthBlendFormats : public testing::TestWithParam<BlendFormat> {};

TEST_P(VapourSynthBlendFormats, RampBlendsAsTheCxxPluginBlends) {
    const BlendFormat& format = GetParam();
    const minihost::SourceClipOptions clip = BlendSource(format);
    const Translation t = BlendRamp(clip);
    const VideoSeen avs = AviSynthVideo(t, clip);
    const VideoSeen vs = VapourSynthVideo(t, clip, format.formatId);
    ASSERT_FALSE(avs.refusal) << *avs.refusal;
    ExpectSameVideo(vs, avs);
    // Most frames of the ramp are blends, or the comparison means little.
    EXPECT_GT(BlendsIn(vs), vs.frameCount / 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, VapourSynthBlendFormats, testing::ValuesIn(kSharedFormats), FormatName);
INSTANTIATE_TEST_SUITE_P(Calls, VapourSynthAudioGlueComparison, testing::ValuesIn(CallsWith(true)), CallName);

}  // namespace
