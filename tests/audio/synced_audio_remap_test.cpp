// The batched audio routine on the synced timeline against the
// one-request-per-sample routine that defines its output: byte for byte, for
// every sample type and channel count, over windows on and across every
// section of ramps at the common rates, with requests bounded as on the
// default timeline.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "support/indexed_audio.h"
#include "support/reference_audio.h"
#include "velocitor/frontend/audio_remap.h"

namespace velocitor::testing {
namespace {

class SyncedRemapMatchesPerSampleRoutine : public ::testing::TestWithParam<SampleFormat> {};

TEST_P(SyncedRemapMatchesPerSampleRoutine, OnEveryWindowOfEveryConfiguration) {
    const int bytesPerSample = GetParam().BytesPerSample();
    const auto width = static_cast<std::size_t>(bytesPerSample);
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(bytesPerSample);
    for (const SyncedConfig& named : SyncedAudioConfigurations()) {
        SCOPED_TRACE(named.name);
        const VelocitorCore core = named.config.Build();
        const SyncedAudioTimeline synced = named.Build(core);
        for (const Window& w : SyncedAudioWindows(core, synced, 40000)) {
            SCOPED_TRACE(::testing::PrintToString(w));
            const std::size_t bytes = w.count > 0 ? static_cast<std::size_t>(w.count) * width : 0;
            const auto read = [width](void* buffer, std::int64_t start, std::int64_t count) {
                FillIndexedSamples(buffer, start, count, width);
            };
            // Different fill bytes: a sample the batched routine leaves
            // unwritten cannot match by accident.
            GuardedBuffer expected(bytes, 0x11);
            reference::RemapAudioPerSample(synced, bytesPerSample, expected.data(), w.start, w.count, read);
            GuardedBuffer actual(bytes, 0xEE);
            std::int64_t largestRequest = 0;
            RemapAudio(synced, bytesPerSample, actual.data(), w.start, w.count,
                       [&](void* buffer, std::int64_t start, std::int64_t count) {
                           largestRequest = std::max(largestRequest, count);
                           read(buffer, start, count);
                       });
            ASSERT_TRUE(actual.GuardsIntact()) << "wrote outside the requested samples";
            ASSERT_LE(largestRequest, maxRequest);
            const auto want = expected.Contents();
            const auto got = actual.Contents();
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (want[i] != got[i]) {
                    FAIL() << "output sample " << w.start + static_cast<std::int64_t>(i / width) << " byte "
                           << i % width << " differs";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllSampleTypes, SyncedRemapMatchesPerSampleRoutine, ::testing::ValuesIn(AllFormats()),
                         [](const ::testing::TestParamInfo<SampleFormat>& info) {
                             return std::string(info.param.type) + "_" + std::to_string(info.param.channels) + "ch";
                         });

}  // namespace
}  // namespace velocitor::testing
