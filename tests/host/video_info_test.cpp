// VideoInfo's helpers as the host computes them, reached through the linkage
// table like a plugin reaches them.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Builds a clip description from the fields under test. A width of 0 means no video and a rate of
// 0 no audio; the height is fixed, and fields not set here are zero.
VideoInfo Clip(int width, unsigned num, unsigned den, int rate, int sample_type, int channels) {
    VideoInfo vi{};
    vi.width = width;
    vi.height = 4;
    vi.fps_numerator = num;
    vi.fps_denominator = den;
    vi.audio_samples_per_second = rate;
    vi.sample_type = sample_type;
    vi.nchannels = channels;
    return vi;
}

TEST(VideoInfoHelpers, AudioSamplesFromFramesInIntegerArithmetic) {
    struct Case {
        const char* what;
        VideoInfo vi;
        int frames;
        int64_t samples;
    };
    // The result is frames * rate * denominator / numerator, with one division at the end. One
    // NTSC frame gives 48048000 / 30000 = 1601.6, cut to 1601. For 300 frames it is exactly
    // 480480, while 300 times the truncated value would be only 480300. A zero numerator must be
    // caught before it becomes a divisor.
    const Case cases[] = {
        {"24 fps at 48 kHz", Clip(16, 24, 1, 48000, SAMPLE_INT16, 2), 1, 2000},
        {"NTSC rate truncates", Clip(16, 30000, 1001, 48000, SAMPLE_INT16, 2), 1, 1601},
        {"many frames at once", Clip(16, 30000, 1001, 48000, SAMPLE_INT16, 2), 300, 480480},
        {"negative frames", Clip(16, 24, 1, 48000, SAMPLE_INT16, 2), -3, -6000},
        {"no frame rate", Clip(16, 0, 1, 48000, SAMPLE_INT16, 2), 10, 0},
        {"no video", Clip(0, 24, 1, 48000, SAMPLE_INT16, 2), 10, 0},
        {"no audio", Clip(16, 24, 1, 0, SAMPLE_INT16, 2), 10, 0},
        {"zero denominator", Clip(16, 24, 0, 48000, SAMPLE_INT16, 2), 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.samples, c.vi.AudioSamplesFromFrames(c.frames));
    }
}

TEST(VideoInfoHelpers, HugeProductsWrapInsteadOfTrapping) {
    const VideoInfo vi = Clip(16, 7, UINT_MAX, INT_MAX, SAMPLE_INT16, 2);
    // The full product needs about 94 bits. Unsigned arithmetic keeps the low 64 by definition,
    // where signed overflow would be undefined. The kept bits form a negative number, -2^62 + 2^33
    // - 1, so the cast to signed has to come before the division by 7.
    const auto wrapped = static_cast<int64_t>(uint64_t(INT_MAX) * uint64_t(INT_MAX) * uint64_t(UINT_MAX));
    EXPECT_EQ(wrapped / 7, vi.AudioSamplesFromFrames(INT_MAX));
}

TEST(VideoInfoHelpers, SampleSizesPerType) {
    struct Case {
        int sample_type;
        int bytes;
    };
    // The last three codes name no sample type and must give 0 bytes. A caller that divides by the
    // sample size has to allow for that.
    for (const Case c : {Case{SAMPLE_INT8, 1}, Case{SAMPLE_INT16, 2}, Case{SAMPLE_INT24, 3}, Case{SAMPLE_INT32, 4},
                         Case{SAMPLE_FLOAT, 4}, Case{0, 0}, Case{3, 0}, Case{32, 0}}) {
        SCOPED_TRACE(c.sample_type);
        const VideoInfo vi = Clip(16, 24, 1, 48000, c.sample_type, 6);
        EXPECT_EQ(c.bytes, vi.BytesPerChannelSample());
        // Six channels multiply the size, so a 24-bit sample takes 18 bytes and an unknown type
        // still 0.
        EXPECT_EQ(6 * c.bytes, vi.BytesPerAudioSample());
    }
}

TEST(VideoInfoHelpers, ChannelsWithoutAnAudioRateStillTakeBytes) {
    // AudioChannels() says 0, but a sample of the clip is still
    // BytesPerAudioSample() bytes: buffers must be sized by the latter.
    const VideoInfo vi = Clip(16, 24, 1, 0, SAMPLE_INT24, 2);
    EXPECT_FALSE(vi.HasAudio());
    EXPECT_EQ(0, vi.AudioChannels());
    EXPECT_EQ(6, vi.BytesPerAudioSample());
    // The same format with a rate: only now are the channels reported.
    const VideoInfo with_rate = Clip(16, 24, 1, 8000, SAMPLE_INT24, 2);
    EXPECT_TRUE(with_rate.HasAudio());
    EXPECT_EQ(2, with_rate.AudioChannels());
}

TEST(VideoInfoHelpers, HasVideoMeansAWidth) {
    EXPECT_TRUE(Clip(16, 24, 1, 0, SAMPLE_INT16, 0).HasVideo());
    // The height is 4 here as well, so the width alone decides, even when the clip has a frame
    // rate and audio.
    EXPECT_FALSE(Clip(0, 24, 1, 48000, SAMPLE_INT16, 2).HasVideo());
}

}  // namespace
