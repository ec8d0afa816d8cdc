// The batched audio routine against the one-request-per-sample routine that
// defines its output: byte for byte, for every sample type and channel
// count, over windows on and across every section of several ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "velocitor/frontend/audio_remap.h"
#include "support/indexed_audio.h"
#include "support/reference_audio.h"

namespace velocitor::testing {
namespace {

// Runs one of the two routines on a fresh buffer of its own and returns the bytes it left there.
// Guard damage is handed back through `guardsIntact` rather than asserted here, so the caller can
// tell which routine strayed.
std::vector<unsigned char> Remapped(bool batched, const VelocitorCore& core, int bytesPerSample, const Window& w,
                                    unsigned char fill, bool& guardsIntact) {
    const auto width = static_cast<std::size_t>(bytesPerSample);
    // The windows include a count of -4, which would turn into an enormous size if cast to
    // `std::size_t`. Only the buffer size is clamped to 0; the routine below still gets the
    // negative count and has to cope with it.
    const std::size_t bytes = w.count > 0 ? static_cast<std::size_t>(w.count) * width : 0;
    GuardedBuffer out(bytes, fill);
    // Both routines read through this same function, so a difference in their output comes from
    // which positions they ask for or where they put the samples.
    const auto read = [width](void* buffer, std::int64_t start, std::int64_t count) {
        FillIndexedSamples(buffer, start, count, width);
    };
    if (batched) {
        RemapAudio(core, bytesPerSample, out.data(), w.start, w.count, read);
    } else {
        reference::RemapAudioPerSample(core, bytesPerSample, out.data(), w.start, w.count, read);
    }
    guardsIntact = out.GuardsIntact();
    return out.Contents();
}

class RemapAudioMatchesPerSampleRoutine : public ::testing::TestWithParam<SampleFormat> {};

TEST_P(RemapAudioMatchesPerSampleRoutine, OnEveryWindowOfEveryConfiguration) {
    const int bytesPerSample = GetParam().BytesPerSample();
    for (const NamedConfig& named : AudioConfigurations()) {
        SCOPED_TRACE(named.name);
        const VelocitorCore core = named.config.Build();
        // The limit caps the long windows, which would otherwise span the whole clip, at 2^50
        // samples per frame in the largest configurations. With the widest format, 8 channels of 4
        // bytes, a buffer then holds at most 40000 * 32 = 1,280,000 bytes.
        for (const Window& window : AudioWindows(core, 40000)) {
            SCOPED_TRACE(::testing::PrintToString(window));
            bool referenceGuards = false;
            bool batchedGuards = false;
            // Different fill bytes: a sample the batched routine leaves
            // unwritten cannot match by accident.
            const auto expected = Remapped(false, core, bytesPerSample, window, 0x11, referenceGuards);
            const auto actual = Remapped(true, core, bytesPerSample, window, 0xEE, batchedGuards);
            ASSERT_TRUE(referenceGuards);
            ASSERT_TRUE(batchedGuards) << "wrote outside the requested samples";
            // Must stop the test on a mismatch, because the loop below indexes `actual` by the
            // size of `expected`.
            ASSERT_EQ(expected.size(), actual.size());
            // Report the first differing sample instead of a megabyte dump.
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (expected[i] != actual[i]) {
                    // With 4 bytes per sample, byte index 10 is reported as sample 2, byte 2 of
                    // the window. Formats with 0 channels have a width of 0, but their buffers are
                    // empty, so the loop never gets to this division.
                    FAIL() << "output sample " << window.start + static_cast<std::int64_t>(i / bytesPerSample)
                           << " byte " << i % bytesPerSample << " differs";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllSampleTypes, RemapAudioMatchesPerSampleRoutine, ::testing::ValuesIn(AllFormats()),
                         [](const ::testing::TestParamInfo<SampleFormat>& info) {
                             // The type name has to be part of the test name: int32 and float are
                             // both 4 bytes wide, and GoogleTest requires unique names made of
                             // letters, digits and underscores.
                             return std::string(info.param.type) + "_" + std::to_string(info.param.channels) + "ch";
                         });

TEST(RemapAudio, CountOfZeroOrLessWritesAndReadsNothing) {
    const VelocitorCore core = TypicalRequest().Build();
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
        SCOPED_TRACE(count);
        // Room for four samples although none is requested, so a stray write shows up as a changed
        // 0x77.
        GuardedBuffer out(16, 0x77);
        int requests = 0;
        RemapAudio(core, 4, out.data(), 1000, count, [&](void*, std::int64_t, std::int64_t) { ++requests; });
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(out.Contents(), std::vector<unsigned char>(16, 0x77));
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(RemapAudio, ReaderErrorPassesThroughWithEarlierRequestsInTheBuffer) {
    const VelocitorCore core = TypicalRequest().Build();
    const int bytesPerSample = 4;
    const std::int64_t start = core.sampleTimeline.upStartOut - 2000;
    const std::int64_t count = 100000;
    GuardedBuffer out(static_cast<std::size_t>(count) * bytesPerSample, 0);
    int requests = 0;
    const auto read = [&](void* buffer, std::int64_t from, std::int64_t samples) {
        // Throws before filling anything, so the third request supplies no samples, while the
        // counter already includes it.
        if (++requests == 3) throw std::runtime_error("source failed");
        FillIndexedSamples(buffer, from, samples, bytesPerSample);
    };
    try {
        RemapAudio(core, bytesPerSample, out.data(), start, count, read);
        FAIL() << "the reader's error was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "source failed");
    }
    EXPECT_EQ(requests, 3) << "kept reading after the error";
    EXPECT_TRUE(out.GuardsIntact());
    // Whatever was written before the error is the right output.
    std::vector<unsigned char> expected(static_cast<std::size_t>(count) * bytesPerSample);
    reference::RemapAudioPerSample(core, bytesPerSample, expected.data(), start, count,
                                   [&](void* buffer, std::int64_t from, std::int64_t samples) {
                                       FillIndexedSamples(buffer, from, samples, bytesPerSample);
                                   });
    // Every output sample is either untouched or already the right one.
    const auto contents = out.Contents();
    std::int64_t written = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto first = contents.begin() + i * bytesPerSample;
        const auto want = expected.begin() + i * bytesPerSample;
        // Compares whole samples: with 11 22 33 44 expected, a half-written 11 22 00 00 is neither
        // a match nor all zero and fails the test.
        if (std::equal(first, first + bytesPerSample, want)) {
            ++written;
        } else {
            ASSERT_TRUE(std::all_of(first, first + bytesPerSample, [](unsigned char b) { return b == 0; }))
                << "output sample " << i << " holds neither its source sample nor the untouched fill";
        }
    }
    EXPECT_GT(written, 0) << "the samples of the requests before the error should be in the buffer";
    // A full count would mean that the window was completed despite the failed request.
    EXPECT_LT(written, count);
}

}  // namespace
}  // namespace velocitor::testing
