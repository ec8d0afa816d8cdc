// Working memory per request over a one-hour render, read in the windows a
// host uses: the renderer's 4096-sample requests, and whole audio-cache
// fills of 256 KiB and 8 MiB. The bytes are counted as allocated, not taken
// from the routine's own account.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "aligned_buffer.h"
#include "velocitor/frontend/audio_remap.h"
#include "bench_clips.h"
#include "figures.h"
#include "memory_audio_source.h"
#include "support/allocation_counter.h"

namespace velocitor::bench {
namespace {

// Renders the whole output of the clip in back-to-back windows, counting the bytes allocated
// during each RemapAudio call on its own, then reports the largest and the mean count. The window
// is given in bytes, so formats with wider samples get fewer samples per request.
void ScratchPerRequest(benchmark::State& state, BenchFormat format, std::int64_t windowBytes) {
    const VelocitorCore core = BuildCore(kHourClip);
    const int bytesPerSample = format.BytesPerSample();
    // Rounds down to whole samples: 8 MiB of 24-byte samples gives 349525, 8 bytes short of the
    // full size. The floor of 1 keeps the loop over the output advancing when a window is smaller
    // than one sample.
    const std::int64_t window = std::max<std::int64_t>(1, windowBytes / bytesPerSample);
    const MemoryAudioSource source(bytesPerSample);
    const AudioSourceReader read = [&source](void* buffer, std::int64_t start, std::int64_t count) {
        source.Read(buffer, start, count);
    };
    AlignedBuffer buffer(static_cast<std::size_t>(window * bytesPerSample));
    const std::int64_t total = core.outputSampleCount;
    std::size_t most = 0;
    double sum = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        for (std::int64_t done = 0; done < total; done += window) {
            // The last request is cut to what remains, so it may be shorter than the window.
            const std::int64_t count = std::min(window, total - done);
            std::size_t bytes = 0;
            {
                // The scope holds only the remap, and the output buffer is allocated before it, so
                // that buffer stays out of the count. The total has to be read before the counter
                // goes out of scope.
                const support::CountedAllocations counted;
                RemapAudio(core, bytesPerSample, buffer.data(), done, count, read);
                bytes = counted.Bytes();
            }
            benchmark::DoNotOptimize(buffer.data());
            most = std::max(most, bytes);
            sum += static_cast<double>(bytes);
            ++requests;
        }
    }
    state.counters["window_samples"] = static_cast<double>(window);
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["max_scratch_bytes"] = static_cast<double>(most);
    state.counters["mean_scratch_bytes"] = sum / static_cast<double>(requests);
    // Divides by a full window, even if the largest count came from the shorter last request.
    state.counters["max_scratch_per_output_byte"] =
        static_cast<double>(most) / static_cast<double>(window * bytesPerSample);
    // The largest request of every window size and format measured so far.
    static std::size_t mostOverall = 0;
    // The static outlives each benchmark run, so the figure is a running maximum, and only the
    // value recorded last spans every case that ran.
    mostOverall = std::max(mostOverall, most);
    RecordFigure("scratch.hour.max_bytes_per_request", static_cast<double>(mostOverall));
}

constexpr std::int64_t kRendererWindow = kHostWindow * 4;  // bytes of 4096 16-bit stereo samples
constexpr std::int64_t kCacheStart = 256 * 1024;
constexpr std::int64_t kCacheMost = 8 * 1024 * 1024;

BENCHMARK_CAPTURE(ScratchPerRequest, int16x2/window_4096_samples, kInt16Stereo, kRendererWindow)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScratchPerRequest, int16x2/window_256KiB, kInt16Stereo, kCacheStart)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScratchPerRequest, int16x2/window_8MiB, kInt16Stereo, kCacheMost)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
// Six float channels take 24 bytes per sample, which keeps this window at 4096 samples like the
// 16-bit one.
BENCHMARK_CAPTURE(ScratchPerRequest, floatx6/window_4096_samples, kFloat6, kHostWindow * 24)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScratchPerRequest, floatx6/window_8MiB, kFloat6, kCacheMost)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velocitor::bench
