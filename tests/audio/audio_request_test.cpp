// What the source sees of the batched audio routine: few requests, none
// larger than the bounded span, and no more source read than the samples
// served justify, also at speeds where a run's span would dwarf its samples;
// and, under the routine's cost model, requests that cost no more than the
// cheaper of reading the whole span and reading each needed sample alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/synced_audio.h"
#include "support/indexed_audio.h"

namespace velocitor::testing {
namespace {

struct Request {
    std::int64_t start;
    std::int64_t count;
};

struct RequestCase {
    std::string name;
    RampConfig config;
    int bytesPerSample;
    std::int64_t start;
    std::int64_t count;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.name; }

std::vector<RequestCase> RequestCases() {
    const RampConfig typical = TypicalRequest();
    const RampConfig fast = {20000, 10, 19000, 24.0, 0.5, 0.5, 1.0, 1000.0, 3.0, 100};
    const RampConfig hour = {86400, 1000, 85000, 24.0, 2.0, 2.0, 1.0, 8.0, 1.0, 2000};
    return {
        {"whole typical clip, 16-bit stereo", typical, 4, 0, 360000},
        {"whole typical clip, float 6 channels", typical, 24, 0, 360000},
        {"whole typical clip, 8 channels of 32 bits", typical, 32, -1000, 362000},
        {"full speed 1000, 16-bit stereo", fast, 4, 0, fast.Build().outputSampleCount},
        {"full speed 1000, no channels", fast, 0, 0, fast.Build().outputSampleCount},
        {"an hour at speed 8 in one request, 8 channels of 32 bits", hour, 32,
         hour.Build().sampleTimeline.fullStartOut, 200000},
    };
}

class RemapAudioRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RemapAudioRequests, StayWithinTheBoundedSpan) {
    const RequestCase& c = GetParam();
    const VelocitorCore core = c.config.Build();
    const auto width = static_cast<std::size_t>(c.bytesPerSample);
    std::vector<Request> requests;
    GuardedBuffer out(static_cast<std::size_t>(c.count) * width);
    RemapAudio(core, c.bytesPerSample, out.data(), c.start, c.count,
               [&](void* buffer, std::int64_t start, std::int64_t count) {
                   requests.push_back({start, count});
                   FillIndexedSamples(buffer, start, count, width);
               });
    ASSERT_TRUE(out.GuardsIntact());
    ASSERT_FALSE(requests.empty());

    const std::int64_t maxSamples = RemapAudioMaxRequestSamples(c.bytesPerSample);
    std::int64_t sourceRead = 0;
    for (const Request& r : requests) {
        ASSERT_GE(r.count, 1);
        ASSERT_LE(r.count, maxSamples) << "request at " << r.start;
        ASSERT_LE(r.count * static_cast<std::int64_t>(std::max<std::size_t>(width, 1)), kRemapMaxRequestBytes);
        sourceRead += r.count;
    }
    // A request serving k output samples reads along gaps of at most
    // RemapAudioLongestGap between them, so it spans at most
    // (k - 1) * (gap + 1) + 1 samples; the whole call reads no more than this.
    const auto requestCount = static_cast<std::int64_t>(requests.size());
    const std::int64_t gap = RemapAudioLongestGap(c.bytesPerSample);
    EXPECT_LE(sourceRead, (gap + 1) * c.count + requestCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemapAudioRequests, ::testing::ValuesIn(RequestCases()),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                                 '_');
                             return name;
                         });

// On the typical clip every section plays the source in order, so one
// request per look-ahead block, plus one per section change, is all it takes.
TEST(RemapAudioRequests, TypicalClipNeedsOneRequestPerBlock) {
    const VelocitorCore core = TypicalRequest().Build();
    const std::int64_t count = core.outputSampleCount;
    std::vector<unsigned char> out(static_cast<std::size_t>(count) * 4);
    std::int64_t requests = 0;
    RemapAudio(core, 4, out.data(), 0, count, [&](void* buffer, std::int64_t start, std::int64_t samples) {
        ++requests;
        FillIndexedSamples(buffer, start, samples, 4);
    });
    const std::int64_t blocks = (count + kRemapLookAhead - 1) / kRemapLookAhead;
    EXPECT_LE(requests, blocks + 5);
}

// At 1000 source samples per output sample a span covering many output
// samples would be mostly unused: the routine must not read the source
// span wholesale.
TEST(RemapAudioRequests, VeryHighSpeedReadsLittleMoreThanItServes) {
    const RampConfig fast = {20000, 10, 19000, 24.0, 0.5, 0.5, 1.0, 1000.0, 3.0, 100};
    const VelocitorCore core = fast.Build();
    const auto& t = core.sampleTimeline;
    const std::int64_t count = t.fullEndOut - t.fullStartOut + 1;
    ASSERT_GT(count, 100);
    std::vector<unsigned char> out(static_cast<std::size_t>(count) * 4);
    std::int64_t sourceRead = 0;
    RemapAudio(core, 4, out.data(), t.fullStartOut, count, [&](void* buffer, std::int64_t start, std::int64_t samples) {
        sourceRead += samples;
        FillIndexedSamples(buffer, start, samples, 4);
    });
    const std::int64_t sourceSpan = core.GetAdjustedSampleNumber(t.fullEndOut) - core.GetAdjustedSampleNumber(t.fullStartOut);
    EXPECT_LT(sourceRead, sourceSpan / 10);
}

// A stretch at one full speed, on either timeline, read through the cost
// model: the routine's requests cost no more than the cheaper of the two
// floors (the whole source span in requests of the most a request holds;
// one request per distinct needed sample), but for the requests it starts
// at each look-ahead block and piece.
struct CostCase {
    double speed;
    int bytesPerSample;
    bool synced;
};

std::ostream& operator<<(std::ostream& out, const CostCase& c) {
    return out << "speed " << c.speed << ", " << c.bytesPerSample << " bytes, " << (c.synced ? "synced" : "default");
}

class RemapAudioCostModel : public ::testing::TestWithParam<CostCase> {};

double RequestCost(std::int64_t samples, int bytesPerSample) {
    return kRemapRequestCostNs + static_cast<double>(samples) * bytesPerSample * kRemapByteCostNs;
}

TEST_P(RemapAudioCostModel, CostsNoMoreThanTheCheaperFloor) {
    const CostCase& c = GetParam();
    const std::int64_t count = 100000;
    // The full-speed section holds the window: 50 output frames and more.
    const auto sourceFrames = static_cast<std::int32_t>(60.0 * c.speed) + 200;
    const RampConfig config{sourceFrames + 100, 20, sourceFrames + 80, 24.0, 0.25, 0.25, 1.0, c.speed, 1.0, 2000};
    const VelocitorCore core = config.Build();
    const SyncedAudioTimeline synced(core, 48000, 24, 1);
    const std::int64_t start = c.synced ? synced.AudioSamplesFromFrames(core.frameTimeline.fullStartOut + 2)
                                        : core.sampleTimeline.fullStartOut + 4000;
    const auto width = static_cast<std::size_t>(c.bytesPerSample);
    const auto source = [&](std::int64_t s) {
        return c.synced ? synced.GetAdjustedSampleNumber(s) : core.GetAdjustedSampleNumber(s);
    };
    ASSERT_LT(source(start + count - 1), std::int64_t{config.lastFrame} * 2000) << "the window leaves full speed";

    double routine = 0;
    std::int64_t requests = 0;
    GuardedBuffer out(static_cast<std::size_t>(count) * width);
    const AudioSourceReader read = [&](void* buffer, std::int64_t from, std::int64_t samples) {
        routine += RequestCost(samples, c.bytesPerSample);
        ++requests;
        FillIndexedSamples(buffer, from, samples, width);
    };
    if (c.synced) {
        RemapAudio(synced, c.bytesPerSample, out.data(), start, count, read);
    } else {
        RemapAudio(core, c.bytesPerSample, out.data(), start, count, read);
    }

    std::int64_t distinct = 0;
    for (std::int64_t i = 0; i < count; ++i) distinct += i == 0 || source(start + i) != source(start + i - 1);
    const std::int64_t span = source(start + count - 1) - source(start) + 1;
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(c.bytesPerSample);
    const std::int64_t spanRequests = (span + maxRequest - 1) / maxRequest;
    const double wholeSpan = static_cast<double>(spanRequests) * kRemapRequestCostNs +
                             static_cast<double>(span) * c.bytesPerSample * kRemapByteCostNs;
    const double eachSample = static_cast<double>(distinct) * RequestCost(1, c.bytesPerSample);
    const double allowance = kRemapRequestCostNs * static_cast<double>(count / kRemapLookAhead + 4);
    EXPECT_LE(routine, std::min(wholeSpan, eachSample) + allowance)
        << requests << " requests; whole span " << wholeSpan << " ns, each sample " << eachSample << " ns";
}

std::vector<CostCase> CostCases() {
    std::vector<CostCase> cases;
    for (const double speed : {0.25, 1.0, 2.5, 32.0, 100.0, 700.0, 1000.0}) {
        for (const int bytes : {4, 24}) {
            for (const bool synced : {false, true}) cases.push_back({speed, bytes, synced});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Speeds, RemapAudioCostModel, ::testing::ValuesIn(CostCases()),
                         [](const ::testing::TestParamInfo<CostCase>& info) {
                             std::string name = "speed_" + std::to_string(static_cast<int>(info.param.speed * 100)) +
                                                "_" + std::to_string(info.param.bytesPerSample) + "_bytes_" +
                                                (info.param.synced ? "synced" : "default");
                             return name;
                         });

}  // namespace
}  // namespace velocitor::testing
