// The filter's GetAudio as the host sees it: the built stand-in plugin
// loaded by the minimal host, over a recording source clip, compared byte
// for byte with the per-sample routine reading the same child, and the
// requests that reach the child.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "velocitor/frontend/audio_remap.h"
#include "support/indexed_audio.h"
#include "support/reference_audio.h"
#include "velocitor/minimal_host.h"

namespace velocitor::testing {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;

struct PluginAudioCase {
    const char* name;
    int sampleType;
    int channels;
    RampConfig ramp;  // framesPerSecond and samplesPerFrame describe the source clip
};

std::ostream& operator<<(std::ostream& out, const PluginAudioCase& c) { return out << c.name; }

// Every speed below is exact in single precision, as the script arguments
// reach the filter.
std::vector<PluginAudioCase> PluginAudioCases() {
    const RampConfig typical = TypicalRequest();
    const RampConfig fractional = {240, 48, 191, 24.0, 1.0, 1.0, 0.5, 2.5, 1.5, 2000};
    const RampConfig fast = {2000, 10, 1900, 24.0, 0.5, 0.5, 1.0, 64.0, 3.0, 2000};
    return {
        {"int8_stereo_typical", SAMPLE_INT8, 2, typical},
        {"int16_stereo_typical", SAMPLE_INT16, 2, typical},
        {"int24_stereo_typical", SAMPLE_INT24, 2, typical},
        {"int32_mono_typical", SAMPLE_INT32, 1, typical},
        {"float_6ch_typical", SAMPLE_FLOAT, 6, typical},
        {"float_8ch_typical", SAMPLE_FLOAT, 8, typical},
        {"int16_no_channels_typical", SAMPLE_INT16, 0, typical},
        {"int24_5ch_fractional_speeds", SAMPLE_INT24, 5, fractional},
        {"int16_stereo_full_speed_64", SAMPLE_INT16, 2, fast},
    };
}

// The clip's audio, 48 kHz at the ramp's frame rate.
minihost::SourceClipOptions SourceOptions(const PluginAudioCase& c) {
    const auto fps = static_cast<unsigned>(c.ramp.framesPerSecond);
    return minihost::ClipOptions(c.ramp.inputFrameCount, fps, 1, static_cast<int>(c.ramp.samplesPerFrame * fps),
                              c.sampleType, c.channels);
}

// The script arguments of the ramp `r` describes, with sync_audio when given.
std::vector<minihost::NamedArg> RampArguments(const RampConfig& r, std::optional<bool> sync = std::nullopt) {
    std::vector<minihost::NamedArg> arguments = {{"first_frame", AVSValue(r.firstFrame)},
                                                 {"last_frame", AVSValue(r.lastFrame)},
                                                 {"up_seconds", AVSValue(r.upSeconds)},
                                                 {"down_seconds", AVSValue(r.downSeconds)},
                                                 {"start_multiplier", AVSValue(r.startMultiplier)},
                                                 {"full_multiplier", AVSValue(r.fullMultiplier)},
                                                 {"end_multiplier", AVSValue(r.endMultiplier)}};
    if (sync) arguments.push_back({"sync_audio", AVSValue(*sync)});
    return arguments;
}

// The plugin loaded into an environment of the test's own.
template <typename Case>
class PluginAudioTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { env_->LoadPlugin(kPluginPath); }

    PClip Retime(const PClip& child, const RampConfig& r, std::optional<bool> sync = std::nullopt) {
        return env_->Call("Velocitor", {AVSValue(child)}, RampArguments(r, sync)).AsClip();
    }

    // Declared first: destroyed last, after every clip the plugin made.
    std::unique_ptr<minihost::Environment> env_ = std::make_unique<minihost::Environment>();
};

// For every window, the filter's GetAudio writes exactly the requested
// samples, and they are the bytes the per-sample routine reads from the same
// child along `timeline` (the core's or the synced one); every request that
// reaches the child asks for 1 to RemapAudioMaxRequestSamples samples, and a
// window of no samples makes none.
template <typename Timeline>
void ExpectPerSampleRoutineInEveryWindow(const Timeline& timeline, const std::vector<Window>& windows,
                                         const minihost::Recorded& source, const PClip& retimed,
                                         IScriptEnvironment* env) {
    const int bytesPerSample = retimed->GetVideoInfo().BytesPerAudioSample();
    const auto width = static_cast<std::size_t>(bytesPerSample);
    for (const Window& w : windows) {
        SCOPED_TRACE(::testing::PrintToString(w));
        const std::size_t bytes = w.count > 0 ? static_cast<std::size_t>(w.count) * width : 0;
        GuardedBuffer expected(bytes, 0x11);
        reference::RemapAudioPerSample(timeline, bytesPerSample, expected.data(), w.start, w.count,
                                       [&](void* buffer, std::int64_t start, std::int64_t count) {
                                           source.clip->GetAudio(buffer, start, count, env);
                                       });
        source.recorder->Clear();
        GuardedBuffer actual(bytes, 0xEE);
        retimed->GetAudio(actual.data(), w.start, w.count, env);
        ASSERT_TRUE(actual.GuardsIntact()) << "GetAudio wrote outside the requested samples";
        ASSERT_EQ(actual.Contents(), expected.Contents());

        const auto requests = source.recorder->AudioRequests();
        if (w.count <= 0) {
            EXPECT_TRUE(requests.empty()) << "a window of no samples reached the child";
        }
        for (const minihost::AudioRequest& r : requests) {
            ASSERT_GE(r.count, 1);
            ASSERT_LE(r.count, RemapAudioMaxRequestSamples(bytesPerSample));
        }
    }
}

using PluginGetAudio = PluginAudioTest<PluginAudioCase>;

TEST_P(PluginGetAudio, MatchesPerSampleRoutineOverTheSameChild) {
    const PluginAudioCase& c = GetParam();
    const VelocitorCore core = c.ramp.Build();
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip(SourceOptions(c)));
    const PClip retimed = Retime(source.clip, c.ramp);
    ASSERT_EQ(retimed->GetVideoInfo().BytesPerAudioSample(),
              minihost::BytesPerChannelSample(c.sampleType) * c.channels);
    if (c.channels > 0) {
        ASSERT_EQ(retimed->GetVideoInfo().num_audio_samples, core.outputSampleCount);
    }
    ExpectPerSampleRoutineInEveryWindow(core, AudioWindows(core, 40000), source, retimed, env_.get());
}

INSTANTIATE_TEST_SUITE_P(SampleTypes, PluginGetAudio, ::testing::ValuesIn(PluginAudioCases()),
                         [](const ::testing::TestParamInfo<PluginAudioCase>& info) { return info.param.name; });

// sync_audio=true: the same comparison against the per-sample routine on the
// synced timeline, at frame and audio rates whose samples per frame are not
// whole, and the audio lasts exactly as long as the picture.
struct PluginSyncedCase {
    const char* name;
    int sampleType;
    int channels;
    SyncedConfig synced;
};

std::ostream& operator<<(std::ostream& out, const PluginSyncedCase& c) { return out << c.name; }

std::vector<PluginSyncedCase> PluginSyncedCases() {
    std::vector<PluginSyncedCase> cases;
    for (const SyncedConfig& synced : SyncedAudioConfigurations()) {
        if (synced.name == "typical request") {
            cases.push_back({"int16_stereo_typical", SAMPLE_INT16, 2, synced});
            cases.push_back({"float_6ch_typical", SAMPLE_FLOAT, 6, synced});
            cases.push_back({"int16_no_channels_typical", SAMPLE_INT16, 0, synced});
        } else if (synced.name == "defaults on 300 frames at 29.97") {
            cases.push_back({"int24_stereo_ntsc", SAMPLE_INT24, 2, synced});
        } else if (synced.name == "fractional speeds at 23.976, 44.1 kHz") {
            cases.push_back({"int32_mono_fractional_speeds", SAMPLE_INT32, 1, synced});
        } else if (synced.name == "end speed 0.4 at 59.94") {
            cases.push_back({"int8_5ch_standing_still", SAMPLE_INT8, 5, synced});
        }
    }
    return cases;
}

minihost::SourceClipOptions SyncedSourceOptions(const PluginSyncedCase& c) {
    return minihost::ClipOptions(c.synced.config.inputFrameCount, c.synced.fpsNumerator, c.synced.fpsDenominator,
                              c.synced.rate, c.sampleType, c.channels);
}

using PluginSyncedAudio = PluginAudioTest<PluginSyncedCase>;

TEST_P(PluginSyncedAudio, MatchesPerSampleRoutineAndLastsAsLongAsThePicture) {
    const PluginSyncedCase& c = GetParam();
    const VelocitorCore core = c.synced.config.Build();
    const SyncedAudioTimeline synced = c.synced.Build(core);
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip(SyncedSourceOptions(c)));
    const PClip retimed = Retime(source.clip, c.synced.config, true);
    const VideoInfo& vi = retimed->GetVideoInfo();
    ASSERT_EQ(vi.num_frames, core.outputFrameCount);
    if (c.channels > 0) {
        // The host's own count of the output's frames.
        EXPECT_EQ(vi.num_audio_samples, vi.AudioSamplesFromFrames(vi.num_frames));
        EXPECT_EQ(vi.num_audio_samples, synced.OutputSampleCount());
    } else {
        EXPECT_EQ(vi.num_audio_samples, 0) << "audio without channels is no audio";
    }
    ExpectPerSampleRoutineInEveryWindow(synced, SyncedAudioWindows(core, synced, 40000), source, retimed, env_.get());
}

INSTANTIATE_TEST_SUITE_P(SampleTypes, PluginSyncedAudio, ::testing::ValuesIn(PluginSyncedCases()),
                         [](const ::testing::TestParamInfo<PluginSyncedCase>& info) { return info.param.name; });

// Behind the host's cache, output samples whose source lies past the source's
// audio are silence; the others are the synced timeline's source samples.
TEST(PluginSyncedAudioEnd, SamplesPastTheSourceAreSilence) {
    auto env = std::make_unique<minihost::Environment>();
    env->LoadPlugin(kPluginPath);
    // The end speed 1.5 takes the last output frame one past the source's end.
    const SyncedConfig c = MakeSyncedConfig("past the end", 240, 0, 191, 1.0, 1.0, 1.0, 2.0, 1.5, 48000, 24, 1);
    const PluginSyncedCase format{"int16 stereo", SAMPLE_INT16, 2, c};
    const minihost::SourceClipOptions clipOptions = SyncedSourceOptions(format);
    const PClip child = minihost::Cache(minihost::MakeSourceClip(clipOptions));
    const PClip retimed = env->Call("Velocitor", {AVSValue(child)}, RampArguments(c.config, true)).AsClip();
    const VelocitorCore core = c.config.Build();
    const SyncedAudioTimeline synced = c.Build(core);
    const std::int64_t sourceEnd = child->GetVideoInfo().num_audio_samples;
    const std::int64_t count = 6000;
    const std::int64_t start = retimed->GetVideoInfo().num_audio_samples - count;
    ASSERT_GE(synced.GetAdjustedSampleNumber(start + count - 1), sourceEnd) << "the fixture must reach past the end";
    std::vector<unsigned char> out(static_cast<std::size_t>(count) * 4, 0xEE);
    retimed->GetAudio(out.data(), start, count, env.get());
    int silent = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t sourceSample = synced.GetAdjustedSampleNumber(start + i);
        const std::vector<unsigned char> got(out.begin() + i * 4, out.begin() + (i + 1) * 4);
        if (sourceSample >= sourceEnd) {
            ASSERT_EQ(got, std::vector<unsigned char>(4, 0)) << "output sample " << start + i;
            ++silent;
        } else {
            ASSERT_EQ(got, minihost::ExpectedSample(clipOptions, sourceSample)) << "output sample " << start + i;
        }
    }
    EXPECT_GT(silent, 0);
}

// A source that fails: the host's error reaches the caller of GetAudio.
class FailingAudioClip final : public IClip {
public:
    explicit FailingAudioClip(PClip child) : child_(std::move(child)) {}
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override { return child_->GetFrame(n, env); }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment* env) override {
        env->ThrowError("source audio unavailable");
    }
    int __stdcall SetCacheHints(int hints, int range) override { return child_->SetCacheHints(hints, range); }
    const VideoInfo& __stdcall GetVideoInfo() override { return child_->GetVideoInfo(); }

private:
    PClip child_;
};

TEST(PluginGetAudioErrors, ChildErrorPassesThrough) {
    auto env = std::make_unique<minihost::Environment>();
    env->LoadPlugin(kPluginPath);
    const PluginAudioCase c{"int16 stereo", SAMPLE_INT16, 2, TypicalRequest()};
    const PClip failing(new FailingAudioClip(minihost::MakeSourceClip(SourceOptions(c))));
    const PClip retimed = env->Call("Velocitor", {AVSValue(failing)}, RampArguments(c.ramp)).AsClip();
    std::vector<unsigned char> buffer(4096 * 4);
    try {
        retimed->GetAudio(buffer.data(), 0, 4096, env.get());
        FAIL() << "the child's error was swallowed";
    } catch (const AvisynthError& error) {
        EXPECT_STREQ(error.msg, "source audio unavailable");
    }
}

}  // namespace
}  // namespace velocitor::testing
