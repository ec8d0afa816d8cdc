// Retimed audio through the plugin: every output sample is a byte-for-byte
// copy of the source sample the ramp names, for every sample type and
// channel count, and nothing is written outside the samples asked for.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"
#include "support/indexed_audio.h"

namespace {

using velocitor::testing::GuardedBuffer;

struct AudioFormat {
    const char* name;
    int sampleType;
    int channels;
};

void PrintTo(const AudioFormat& f, std::ostream* out) { *out << f.name; }

minihost::SourceClipOptions ClipWith(const AudioFormat& format) {
    minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    clipOptions.sample_type = format.sampleType;
    clipOptions.nchannels = format.channels;
    return clipOptions;
}

struct Window {
    std::int64_t start;
    std::int64_t count;
};

// Every section of the typical request, its boundaries, a long window across
// three sections, and windows reaching before the start and past the end.
const Window kWindows[] = {{0, 64},          {95990, 20},  {143980, 40},   {215990, 20}, {263990, 20},
                           {359980, 20},     {140000, 12000}, {359990, 30}, {-5, 10}};

class AudioThroughPlugin : public testing::TestWithParam<AudioFormat> {
protected:
    void SetUp() override {
        options_ = ClipWith(GetParam());
        child_ = minihost::Record(minihost::MakeSourceClip(options_));
        retimed_ = plugintest::CallVelocitor(*plugin_.env, child_.clip, plugintest::TypicalArguments(nullptr));
        bytesPerSample_ = minihost::SourceVideoInfo(options_).BytesPerAudioSample();
    }

    // The source samples the ramp picks for the window, one after another.
    std::vector<unsigned char> Expected(Window window) const {
        std::vector<unsigned char> bytes;
        for (std::int64_t s = window.start; s < window.start + window.count; ++s) {
            const std::vector<uint8_t> sample = minihost::ExpectedSample(options_, core_.GetAdjustedSampleNumber(s));
            bytes.insert(bytes.end(), sample.begin(), sample.end());
        }
        return bytes;
    }

    GuardedBuffer Fetch(Window window) {
        GuardedBuffer buffer(static_cast<std::size_t>(window.count > 0 ? window.count * bytesPerSample_ : 0));
        retimed_->GetAudio(buffer.data(), window.start, window.count, plugin_.env.get());
        return buffer;
    }

    plugintest::LoadedPlugin plugin_;
    const VelocitorCore core_ = plugintest::TypicalCore();
    minihost::SourceClipOptions options_;
    minihost::Recorded child_;
    PClip retimed_;
    int bytesPerSample_ = 0;
};

TEST_P(AudioThroughPlugin, EveryOutputSampleIsThePickedSourceSample) {
    ASSERT_EQ(retimed_->GetVideoInfo().num_audio_samples, 360000);
    for (const Window& window : kWindows) {
        const GuardedBuffer buffer = Fetch(window);
        EXPECT_TRUE(buffer.GuardsIntact()) << "window at " << window.start;
        EXPECT_EQ(buffer.Contents(), Expected(window)) << "window at " << window.start;
    }
}

// The sample positions worked out by hand for the typical request.
TEST_P(AudioThroughPlugin, PicksTheWorkedExamples) {
    const std::pair<std::int64_t, std::int64_t> examples[] = {
        {96000, 96000},    // first of the ramp up
        {143999, 167999},  // last of the ramp up: last sample of source frame 83
        {144000, 168001},  // first at full speed
        {263999, 383999},  // last of the ramp down
        {359999, 479999},  // last output sample, last source sample
    };
    for (const auto& [output, source] : examples) {
        const GuardedBuffer buffer = Fetch({output, 1});
        EXPECT_TRUE(buffer.GuardsIntact()) << "output sample " << output;
        const std::vector<uint8_t> expected = minihost::ExpectedSample(options_, source);
        EXPECT_EQ(buffer.Contents(), std::vector<unsigned char>(expected.begin(), expected.end()))
            << "output sample " << output;
    }
}

TEST_P(AudioThroughPlugin, CountOfZeroOrLessWritesAndAsksNothing) {
    child_.recorder->Clear();
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-4096}}) {
        GuardedBuffer buffer(static_cast<std::size_t>(16 * bytesPerSample_));
        const std::vector<unsigned char> before = buffer.Contents();
        retimed_->GetAudio(buffer.data(), 144000, count, plugin_.env.get());
        EXPECT_EQ(buffer.Contents(), before) << "count " << count;
        EXPECT_TRUE(buffer.GuardsIntact()) << "count " << count;
    }
    EXPECT_TRUE(child_.recorder->AudioRequests().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SampleTypes, AudioThroughPlugin, testing::Values(
    AudioFormat{"Int8Stereo", SAMPLE_INT8, 2},
    AudioFormat{"Int16Mono", SAMPLE_INT16, 1},
    AudioFormat{"Int16Stereo", SAMPLE_INT16, 2},
    AudioFormat{"Int24Stereo", SAMPLE_INT24, 2},
    AudioFormat{"Int24FiveChannels", SAMPLE_INT24, 5},
    AudioFormat{"Int32Stereo", SAMPLE_INT32, 2},
    AudioFormat{"FloatStereo", SAMPLE_FLOAT, 2},
    AudioFormat{"FloatSixChannels", SAMPLE_FLOAT, 6}),
    [](const testing::TestParamInfo<AudioFormat>& info) { return info.param.name; });
// clang-format on

// Audio without channels has samples of no bytes: the retimed clip reports
// no audio, and nothing is written.
TEST(AudioEdges, ZeroChannelsWriteNothing) {
    plugintest::LoadedPlugin plugin;
    minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    clipOptions.nchannels = 0;
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(clipOptions),
                                                    plugintest::TypicalArguments(nullptr));
    EXPECT_EQ(retimed->GetVideoInfo().num_audio_samples, 0);
    GuardedBuffer buffer(0);
    retimed->GetAudio(buffer.data(), 143990, 100, plugin.env.get());
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Channels but no audio rate: the host reports no channels yet
// BytesPerAudioSample bytes per sample, and that is what the child writes
// and the output gets, no more.
TEST(AudioEdges, ChannelsWithoutAudioRateCopyWholeSamples) {
    plugintest::LoadedPlugin plugin;
    minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    clipOptions.audio_samples_per_second = 0;
    clipOptions.sample_type = SAMPLE_INT24;
    clipOptions.nchannels = 2;
    const VideoInfo info = minihost::SourceVideoInfo(clipOptions);
    ASSERT_EQ(info.AudioChannels(), 0);
    ASSERT_EQ(info.BytesPerAudioSample(), 6);
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(clipOptions),
                                                    plugintest::TypicalArguments(nullptr));
    EXPECT_EQ(retimed->GetVideoInfo().num_audio_samples, 0);

    const VelocitorCore core(240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 0);
    GuardedBuffer buffer(16 * 6);
    retimed->GetAudio(buffer.data(), 0, 16, plugin.env.get());
    std::vector<unsigned char> expected;
    for (std::int64_t s = 0; s < 16; ++s) {
        const std::vector<uint8_t> sample = minihost::ExpectedSample(clipOptions, core.GetAdjustedSampleNumber(s));
        expected.insert(expected.end(), sample.begin(), sample.end());
    }
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_EQ(buffer.Contents(), expected);
}

}  // namespace
