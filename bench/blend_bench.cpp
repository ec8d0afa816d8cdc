// blend_frames in the built plugin, loaded by the minimal host, on 1920x1080
// YUV 4:2:0 frames of 8 and 16 bits:
//  - a two-frame blend (slow motion) against averaging the same two source
//    frames, (a + b + 1) >> 1 with the processor's average instructions,
//    into a new frame of the host;
//  - a 16-frame blend (15x) against 8 two-frame blends of 16 other frames.
// The source holds a pool of distinct frames, far more than the processor's
// caches, and output frames are asked out of order, so that every iteration
// reads frames from memory as a render does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELOCITOR_BENCH_X86 1
#endif

#include "figures.h"
#include "velocitor/minimal_host.h"

namespace velocitor::bench {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 64 distinct frames: 200 MiB at 8 bits, 400 MiB at 16, against caches of a
// few tens of MiB.
constexpr int kPoolFrames = 64;
constexpr int kSourceFrames = 1 << 20;
constexpr int kRequestsPerIteration = 16;
// The slow-motion speed as the script float the filter gets.
const double kSlowSpeed = static_cast<double>(0.7071f);

// Frame k of the source is pool frame k mod 64: frames made once, served
// as a cache would serve them.
class PoolClip final : public IClip {
public:
    PoolClip(const PClip& source, IScriptEnvironment* env) : vi_(source->GetVideoInfo()) {
        vi_.num_frames = kSourceFrames;
        for (int k = 0; k < kPoolFrames; ++k) pool_.push_back(source->GetFrame(k, env));
    }
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment*) override {
        return pool_[static_cast<std::size_t>(n % kPoolFrames)];
    }
    bool __stdcall GetParity(int) override { return false; }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    std::vector<PVideoFrame> pool_;
};

struct Setup {
    explicit Setup(int pixelType) : env(std::make_unique<minihost::Environment>(AVISYNTH_INTERFACE_VERSION)) {
        env->LoadPlugin(kPluginPath);
        minihost::SourceClipOptions options;
        options.num_frames = kPoolFrames;
        options.width = kWidth;
        options.height = kHeight;
        options.pixel_type = pixelType;
        options.pixels = minihost::SourcePixels::Varied;
        pool = PClip(new PoolClip(minihost::MakeSourceClip(options), env.get()));
    }

    // The whole clip at one speed, blended: output frame n stands at n * speed.
    PClip Blending(double speed) const {
        const std::vector<minihost::NamedArg> arguments = {
            {"first_frame", AVSValue(kSourceFrames - 1000)}, {"last_frame", AVSValue(kSourceFrames - 1)},
            {"start_multiplier", AVSValue(speed)},          {"full_multiplier", AVSValue(1.0)},
            {"end_multiplier", AVSValue(1.0)},              {"up_seconds", AVSValue(0.0)},
            {"down_seconds", AVSValue(0.0)},                {"blend_frames", AVSValue(true)}};
        return env->Call("Velocitor", {AVSValue(pool)}, arguments).AsClip();
    }

    std::unique_ptr<minihost::Environment> env;
    PClip pool;
};

#if defined(VELOCITOR_BENCH_X86)
__attribute__((target("avx2"))) void AverageRowAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                                                     int bytes, bool words) {
    int x = 0;
    for (; x + 32 <= bytes; x += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            words ? _mm256_avg_epu16(va, vb) : _mm256_avg_epu8(va, vb));
    }
    for (; x + 16 <= bytes; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words ? _mm_avg_epu16(va, vb) : _mm_avg_epu8(va, vb));
    }
}

void AverageRowSse2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int bytes, bool words) {
    for (int x = 0; x + 16 <= bytes; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words ? _mm_avg_epu16(va, vb) : _mm_avg_epu8(va, vb));
    }
}
#endif

// (a + b + 1) >> 1 of two frames into a new frame of the host: the least a
// two-frame mix can cost. 1920 and 960 are whole vectors: no tails.
PVideoFrame Average(const PVideoFrame& a, const PVideoFrame& b, const VideoInfo& vi, IScriptEnvironment* env) {
    PVideoFrame out = env->NewVideoFrame(vi);
    const bool words = vi.ComponentSize() == 2;
#if defined(VELOCITOR_BENCH_X86)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const int rowSize = out->GetRowSize(plane);
        for (int y = 0; y < out->GetHeight(plane); ++y) {
            const std::uint8_t* ra = a->GetReadPtr(plane) + y * a->GetPitch(plane);
            const std::uint8_t* rb = b->GetReadPtr(plane) + y * b->GetPitch(plane);
            std::uint8_t* ro = out->GetWritePtr(plane) + y * out->GetPitch(plane);
#if defined(VELOCITOR_BENCH_X86)
            if (avx2) {
                AverageRowAvx2(ra, rb, ro, rowSize, words);
            } else {
                AverageRowSse2(ra, rb, ro, rowSize, words);
            }
#else
            for (int x = 0; x < rowSize; ++x) ro[x] = static_cast<std::uint8_t>((ra[x] + rb[x] + 1) >> 1);
#endif
        }
    }
    return out;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// Output frames far apart from one request to the next.
int Spread(int i) { return 1 + (i * 37) % 20000; }

// Two-frame blends at 0.7 speed (the window holds two frames wherever the
// position is not whole, which at this speed it never is again after 0).
void TwoFrameBlend(benchmark::State& state, int pixelType, const char* depth) {
    const Setup setup(pixelType);
    const PClip blend = setup.Blending(kSlowSpeed);
    IScriptEnvironment* env = setup.env.get();
    const VideoInfo& vi = setup.pool->GetVideoInfo();
    double blendSeconds = 0;
    double averageSeconds = 0;
    int i = 0;
    for (auto _ : state) {
        const int first = i;
        Clock::time_point begin = Clock::now();
        for (int r = 0; r < kRequestsPerIteration; ++r) {
            PVideoFrame frame = blend->GetFrame(Spread(i++), env);
            benchmark::DoNotOptimize(frame);
        }
        const double blended = Seconds(begin);
        i = first;
        begin = Clock::now();
        for (int r = 0; r < kRequestsPerIteration; ++r) {
            // The same two source frames the blend read.
            const int k = static_cast<int>(std::floor(kSlowSpeed * Spread(i++)));
            PVideoFrame frame = Average(setup.pool->GetFrame(k, env), setup.pool->GetFrame(k + 1, env), vi, env);
            benchmark::DoNotOptimize(frame);
        }
        const double averaged = Seconds(begin);
        blendSeconds += blended;
        averageSeconds += averaged;
        state.SetIterationTime(blended);
    }
    state.counters["blend_over_average"] = blendSeconds / averageSeconds;
    RecordFigure(std::string("blend.two_frames.") + depth + ".over_average", blendSeconds / averageSeconds);
}

// One 16-frame blend (15x: a box of 15 frames over 16, the outer two at half
// weight) against 8 two-frame blends, each pair two more frames.
void SixteenFrameBlend(benchmark::State& state, int pixelType, const char* depth) {
    const Setup setup(pixelType);
    const PClip wide = setup.Blending(15.0);
    const PClip pairs = setup.Blending(kSlowSpeed);
    IScriptEnvironment* env = setup.env.get();
    double wideSeconds = 0;
    double pairSeconds = 0;
    int i = 0;
    for (auto _ : state) {
        Clock::time_point begin = Clock::now();
        PVideoFrame frame = wide->GetFrame(1 + (i * 5) % 60, env);
        benchmark::DoNotOptimize(frame);
        const double blended = Seconds(begin);
        begin = Clock::now();
        for (int p = 0; p < 8; ++p) {
            // Output frame 3m + 1 at 0.7071 reads frames 2.12m and the next:
            // eight pairs of distinct frames.
            PVideoFrame pair = pairs->GetFrame(1 + 3 * (8 * i + p), env);
            benchmark::DoNotOptimize(pair);
        }
        const double paired = Seconds(begin);
        ++i;
        wideSeconds += blended;
        pairSeconds += paired;
        state.SetIterationTime(blended);
    }
    state.counters["sixteen_over_eight_pairs"] = wideSeconds / pairSeconds;
    RecordFigure(std::string("blend.sixteen_frames.") + depth + ".over_eight_pairs", wideSeconds / pairSeconds);
}

BENCHMARK_CAPTURE(TwoFrameBlend, yuv420_8bit, VideoInfo::CS_YV12, "yuv420p8")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(TwoFrameBlend, yuv420_16bit, VideoInfo::CS_YUV420P16, "yuv420p16")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(SixteenFrameBlend, yuv420_8bit, VideoInfo::CS_YV12, "yuv420p8")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(SixteenFrameBlend, yuv420_16bit, VideoInfo::CS_YUV420P16, "yuv420p16")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace velocitor::bench
