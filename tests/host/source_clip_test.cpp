// Source clips: frames and audio say which source position they come from,
// for every position asked, inside the clip or not.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using minihost::SourceClipOptions;

TEST(SourceFrames, EachFrameCarriesTheNumberAsked) {
    SourceClipOptions clipOptions;
    clipOptions.num_frames = 240;
    const PClip clip = minihost::MakeSourceClip(clipOptions);
    // The clip has frames 0 to 239. Numbers from 240 up and below 0 must come back unchanged,
    // because the source does not clamp; a test can then see exactly which frame a filter asked
    // for.
    for (int n : {0, 1, 141, 239, 240, 100000, -1, -3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(n, minihost::FrameNumberOf(clip->GetFrame(n, nullptr)));
    }
}

TEST(SourceFrames, PixelsRepeatTheFrameNumberLittleEndian) {
    SourceClipOptions clipOptions;
    clipOptions.width = 6;
    clipOptions.height = 3;
    // The four bytes of this number all differ, so a wrong byte order would show. A row of 6 bytes
    // holds one whole number and the first two bytes of the next.
    const PVideoFrame frame = minihost::MakeSourceClip(clipOptions)->GetFrame(0x01020304, nullptr);
    const minihost::PixelView pixels = minihost::PixelsOf(frame);
    ASSERT_EQ(6, pixels.row_size);
    ASSERT_EQ(3, pixels.height);
    ASSERT_GE(pixels.pitch, 6);
    const uint8_t row[] = {0x04, 0x03, 0x02, 0x01, 0x04, 0x03};
    // Rows are stepped by pitch but compared over 6 bytes only, as the pitch may be larger than
    // the row.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(row, pixels.data + y * pixels.pitch, 6)) << "row " << y;
}

TEST(SourceFrames, FramesTooSmallForTheNumberStillTellIt) {
    // The number takes four bytes, and these rows have 0, 1 and 3. With no pixels at all it cannot
    // be read from the picture, so it has to travel with the frame in another way.
    for (int width : {0, 1, 3}) {
        SourceClipOptions clipOptions;
        clipOptions.width = width;
        clipOptions.height = width == 0 ? 0 : 1;
        SCOPED_TRACE(width);
        EXPECT_EQ(77, minihost::FrameNumberOf(minihost::MakeSourceClip(clipOptions)->GetFrame(77, nullptr)));
    }
}

TEST(SourceFrames, AFrameNoSourceMadeHasNoNumber) {
    minihost::Environment env;
    // This frame has the source's format but comes straight from the environment. Its number must
    // be reported as missing, not read out of whatever the pixels contain.
    EXPECT_THROW(minihost::FrameNumberOf(env.NewVideoFrame(minihost::SourceVideoInfo({}))), AvisynthError);
}

TEST(SourceFrames, ParityAlternatesWithTheFrameNumber) {
    const PClip clip = minihost::MakeSourceClip({});
    EXPECT_FALSE(clip->GetParity(0));
    EXPECT_TRUE(clip->GetParity(141));
    // Odd numbers give true below zero too. In C++ -1 % 2 is -1, so a parity computed as n % 2 ==
    // 1 would fail here.
    EXPECT_TRUE(clip->GetParity(-1));
}

TEST(SourceClipInfo, AudioLengthFollowsTheFramesUnlessGiven) {
    SourceClipOptions clipOptions;
    clipOptions.num_frames = 240;
    clipOptions.audio_samples_per_second = 48000;
    clipOptions.nchannels = 2;
    // 240 frames at 2000 samples each. The explicit length set next takes precedence over this
    // derived one.
    EXPECT_EQ(480000, minihost::SourceVideoInfo(clipOptions).num_audio_samples);
    clipOptions.num_audio_samples = 123;
    EXPECT_EQ(123, minihost::SourceVideoInfo(clipOptions).num_audio_samples);
    // Channels alone do not give a length: without a sample rate it is 0.
    SourceClipOptions silent;
    silent.nchannels = 2;
    EXPECT_EQ(0, minihost::SourceVideoInfo(silent).num_audio_samples);
}

// The documented encoding, decoded independently of the host's own helper:
// (index field, channel field) of one channel sample.
struct Decoded {
    uint64_t index;
    uint64_t channel;
};

// Reads the bytes as little-endian and splits the code into the index (high bits) and the channel
// (low bits). For 16-bit audio, index 1000 on channel 2 is 1000 * 16 + 2 = 0x3E82, stored as 82
// 3E; shifting right by 4 gives 1000 and the low four bits give 2.
Decoded Decode(int sample_type, const uint8_t* p) {
    uint32_t bits = 0;
    switch (sample_type) {
        case SAMPLE_INT8: return {uint64_t(p[0] >> 3), uint64_t(p[0] & 7)};
        case SAMPLE_INT16:
            bits = p[0] | p[1] << 8;
            return {bits >> 4, bits & 0xF};
        case SAMPLE_INT24:
            bits = p[0] | p[1] << 8 | p[2] << 16;
            return {bits >> 8, bits & 0xFF};
        case SAMPLE_INT32:
            // The casts matter for the top byte: as an int, a value of 128 or more shifted left by
            // 24 would not fit.
            bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            return {bits >> 8, bits & 0xFF};
        default: {
            float value;
            std::memcpy(&value, p, sizeof value);
            // Scaling by 2^23 recovers the integer code, index * 64 + channel. Codes stay below
            // 2^23, which a float represents exactly, so the conversion loses nothing. Index 1 on
            // channel 2 is 66 / 8388608 and decodes to 1 and 2.
            const auto code = static_cast<uint64_t>(value * 8388608.0f);
            return {code / 64, code % 64};
        }
    }
}

// Describes one sample type: its bytes per channel sample, and the number of distinct values its
// index and channel fields hold before they repeat.
struct SampleFormat {
    int sample_type;
    int bytes;
    uint64_t index_period;
    uint64_t channel_period;
};

const SampleFormat kFormats[] = {
    {SAMPLE_INT8, 1, 32, 8},          {SAMPLE_INT16, 2, 1 << 12, 16}, {SAMPLE_INT24, 3, 1 << 16, 256},
    {SAMPLE_INT32, 4, 1 << 24, 256}, {SAMPLE_FLOAT, 4, 1 << 17, 64},
};

TEST(SourceAudio, EveryChannelSampleEncodesItsIndexAndChannelForAllTypes) {
    constexpr int kChannels = 3;
    for (const SampleFormat& format : kFormats) {
        SourceClipOptions clipOptions;
        clipOptions.num_frames = 10;
        clipOptions.audio_samples_per_second = 48000;
        clipOptions.sample_type = format.sample_type;
        clipOptions.nchannels = kChannels;
        const PClip clip = minihost::MakeSourceClip(clipOptions);
        // Five samples beyond the clip's end, where the source must go on counting instead of
        // returning silence.
        const int64_t past_end = minihost::SourceVideoInfo(clipOptions).num_audio_samples + 5;
        for (int64_t index : {int64_t{0}, int64_t{1}, int64_t{31}, int64_t{1000}, past_end, int64_t{-1},
                              int64_t{-77}, INT64_MIN, INT64_MAX}) {
            SCOPED_TRACE("type " + std::to_string(format.sample_type) + " index " + std::to_string(index));
            std::vector<uint8_t> got(kChannels * format.bytes);
            clip->GetAudio(got.data(), index, 1, nullptr);
            EXPECT_EQ(minihost::ExpectedSample(clipOptions, index), got);
            for (int c = 0; c < kChannels; ++c) {
                const Decoded d = Decode(format.sample_type, got.data() + c * format.bytes);
                // The cast maps negative indices onto the same cycle: -1 becomes 2^64 - 1, which
                // is 31 modulo 32. As the periods are powers of two, the sequence runs on from -1
                // to 0 without a jump.
                EXPECT_EQ(static_cast<uint64_t>(index) % format.index_period, d.index);
                EXPECT_EQ(uint64_t(c) % format.channel_period, d.channel);
            }
        }
    }
}

TEST(SourceAudio, FloatSamplesAreOrdinaryValuesBelowOne) {
    SourceClipOptions clipOptions;
    clipOptions.sample_type = SAMPLE_FLOAT;
    clipOptions.audio_samples_per_second = 48000;
    clipOptions.nchannels = 64;
    // Index -70000 lies at 61072 in the float period of 131072, so the values are near 0.466 and
    // not negative. With 64 channels the channel field takes its full range, and even the largest
    // possible code, 131071 * 64 + 63, stays just below 1.
    const std::vector<uint8_t> bytes = minihost::ExpectedSamples(clipOptions, -70000, 200);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        float value;
        std::memcpy(&value, &bytes[i], 4);
        ASSERT_TRUE(value >= 0.0f && value < 1.0f) << value;
    }
}

TEST(SourceAudio, RunsOfSamplesMatchTheExpectedBytesAndStayInTheirBuffer) {
    for (const SampleFormat& format : kFormats) {
        SourceClipOptions clipOptions;
        clipOptions.audio_samples_per_second = 44100;
        clipOptions.sample_type = format.sample_type;
        clipOptions.nchannels = 2;
        SCOPED_TRACE(format.sample_type);
        constexpr int64_t kCount = 37;
        const std::size_t size = kCount * 2 * format.bytes;
        // Eight guard bytes on each side of the samples. The 24-bit case has 37 * 2 * 3 = 222
        // bytes, not a multiple of four, so a writer storing whole words would run into the rear
        // guard.
        std::vector<uint8_t> buffer(size + 16, 0xEE);
        minihost::MakeSourceClip(clipOptions)->GetAudio(buffer.data() + 8, -10, kCount, nullptr);
        const std::vector<uint8_t> expected = minihost::ExpectedSamples(clipOptions, -10, kCount);
        EXPECT_EQ(expected, std::vector<uint8_t>(buffer.begin() + 8, buffer.begin() + 8 + size));
        EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8));
        EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(buffer.end() - 8, buffer.end()));
    }
}

TEST(SourceAudio, NothingIsWrittenForNoChannelsUnknownTypesOrEmptyCounts) {
    struct Case {
        const char* what;
        int sample_type;
        int nchannels;
        int64_t count;
    };
    // The last two cases have a valid format, so the count alone must stop the write. A negative
    // count must not be converted to a huge unsigned size.
    for (const Case c : {Case{"zero channels", SAMPLE_INT16, 0, 10}, Case{"unknown sample type", 3, 2, 10},
                         Case{"count 0", SAMPLE_INT24, 2, 0}, Case{"negative count", SAMPLE_FLOAT, 2, -4}}) {
        SCOPED_TRACE(c.what);
        SourceClipOptions clipOptions;
        clipOptions.audio_samples_per_second = 48000;
        clipOptions.sample_type = c.sample_type;
        clipOptions.nchannels = c.nchannels;
        std::vector<uint8_t> buffer(64, 0xEE);
        minihost::MakeSourceClip(clipOptions)->GetAudio(buffer.data(), 5, c.count, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), buffer);
        // The helper that gives the expected bytes follows the same rule, so comparing against it
        // also works for empty requests.
        EXPECT_TRUE(minihost::ExpectedSamples(clipOptions, 5, c.count).empty());
    }
}

}  // namespace
