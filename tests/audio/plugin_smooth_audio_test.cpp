// smooth_audio=true as the host sees it: the built stand-in plugin loaded by
// the minimal host, over the host's source clips and over a tone clip of
// the test's own. The sound lasts as long as with sync_audio=true, the same
// samples come out however the requests are split or threaded, whole
// positions at speed 1 copy the source's bytes, samples beyond the source
// are silence, every sample type and channel count, and a sine comes out
// as the sine at the picture's positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio_cases.h"
#include "support/indexed_audio.h"
#include "support/tone_measure.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/minimal_host.h"

namespace velocitor::testing {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;
constexpr double kPi = 3.14159265358979323846;

const char* TypeName(int sampleType) {
    switch (sampleType) {
        case SAMPLE_INT8: return "int8";
        case SAMPLE_INT16: return "int16";
        case SAMPLE_INT24: return "int24";
        case SAMPLE_INT32: return "int32";
        case SAMPLE_FLOAT: return "float";
        default: return "other";
    }
}

struct SmoothCase {
    int sampleType;
    int channels;
};

std::string CaseName(const SmoothCase& c) { return std::string(TypeName(c.sampleType)) + "_" + std::to_string(c.channels) + "ch"; }

std::vector<SmoothCase> SmoothCases() {
    std::vector<SmoothCase> cases;
    for (int sampleType : {SAMPLE_INT8, SAMPLE_INT16, SAMPLE_INT24, SAMPLE_INT32, SAMPLE_FLOAT}) {
        for (int channels : {2, 6}) cases.push_back({sampleType, channels});
    }
    return cases;
}

// The typical request on the host's source clip, 48 kHz at 24 fps.
std::vector<minihost::NamedArg> TypicalArguments() {
    return {{"first_frame", AVSValue(48)}, {"last_frame", AVSValue(191)}, {"full_multiplier", AVSValue(2.0)},
            {"up_seconds", AVSValue(1.0)}, {"down_seconds", AVSValue(1.0)}};
}

std::vector<minihost::NamedArg> With(std::vector<minihost::NamedArg> arguments, const char* name, bool value) {
    arguments.push_back({name, AVSValue(value)});
    return arguments;
}

class PluginSmoothAudio : public ::testing::TestWithParam<SmoothCase> {
protected:
    void SetUp() override { env_->LoadPlugin(kPluginPath); }

    PClip Retime(const PClip& child, const std::vector<minihost::NamedArg>& arguments) {
        return env_->Call("Velocitor", {AVSValue(child)}, arguments).AsClip();
    }

    std::vector<unsigned char> Audio(const PClip& clip, std::int64_t start, std::int64_t count) {
        const auto width = static_cast<std::size_t>(clip->GetVideoInfo().BytesPerAudioSample());
        GuardedBuffer buffer(static_cast<std::size_t>(count) * width, 0xEE);
        clip->GetAudio(buffer.data(), start, count, env_.get());
        EXPECT_TRUE(buffer.GuardsIntact()) << "GetAudio wrote outside [" << start << ", +" << count << "]";
        return buffer.Contents();
    }

    // Declared first: destroyed last, after every clip the plugin made.
    std::unique_ptr<minihost::Environment> env_ = std::make_unique<minihost::Environment>();
};

// Behind the host's cache, as a script gets it: the audio lasts as long as
// with sync_audio=true; the whole clip asked at once, in windows of random
// lengths, and from eight threads asking random windows at once (behind a
// second, fresh cache each) gives the same bytes; every request that
// reaches the source lies inside its audio and carries 1 to
// RemapAudioMaxRequestSamples samples.
TEST_P(PluginSmoothAudio, SameBytesHoweverTheRequestsAreSplitOrThreaded) {
    const SmoothCase& c = GetParam();
    const minihost::SourceClipOptions options = minihost::ClipOptions(240, 24, 1, 48000, c.sampleType, c.channels);
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip(options));
    const PClip smooth = Retime(source.clip, With(TypicalArguments(), "smooth_audio", true));
    const PClip synced = Retime(minihost::MakeSourceClip(options), With(TypicalArguments(), "sync_audio", true));
    const std::int64_t length = smooth->GetVideoInfo().num_audio_samples;
    ASSERT_EQ(length, synced->GetVideoInfo().num_audio_samples);
    ASSERT_EQ(length, smooth->GetVideoInfo().AudioSamplesFromFrames(smooth->GetVideoInfo().num_frames));
    const auto width = static_cast<std::size_t>(smooth->GetVideoInfo().BytesPerAudioSample());

    const std::vector<unsigned char> whole = Audio(smooth, 0, length);
    const std::int64_t sourceLength = source.clip->GetVideoInfo().num_audio_samples;
    for (const minihost::AudioRequest& r : source.recorder->AudioRequests()) {
        ASSERT_GE(r.count, 1);
        ASSERT_LE(r.count, RemapAudioMaxRequestSamples(static_cast<int>(width)));
        ASSERT_GE(r.start, 0);
        ASSERT_LE(r.start + r.count, sourceLength);
    }

    std::mt19937_64 random(3);
    std::vector<unsigned char> split;
    for (std::int64_t at = 0; at < length;) {
        const std::int64_t count = std::min<std::int64_t>(length - at, 1 + static_cast<std::int64_t>(random() % 5000));
        const std::vector<unsigned char> part = Audio(smooth, at, count);
        split.insert(split.end(), part.begin(), part.end());
        at += count;
    }
    ASSERT_TRUE(split == whole) << "windows in order differ from the whole clip";

    const PClip cached = minihost::Cache(smooth);
    std::vector<std::thread> threads;
    std::vector<std::string> failures(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937_64 draw(100 + static_cast<std::uint64_t>(t));
            for (int i = 0; i < 40; ++i) {
                const std::int64_t start = static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(length));
                const std::int64_t count =
                    std::min<std::int64_t>(length - start, 1 + static_cast<std::int64_t>(draw() % 3000));
                std::vector<unsigned char> got(static_cast<std::size_t>(count) * width);
                cached->GetAudio(got.data(), start, count, env_.get());
                if (!std::equal(got.begin(), got.end(), whole.begin() + static_cast<std::ptrdiff_t>(start * width))) {
                    failures[static_cast<std::size_t>(t)] =
                        "window [" + std::to_string(start) + ", +" + std::to_string(count) + "] differs";
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_TRUE(failure.empty()) << failure;
}

// Before the ramp the picture and the sound play at speed 1 from sample 0:
// every position is whole, and the output is the source's bytes.
TEST_P(PluginSmoothAudio, CopiesTheSourceBeforeTheRamp) {
    const SmoothCase& c = GetParam();
    const minihost::SourceClipOptions options = minihost::ClipOptions(240, 24, 1, 48000, c.sampleType, c.channels);
    const PClip smooth = Retime(minihost::MakeSourceClip(options), With(TypicalArguments(), "smooth_audio", true));
    const std::int64_t beforeRamp = 48 * 2000;
    EXPECT_TRUE(Audio(smooth, 0, beforeRamp) == minihost::ExpectedSamples(options, 0, beforeRamp));
    // A window that starts inside the stretch and runs into the ramp.
    const std::vector<unsigned char> across = Audio(smooth, beforeRamp - 1000, 3000);
    const std::vector<unsigned char> copied = minihost::ExpectedSamples(options, beforeRamp - 1000, 1000);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), across.begin()));
}

// Past the source's end (the end speed 1.5 takes the last frames there) the
// output is true silence: for 8-bit samples 128, not the cache's zero bytes.
TEST_P(PluginSmoothAudio, SilenceBeyondTheSource) {
    const SmoothCase& c = GetParam();
    const minihost::SourceClipOptions options = minihost::ClipOptions(240, 24, 1, 48000, c.sampleType, c.channels);
    const std::vector<minihost::NamedArg> arguments = {
        {"first_frame", AVSValue(0)},       {"last_frame", AVSValue(191)},  {"full_multiplier", AVSValue(2.0)},
        {"end_multiplier", AVSValue(1.5)},  {"up_seconds", AVSValue(1.0)},  {"down_seconds", AVSValue(1.0)},
        {"smooth_audio", AVSValue(true)}};
    const PClip smooth = Retime(minihost::Cache(minihost::MakeSourceClip(options)), arguments);
    const VideoInfo& vi = smooth->GetVideoInfo();
    // The last frame shows source frame 239 + 1.5 - 1, past the end: its
    // last 500 samples reach the source by no more than the kernel's width.
    const std::vector<unsigned char> tail = Audio(smooth, vi.num_audio_samples - 500, 500);
    std::vector<unsigned char> silence(static_cast<std::size_t>(vi.BytesPerAudioSample()) * 500,
                                       c.sampleType == SAMPLE_INT8 ? 0x80 : 0x00);
    EXPECT_TRUE(tail == silence);
}

INSTANTIATE_TEST_SUITE_P(SampleTypes, PluginSmoothAudio, ::testing::ValuesIn(SmoothCases()),
                         [](const ::testing::TestParamInfo<SmoothCase>& info) { return CaseName(info.param); });

// A clip whose float audio is a sine of `frequency` Hz on every channel
// (each channel its own phase), over the host's source clip for the rest.
class ToneClip final : public IClip {
public:
    ToneClip(const minihost::SourceClipOptions& options, double frequency)
        : child_(minihost::MakeSourceClip(options)), vi_(child_->GetVideoInfo()), frequency_(frequency) {}

    static double Value(double position, int channel, double frequency, double rate) {
        return std::sin(2.0 * kPi * frequency * position / rate + channel);
    }

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override { return child_->GetFrame(n, env); }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
        auto* out = static_cast<float*>(buf);
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < vi_.nchannels; ++c) {
                *out++ = static_cast<float>(Value(static_cast<double>(start + i), c, frequency_,
                                                  vi_.audio_samples_per_second));
            }
        }
    }
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    PClip child_;
    VideoInfo vi_;
    double frequency_;
};

// A 1 kHz sine at 29.97 fps through the plugin's defaults (1x -> 2x -> 1x
// over the whole clip): in every 5 ms window from the frame before the ramp
// up to the frame after the ramp down, the output differs from the sine at
// the synced timeline's positions by at most -80 dB of the signal.
TEST(PluginSmoothTone, FollowsTheSineAtThePicturesPositions) {
    // Both eases: on a smooth ramp the positions come from its smooth pieces.
    for (const char* ease : {"linear", "smooth"}) {
        SCOPED_TRACE(ease);
        auto env = std::make_unique<minihost::Environment>();
        env->LoadPlugin(kPluginPath);
        const minihost::SourceClipOptions options = minihost::ClipOptions(300, 30000, 1001, 48000, SAMPLE_FLOAT, 2);
        const double frequency = 1000.0;
        const PClip retimed = env->Call("Velocitor", {AVSValue(PClip(new ToneClip(options, frequency)))},
                                        {{"first_frame", AVSValue(30)},
                                         {"last_frame", AVSValue(269)},
                                         {"up_seconds", AVSValue(1.5)},
                                         {"down_seconds", AVSValue(1.5)},
                                         {"ease", AVSValue(ease)},
                                         {"smooth_audio", AVSValue(true)}})
                                  .AsClip();
        // The same call resolved by the layer, for the timeline's positions.
        ClipProperties clip;
        clip.frameCount = 300;
        clip.fpsNumerator = 30000;
        clip.fpsDenominator = 1001;
        clip.samplesPerFrame = 1601;
        clip.hasAudio = true;
        clip.audioRate = 48000;
        ScriptArguments arguments;
        arguments.firstFrame = 30;
        arguments.lastFrame = 269;
        arguments.upSeconds = 1.5;
        arguments.downSeconds = 1.5;
        arguments.ease = ease;
        arguments.smoothAudio = true;
        const ResolvedRamp ramp = ResolveArguments(clip, arguments);
        const VelocitorCore& core = ramp.core;
        const SyncedAudioTimeline& timeline = ramp.syncedAudio;
        const std::int64_t from = timeline.AudioSamplesFromFrames(core.frameTimeline.upStartOut - 1);
        const std::int64_t to = timeline.AudioSamplesFromFrames(core.frameTimeline.downEndOut + 2);
        std::vector<float> out(static_cast<std::size_t>(to - from) * 2);
        retimed->GetAudio(out.data(), from, to - from, env.get());
        double worst = -1000;
        for (std::int64_t w = from; w + 240 <= to; w += 240) {
            double error = 0;
            double signal = 0;
            for (std::int64_t s = w; s < w + 240; ++s) {
                const double position = PositionOf(timeline, s);
                for (int c = 0; c < 2; ++c) {
                    const double ideal = ToneClip::Value(position, c, frequency, 48000);
                    const double e = out[static_cast<std::size_t>((s - from) * 2 + c)] - ideal;
                    error += e * e;
                    signal += ideal * ideal;
                }
            }
            worst = std::max(worst, 10.0 * std::log10(error / signal));
        }
        EXPECT_LE(worst, -80.0);
        RecordProperty(std::string("worst_window_db_") + ease, std::to_string(worst));
    }
}

}  // namespace
}  // namespace velocitor::testing
