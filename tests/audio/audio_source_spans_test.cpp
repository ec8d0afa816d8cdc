// The spans the layer names before a copy hold every request the copy then
// makes, and nothing but the positions it plays and the gaps it may read
// along: a host that must fetch the source first (VapourSynth, in frames)
// fetches from them exactly what the copy reads.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_cases.h"
#include "audio/resolved_windows.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::testing {
namespace {

// Passed to the window helpers of all three tests. The checks walk a window sample by sample and
// allocate count * width bytes, so its length drives their cost: 20000 samples at width 24 need a
// 480000-byte buffer.
constexpr std::int64_t kLongestWindow = 20000;

// Every request of one copy of the window, in order.
std::vector<SourceSpan> RequestsOf(const ResolvedRamp& ramp, int width, const Window& window) {
    std::vector<SourceSpan> requests;
    std::vector<unsigned char> out(static_cast<std::size_t>(window.count) * static_cast<std::size_t>(width));
    RemapAudio(ramp, width, out.data(), window.start, window.count,
               [&](void* buffer, std::int64_t start, std::int64_t count) {
                   // Only the positions asked for matter here, so every request is answered with
                   // zeros.
                   std::fill_n(static_cast<unsigned char*>(buffer), count * width, 0);
                   requests.push_back({start, count});
               });
    return requests;
}

// Collects the source positions the window plays, then for each sample width tests the spans
// against those positions, against one another and against the requests RequestsOf records from a
// real copy. It returns void because ASSERT_FALSE leaves the function on failure.
void ExpectSpansHoldTheCopy(const ResolvedRamp& ramp, const Window& window, const std::string& name) {
    // Must come before the rest: RequestsOf casts the count to an unsigned size, which would turn
    // a negative count into a huge allocation.
    if (window.count <= 0) {
        EXPECT_TRUE(AudioSourceSpans(ramp, 2, window.start, window.count).empty()) << name;
        return;
    }
    // Positions do not depend on the sample width, so one set serves all widths; output samples
    // that repeat a source position collapse into one entry.
    std::set<std::int64_t> positions;
    for (std::int64_t i = 0; i < window.count; ++i) {
        // Saturates by comparing before adding. With start at INT64_MAX - 2, i = 2 still reaches
        // INT64_MAX by addition, while i = 3 would overflow and is held at INT64_MAX.
        const std::int64_t s = window.start > INT64_MAX - i ? INT64_MAX : window.start + i;
        positions.insert(AudioSourceSample(ramp, s));
    }
    for (const int width : {2, 4, 24}) {
        const std::vector<SourceSpan> spans = AudioSourceSpans(ramp, width, window.start, window.count);
        ASSERT_FALSE(spans.empty()) << name;
        // The largest distance between two positions that still belong in one span. With a longest
        // gap of 3, positions 10 and 14 leave 11 to 13 between them and are 4 apart, so they join;
        // 10 and 15 do not.
        const auto joinable = static_cast<std::uint64_t>(RemapAudioLongestGap(width)) + 1;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const SourceSpan& span = spans[i];
            // Inclusive end. Subtracting 1 first keeps a span that ends at INT64_MAX from
            // overflowing.
            const std::int64_t last = span.first + (span.count - 1);
            EXPECT_TRUE(positions.count(span.first) && positions.count(last))
                << name << ", width " << width << ": span " << span.first << " +" << span.count
                << " does not start and end on played positions";
            if (i > 0) {
                const SourceSpan& before = spans[i - 1];
                // Subtracted as unsigned because two ascending 64-bit positions can lie further
                // apart than a signed difference holds.
                EXPECT_GT(static_cast<std::uint64_t>(span.first) -
                              static_cast<std::uint64_t>(before.first + (before.count - 1)),
                          joinable)
                    << name << ": spans " << i - 1 << " and " << i << " should be one";
            }
        }
        for (const SourceSpan& request : RequestsOf(ramp, width, window)) {
            const auto holder = std::find_if(spans.begin(), spans.end(), [&](const SourceSpan& span) {
                // Compares offsets so that no end position is computed. For span 100 +50, request
                // 120 +30 gives 20 <= 20 and fits, while 120 +31 gives 20 <= 19 and does not. One
                // span must hold the whole request.
                return request.first >= span.first && request.first - span.first <= span.count - request.count;
            });
            EXPECT_NE(holder, spans.end()) << name << ", width " << width << ": request " << request.first << " +"
                                           << request.count << " lies outside every span";
        }
    }
}

TEST(AudioSourceSpans, HoldEveryRequestOfTheCoresTimeline) {
    ForEveryCoreTimelineWindow(kLongestWindow, ExpectSpansHoldTheCopy);
}

TEST(AudioSourceSpans, HoldEveryRequestOfTheSyncedTimeline) {
    ForEverySyncedTimelineWindow(kLongestWindow, ExpectSpansHoldTheCopy);
}

// smooth_audio reads the blocks its kernels reach (below the widest kernel
// every sample between its lowest and highest tap): the spans hold each of
// its requests and start and end on samples it reads.
TEST(AudioSourceSpans, HoldEveryRequestOfTheSmoothSound) {
    for (const SyncedConfig& c : SyncedAudioConfigurations()) {
        const VelocitorCore core = c.config.Build();
        const SyncedAudioTimeline timeline = c.Build(core);
        for (const int channels : {1, 6}) {
            const SmoothAudioSource source{velocitor::SampleFormat::Float32, channels,
                                           std::int64_t{c.config.inputFrameCount} * c.config.samplesPerFrame};
            for (const Window& window : SyncedAudioWindows(core, timeline, kLongestWindow)) {
                const std::vector<SourceSpan> spans = SmoothAudioSpans(timeline, source, window.start, window.count);
                std::vector<SourceSpan> requests;
                // Float32 takes 4 bytes per channel. A negative count is clamped to 0 before the
                // unsigned cast.
                std::vector<unsigned char> out(
                    static_cast<std::size_t>(std::max<std::int64_t>(window.count, 0)) * 4 * channels);
                SmoothAudio(timeline, source, out.data(), window.start, window.count,
                            [&](void* buffer, std::int64_t start, std::int64_t count) {
                                std::fill_n(static_cast<unsigned char*>(buffer), count * 4 * channels, 0);
                                requests.push_back({start, count});
                            });
                // The sum is the first sample after the earlier span, so 100 +50 followed by 150
                // touches and fails, while 151 passes.
                for (std::size_t i = 1; i < spans.size(); ++i)
                    EXPECT_GT(spans[i].first, spans[i - 1].first + spans[i - 1].count) << c.name << ": touching spans";
                // The two ends may fall in different requests, since one span can cover several.
                // An empty window needs no branch of its own: a span without requests fails here,
                // a request without spans fails in the next loop.
                for (const SourceSpan& span : spans) {
                    const auto reads = [&](std::int64_t sample) {
                        return std::any_of(requests.begin(), requests.end(), [&](const SourceSpan& r) {
                            return sample >= r.first && sample - r.first < r.count;
                        });
                    };
                    EXPECT_TRUE(reads(span.first) && reads(span.first + span.count - 1))
                        << c.name << ", " << channels << " channels, " << window << ": span " << span.first << " +"
                        << span.count << " reaches samples no request reads";
                }
                for (const SourceSpan& request : requests) {
                    EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), [&](const SourceSpan& span) {
                        return request.first >= span.first && request.first - span.first <= span.count - request.count;
                    })) << c.name << ", " << channels << " channels, " << window << ": request " << request.first
                        << " +" << request.count << " lies outside every span";
                }
            }
        }
    }
}

}  // namespace
}  // namespace velocitor::testing
