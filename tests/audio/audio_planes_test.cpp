// The copy into one plane per channel gives, plane by plane, what the
// interleaved copy gives for the same channels, on both timelines, for every
// sample width the hosts deliver and for windows that cut sections, start
// before 0, run past the end or reach the limits of the position type; it
// writes nothing outside the planes and reads every channel with the
// requests the one-channel copy makes, so the spans named before a copy
// hold its reads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_cases.h"
#include "audio/resolved_windows.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"

namespace velocitor::testing {
namespace {

constexpr std::int64_t kLongestWindow = 12000;
constexpr std::size_t kGuard = 32;
constexpr unsigned char kGuardByte = 0xA5;

// Byte k of source sample p of channel c: differs between neighbouring
// samples, channels and bytes, for any position.
unsigned char SourceByte(std::int64_t p, int c, int k) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(p) * 0x9E3779B97F4A7C15ull;
    return static_cast<unsigned char>((mixed >> 56) ^ (mixed >> 24) ^ static_cast<std::uint64_t>(c * 37 + k * 11));
}

void WriteSource(unsigned char* out, std::int64_t start, std::int64_t count, int channel, int width,
                 std::size_t stride) {
    for (std::int64_t i = 0; i < count; ++i) {
        // Wrapping, as the positions next to the limits of the type do.
        const auto p = static_cast<std::int64_t>(static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(i));
        for (int k = 0; k < width; ++k)
            out[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(k)] = SourceByte(p, channel, k);
    }
}

// A plane with guard bytes on both sides.
struct GuardedPlane {
    std::vector<unsigned char> storage;
    explicit GuardedPlane(std::size_t bytes) : storage(bytes + 2 * kGuard, kGuardByte) {
        std::memset(storage.data() + kGuard, 0x5A, bytes);
    }
    unsigned char* Data() { return storage.data() + kGuard; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (storage[i] != kGuardByte || storage[storage.size() - 1 - i] != kGuardByte) return false;
        }
        return true;
    }
};

void ExpectPlanesMatchInterleaved(const ResolvedRamp& ramp, const Window& window, const std::string& name) {
    const std::int64_t count = std::max<std::int64_t>(window.count, 0);
    for (const int width : {2, 3, 4}) {
        for (const int channels : {1, 2, 6}) {
            const std::string where =
                name + ", " + std::to_string(channels) + " x " + std::to_string(width) + " bytes, window [" +
                std::to_string(window.start) + ", " + std::to_string(window.count) + "]";
            const std::size_t frame = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
            std::vector<unsigned char> interleaved(static_cast<std::size_t>(count) * frame);
            RemapAudio(ramp, width * channels, interleaved.data(), window.start, window.count,
                       [&](void* buffer, std::int64_t start, std::int64_t n) {
                           for (int c = 0; c < channels; ++c)
                               WriteSource(static_cast<unsigned char*>(buffer) + c * width, start, n, c, width, frame);
                       });

            std::vector<SourceSpan> oneChannel;
            std::vector<unsigned char> scratch(static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
            RemapAudio(ramp, width, scratch.data(), window.start, window.count,
                       [&](void* buffer, std::int64_t start, std::int64_t n) {
                           WriteSource(static_cast<unsigned char*>(buffer), start, n, 0, width,
                                       static_cast<std::size_t>(width));
                           oneChannel.push_back({start, n});
                       });

            std::vector<GuardedPlane> planes(static_cast<std::size_t>(channels),
                                             GuardedPlane(static_cast<std::size_t>(count) * width));
            std::vector<void*> pointers;
            for (GuardedPlane& plane : planes) pointers.push_back(plane.Data());
            std::vector<SourceSpan> requests;
            RemapAudioPlanes(ramp, width, channels, pointers.data(), window.start, window.count,
                             [&](void* const* buffers, std::int64_t start, std::int64_t n) {
                                 for (int c = 0; c < channels; ++c)
                                     WriteSource(static_cast<unsigned char*>(buffers[c]), start, n, c, width,
                                                 static_cast<std::size_t>(width));
                                 requests.push_back({start, n});
                             });

            EXPECT_EQ(requests, oneChannel) << where << ": the requests differ from one channel's copy";
            for (int c = 0; c < channels; ++c) {
                GuardedPlane& plane = planes[static_cast<std::size_t>(c)];
                ASSERT_TRUE(plane.GuardsIntact()) << where << ": plane " << c << " written outside its bounds";
                for (std::int64_t i = 0; i < count; ++i) {
                    const unsigned char* expected =
                        interleaved.data() + static_cast<std::size_t>(i) * frame + static_cast<std::size_t>(c * width);
                    const unsigned char* actual = plane.Data() + static_cast<std::size_t>(i) * width;
                    if (std::memcmp(expected, actual, static_cast<std::size_t>(width)) != 0) {
                        ADD_FAILURE() << where << ": channel " << c << ", output sample " << window.start + i
                                      << " differs from the interleaved copy";
                        break;
                    }
                }
            }
        }
    }
}

TEST(RemapAudioPlanes, EveryPlaneIsItsChannelOfTheInterleavedCopyOnTheCoresTimeline) {
    ForEveryCoreTimelineWindow(kLongestWindow, ExpectPlanesMatchInterleaved);
}

TEST(RemapAudioPlanes, EveryPlaneIsItsChannelOfTheInterleavedCopyOnTheSyncedTimeline) {
    ForEverySyncedTimelineWindow(kLongestWindow, ExpectPlanesMatchInterleaved);
}

// An exception from the reader passes through, as from the interleaved copy.
TEST(RemapAudioPlanes, ReaderErrorPassesThrough) {
    ResolvedRamp ramp;
    ramp.core = TypicalRequest().Build();
    std::vector<unsigned char> left(4096 * 2), right(4096 * 2);
    void* planes[] = {left.data(), right.data()};
    EXPECT_THROW(RemapAudioPlanes(ramp, 2, 2, planes, ramp.core.sampleTimeline.upStartOut, 4096,
                                  [](void* const*, std::int64_t, std::int64_t) { throw std::runtime_error("read"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace velocitor::testing
