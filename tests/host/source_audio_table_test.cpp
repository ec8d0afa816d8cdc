// The source clip's table of one period answers exactly as computing every
// sample does: across the period's end, for negative indices and at the ends
// of the 64-bit range, for every sample type; and a clip switching to its
// table while other threads read it keeps delivering the same bytes.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "source_audio.h"

namespace {

using minihost::detail::ComputeSourceAudio;
using minihost::detail::SourceAudioTable;

constexpr int kSampleTypes[] = {SAMPLE_INT8, SAMPLE_INT16, SAMPLE_INT24, SAMPLE_INT32, SAMPLE_FLOAT};
// Fill byte for the areas around a buffer; a guard byte that no longer has this value shows a
// write out of bounds.
constexpr uint8_t kGuard = 0xEE;
constexpr std::size_t kGuardBytes = 16;

// Bytes of one sample across all its channels, for example 3 * 6 = 18 for 24-bit audio with six
// channels.
std::size_t WidthOf(int sample_type, int nchannels) {
    return static_cast<std::size_t>(minihost::BytesPerChannelSample(sample_type)) * static_cast<std::size_t>(nchannels);
}

struct Window {
    const char* what;
    int64_t start;
    int64_t count;
};

// Windows placed against the table's length `samples`.
std::vector<Window> WindowsFor(int64_t samples) {
    // Most windows sit on or near a multiple of the table's length, where a wrong wrap would show.
    // The sixth starts one sample before -3 * samples and ends 16 past -samples, so it crosses
    // three multiples. The seventh delivers five samples up to INT64_MAX and four more from
    // INT64_MIN onwards.
    return {
        {"first sample", 0, 1},
        {"across the table's end", samples - 5, 11},
        {"ending on the table's end", samples - 7, 7},
        {"from negative to positive", -9, 20},
        {"negative only", -samples - 3, 5},
        {"several table lengths from far below zero", -3 * samples - 1, 2 * samples + 17},
        {"up to INT64_MAX and past it, wrapping", INT64_MAX - 4, 9},
        {"from INT64_MIN", INT64_MIN, 6},
    };
}

TEST(SourceAudioTable, AnswersAsComputedSamplesForEveryTypeAcrossPeriodsAndNegativeIndices) {
    for (int sample_type : kSampleTypes) {
        for (int nchannels : {1, 2, 6, 16}) {
            SCOPED_TRACE("type " + std::to_string(sample_type) + ", " + std::to_string(nchannels) + " channels");
            // Zero means that no table exists for this format, so the result has to be checked
            // before a table is constructed.
            const int64_t samples = SourceAudioTable::SamplesFor(sample_type, nchannels);
            if (sample_type == SAMPLE_INT32) {
                // Its period is 2^24 samples: far above the size bound.
                EXPECT_EQ(0, samples);
                continue;
            }
            ASSERT_GE(samples, SourceAudioTable::kMinSamples);
            // The table must hold whole periods. Otherwise the sample after its last entry would
            // not equal its first one, and reads that wrap round would differ from computed
            // samples.
            ASSERT_EQ(0u, static_cast<uint64_t>(samples) % minihost::detail::SourceIndexPeriod(sample_type));
            const SourceAudioTable table(sample_type, nchannels);
            const std::size_t width = WidthOf(sample_type, nchannels);
            for (const Window& window : WindowsFor(samples)) {
                SCOPED_TRACE(window.what);
                const std::size_t bytes = static_cast<std::size_t>(window.count) * width;
                std::vector<uint8_t> computed(bytes);
                ComputeSourceAudio(sample_type, nchannels, computed.data(), window.start, window.count);
                // The buffer is larger than the window by one guard area on each side, and the
                // read starts behind the first. The comparisons below cover the payload and both
                // guards separately.
                std::vector<uint8_t> got(bytes + 2 * kGuardBytes, kGuard);
                table.Read(got.data() + kGuardBytes, window.start, window.count);
                EXPECT_EQ(computed, std::vector<uint8_t>(got.begin() + kGuardBytes, got.end() - kGuardBytes));
                EXPECT_EQ(std::vector<uint8_t>(kGuardBytes, kGuard),
                          std::vector<uint8_t>(got.begin(), got.begin() + kGuardBytes));
                EXPECT_EQ(std::vector<uint8_t>(kGuardBytes, kGuard),
                          std::vector<uint8_t>(got.end() - kGuardBytes, got.end()));
            }
        }
    }
}

TEST(SourceAudioTable, IsNotBuiltBeyondItsSizeBoundOrWithoutSamples) {
    struct Case {
        const char* what;
        int sample_type;
        int nchannels;
        bool built;
    };
    // The bound itself is allowed. Float repeats after 131072 samples, and 131072 * 4 bytes * 16
    // channels is exactly 8 MiB; a 17th channel exceeds it. For 16-bit audio, 4096 * 2 * 1024
    // reaches the same size. The last case has samples of almost 2 GiB each, so the size
    // calculation must not overflow into an acceptable number.
    for (const Case c : {Case{"float, 16 channels: 8 MiB", SAMPLE_FLOAT, 16, true},
                         Case{"float, 17 channels", SAMPLE_FLOAT, 17, false},
                         Case{"16-bit, 1024 channels: 8 MiB", SAMPLE_INT16, 1024, true},
                         Case{"16-bit, 1025 channels", SAMPLE_INT16, 1025, false},
                         Case{"no channels", SAMPLE_INT16, 0, false},
                         Case{"negative channel count", SAMPLE_INT16, -2, false},
                         Case{"unknown sample type", 3, 2, false},
                         Case{"most channels an int holds", SAMPLE_INT8, INT32_MAX, false}}) {
        SCOPED_TRACE(c.what);
        const int64_t samples = SourceAudioTable::SamplesFor(c.sample_type, c.nchannels);
        EXPECT_EQ(c.built, samples > 0);
        if (c.built) {
            EXPECT_LE(static_cast<std::size_t>(samples) * WidthOf(c.sample_type, c.nchannels),
                      SourceAudioTable::kMaxBytes);
        }
    }
}

// Threads read overlapping windows from a fresh clip; one of them passes
// the point where the clip builds its table while the others read.
TEST(SourceAudioTable, AClipSwitchingToItsTableUnderConcurrentReadsDeliversTheSameBytes) {
    for (int sample_type : kSampleTypes) {
        SCOPED_TRACE("type " + std::to_string(sample_type));
        minihost::SourceClipOptions clipOptions;
        clipOptions.audio_samples_per_second = 48000;
        clipOptions.sample_type = sample_type;
        clipOptions.nchannels = 6;
        // A new clip for each sample type, so that each run begins before any audio has been read
        // from it.
        const PClip clip = minihost::MakeSourceClip(clipOptions);
        constexpr int kThreads = 8;
        constexpr int64_t kWindow = 4096 + 3;
        constexpr int kRounds = 48;
        std::vector<int> mismatches(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const std::size_t bytes = static_cast<std::size_t>(kWindow) * WidthOf(sample_type, 6);
                std::vector<uint8_t> got(bytes);
                for (int round = 0; round < kRounds; ++round) {
                    // Neighbouring starts are 997 samples apart and a window has 4099, so windows
                    // overlap across threads. The starts run from -50000 (round 0, thread 0) to
                    // 383 * 997 - 50000 = 331851, covering negative and positive positions.
                    const int64_t start = (round * kThreads + t) * 997 - 50000;
                    clip->GetAudio(got.data(), start, kWindow, nullptr);
                    // Each thread writes only its own element, so the counters need no lock. They
                    // are read after the joins.
                    if (got != minihost::ExpectedSamples(clipOptions, start, kWindow)) ++mismatches[t];
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(std::vector<int>(kThreads, 0), mismatches);
    }
}

}  // namespace
