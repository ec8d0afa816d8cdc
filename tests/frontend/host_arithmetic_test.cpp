// The layer's copy of the host's clip arithmetic, for front ends that read
// plain fields, against the minimal host's VideoInfo helpers, which compute
// as the real host does, on ordinary clips and on absurd ones.
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "velocitor/minimal_host.h"
#include "velocitor/frontend/host_arithmetic.h"

namespace {

VideoInfo Info(int width, unsigned fpsNumerator, unsigned fpsDenominator, int audioRate, int sampleType = 0,
               int channels = 0) {
    VideoInfo vi{};
    vi.width = width;
    vi.fps_numerator = fpsNumerator;
    vi.fps_denominator = fpsDenominator;
    vi.audio_samples_per_second = audioRate;
    vi.sample_type = sampleType;
    vi.nchannels = channels;
    return vi;
}

TEST(HostArithmetic, SamplesPerFrameAreTheHostsAudioSamplesFromOneFrame) {
    const VideoInfo clips[] = {
        Info(16, 24, 1, 48000),           Info(16, 30000, 1001, 48000), Info(16, 24000, 1001, 44100),
        Info(16, 1, 2, 8000),             Info(16, 24, 1, 10),          Info(0, 24, 1, 48000),
        Info(16, 0, 1, 48000),            Info(16, 24, 0, 48000),       Info(16, 24, 1, 0),
        Info(16, 24, 1, -44100),          Info(16, 1, UINT_MAX, INT_MAX), Info(16, UINT_MAX, 1, 1),
        Info(-5, 1, UINT_MAX, INT_MIN),
    };
    for (const VideoInfo& vi : clips) {
        EXPECT_EQ(velocitor::HostSamplesPerFrame(vi.width, vi.fps_numerator, vi.fps_denominator,
                                                 vi.audio_samples_per_second),
                  vi.AudioSamplesFromFrames(1))
            << "width " << vi.width << ", " << vi.fps_numerator << "/" << vi.fps_denominator << " fps, "
            << vi.audio_samples_per_second << " Hz";
    }
}

TEST(HostArithmetic, BytesPerSampleAreTheHostsBytesPerAudioSample) {
    for (int sampleType : {0, 1, 2, 3, 4, 8, 16, 32, -1}) {
        for (int channels : {0, 1, 2, 6, 8, -2, 1 << 30, INT_MAX, INT_MIN}) {
            const VideoInfo vi = Info(16, 24, 1, 48000, sampleType, channels);
            EXPECT_EQ(velocitor::HostBytesPerAudioSample(sampleType, channels), vi.BytesPerAudioSample())
                << "sample type " << sampleType << ", " << channels << " channels";
        }
    }
}

// The layer's format for each host sample type stores a channel sample in
// as many bytes as the host's; the others have none.
TEST(HostArithmetic, SampleFormatsHoldTheHostsBytesPerChannelSample) {
    for (int sampleType : {SAMPLE_INT8, SAMPLE_INT16, SAMPLE_INT24, SAMPLE_INT32, SAMPLE_FLOAT}) {
        const auto format = velocitor::HostSampleFormat(sampleType);
        ASSERT_TRUE(format.has_value()) << "sample type " << sampleType;
        EXPECT_EQ(velocitor::BytesPerChannelSample(*format), Info(16, 24, 1, 48000, sampleType, 1).BytesPerAudioSample())
            << "sample type " << sampleType;
    }
    EXPECT_EQ(velocitor::HostSampleFormat(SAMPLE_INT8), velocitor::SampleFormat::UInt8);
    EXPECT_EQ(velocitor::HostSampleFormat(SAMPLE_INT24), velocitor::SampleFormat::Int24);
    EXPECT_EQ(velocitor::HostSampleFormat(SAMPLE_FLOAT), velocitor::SampleFormat::Float32);
    for (int sampleType : {0, 3, 32, -1}) EXPECT_FALSE(velocitor::HostSampleFormat(sampleType).has_value());
}

}  // namespace
