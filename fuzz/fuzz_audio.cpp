// Fuzzes the batched audio retiming against its definition: for an accepted
// ramp, either timeline (the core's own, or the synced one at a common frame
// and audio rate), any sample width and any output window, RemapAudio must
// write exactly the bytes of the one-sample-per-request reference. The
// batched routine takes shortcuts (whole-speed strides, ramps without a
// division per sample, certified roundings, polynomial lanes); a position
// where a shortcut disagrees with the timeline's lookup is a finding. On the
// synced timeline the window's source positions inside the clip must also
// never fall and never step by more than ceil(G) + 1, and the band-limited
// sound (SmoothAudio) of the window, in any sample format, must come out the
// same when the window is asked in two parts, read only the source's own
// samples within the request bound, and copy the source's bytes where a
// position is whole at speed 1 or below. Then, now and then, the same for the
// synced sound of a chain whose first ramp is that ramp and up to five more
// ramps follow it, in a window often on a join between two ramps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/smooth_audio.h"
#include "fuzz_input.h"
#include "ramp_config.h"
#include "ramp_draws.h"
#include "reference_audio.h"
#include "tone_measure.h"
#include "velocitor/chain.h"
#include "velocitor/core.h"
#include "velocitor/synced_audio.h"

namespace {

// Ramps as scripts make them: frame numbers in the clip, script-float
// speeds and seconds, the usual frame rates and samples per frame.
RampConfig DecodeRamp(FuzzedDataProvider& bytes) {
    static constexpr std::array<double, 6> kRates = {24.0, 25.0, 29.0, 30.0, 60.0, 1.0};
    static constexpr std::array<std::int64_t, 6> kSamplesPerFrame = {2000, 1601, 1920, 800, 1, 0};
    RampConfig c{};
    c.inputFrameCount = bytes.ConsumeIntegralInRange<std::int32_t>(1, 20000);
    c.firstFrame = bytes.ConsumeIntegralInRange<std::int32_t>(0, c.inputFrameCount - 1);
    c.lastFrame = bytes.ConsumeIntegralInRange<std::int32_t>(0, c.inputFrameCount - 1);
    c.framesPerSecond = kRates[bytes.ConsumeIntegralInRange<std::size_t>(0, kRates.size() - 1)];
    c.upSeconds = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.0, 8.0));
    c.downSeconds = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.0, 8.0));
    c.startMultiplier = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.01, 40.0));
    c.fullMultiplier = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.01, 40.0));
    c.endMultiplier = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.01, 40.0));
    c.samplesPerFrame = bytes.ConsumeBool()
                            ? kSamplesPerFrame[bytes.ConsumeIntegralInRange<std::size_t>(0, kSamplesPerFrame.size() - 1)]
                            : bytes.ConsumeIntegralInRange<std::int64_t>(0, 5000);
    c.ease = bytes.ConsumeBool() ? RampEase::Smooth : RampEase::Linear;
    return c;
}

// Byte b of source sample s: its index spread over the sample's bytes, so
// that every width above 7 bytes names the index exactly.
void ReadIndexed(int width, void* buffer, std::int64_t start, std::int64_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(i);
        for (int b = 0; b < width; ++b) *out++ = static_cast<unsigned char>((index >> (8 * (b % 8))) ^ (b / 8));
    }
}

// The chain under test, if any, printed with a finding.
struct ShownChain {
    std::int32_t inputFrameCount;
    std::vector<ChainedRamp> ramps;
};
const ShownChain* g_chain = nullptr;

void ShowChain() {
    if (g_chain == nullptr) return;
    std::fprintf(stderr, "  as the first ramp of a chain on %d frames, followed by\n", g_chain->inputFrameCount);
    for (std::size_t i = 1; i < g_chain->ramps.size(); ++i) {
        const ChainedRamp& r = g_chain->ramps[i];
        std::fprintf(stderr, "  ramp %d..%d F=%.9g up=%.9g down=%.9g E=%.9g%s\n", r.firstFrame, r.lastFrame,
                     r.fullMultiplier, r.upSeconds, r.downSeconds, r.endMultiplier,
                     r.ease == RampEase::Smooth ? " smooth" : "");
    }
}

struct SyncedRate {
    std::int32_t rate;
    std::uint32_t numerator;
    std::uint32_t denominator;
};

[[noreturn]] void Fail(const RampConfig& c, int width, std::int64_t start, std::int64_t count, std::int64_t at,
                       const SyncedRate* synced, const char* what = "differs") {
    if (synced != nullptr)
        std::fprintf(stderr, "synced timeline at %d Hz, %u/%u fps\n", synced->rate, synced->numerator,
                     synced->denominator);
    std::fprintf(stderr,
                 "finding: output sample %lld %s (window %lld + %lld, %d bytes a sample)\n"
                 "  ramp: N=%d a=%d b=%d fps=%.17g up=%.17g down=%.17g S=%.17g F=%.17g E=%.17g spf=%lld%s\n",
                 static_cast<long long>(at), what, static_cast<long long>(start), static_cast<long long>(count), width,
                 c.inputFrameCount, c.firstFrame, c.lastFrame, c.framesPerSecond, c.upSeconds, c.downSeconds,
                 c.startMultiplier, c.fullMultiplier, c.endMultiplier, static_cast<long long>(c.samplesPerFrame),
                 c.ease == RampEase::Smooth ? " smooth" : "");
    ShowChain();
    std::abort();
}

// Windows of smooth sound are bounded so that an input stays fast: the
// kernel reaches 2 * 12 * G source samples per output sample.
constexpr std::int64_t kMaxSmoothWindow = 2048;
constexpr double kMaxSmoothSlope = 64.0;

void CheckSmooth(FuzzedDataProvider& bytes, const RampConfig& ramp, const SyncedAudioTimeline& synced,
                 const SyncedRate& rate, std::int64_t start, std::int64_t count) {
    using velocitor::SampleFormat;
    static constexpr std::array<SampleFormat, 6> kFormats = {SampleFormat::UInt8, SampleFormat::Int16,
                                                             SampleFormat::Int24, SampleFormat::Int32,
                                                             SampleFormat::Float32, SampleFormat::Float64};
    const SampleFormat format = kFormats[bytes.ConsumeIntegralInRange<std::size_t>(0, kFormats.size() - 1)];
    const int channels = bytes.ConsumeIntegralInRange<int>(1, 3);
    const int width = channels * velocitor::BytesPerChannelSample(format);
    const std::int64_t sourceSamples = synced.AudioSamplesFromFrames(ramp.inputFrameCount);
    count = std::min(count, kMaxSmoothWindow);
    if (synced.SteepestSlope() > kMaxSmoothSlope || count == 0) return;
    const velocitor::SmoothAudioSource source{format, channels, sourceSamples};
    const std::int64_t maxRequest = velocitor::RemapAudioMaxRequestSamples(width);
    const auto read = [&](void* buffer, std::int64_t from, std::int64_t n) {
        if (n < 1 || n > maxRequest || from < 0 || from > sourceSamples - n) {
            std::fprintf(stderr, "finding: smooth audio read %lld samples from %lld of a source of %lld\n",
                         static_cast<long long>(n), static_cast<long long>(from), static_cast<long long>(sourceSamples));
            Fail(ramp, width, start, count, start, &rate, "read outside the source");
        }
        ReadIndexed(width, buffer, from, n);
    };
    const auto bytesOf = static_cast<std::size_t>(count) * static_cast<std::size_t>(width);
    std::vector<unsigned char> whole(bytesOf, 0xA5);
    std::vector<unsigned char> parts(bytesOf, 0x5A);
    velocitor::SmoothAudio(synced, source, whole.data(), start, count, read);
    const std::int64_t split = bytes.ConsumeIntegralInRange<std::int64_t>(0, count);
    velocitor::SmoothAudio(synced, source, parts.data(), start, split, read);
    velocitor::SmoothAudio(synced, source, parts.data() + split * width, start + split, count - split, read);
    if (whole != parts) {
        std::int64_t at = 0;
        while (std::memcmp(whole.data() + at * width, parts.data() + at * width, width) == 0) ++at;
        Fail(ramp, width, start, count, start + at, &rate, "differs when split into two requests");
    }
    std::vector<unsigned char> sample(static_cast<std::size_t>(width));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::optional<velocitor::testing::ExactPosition> at = velocitor::testing::ExactPositionOf(synced, start + i);
        if (!at) continue;
        const double position = at->position;
        const double speed = at->speed;
        if (speed > 1.0 || position != std::floor(position) || position < 0 ||
            position >= static_cast<double>(sourceSamples))
            continue;
        ReadIndexed(width, sample.data(), static_cast<std::int64_t>(position), 1);
        if (std::memcmp(sample.data(), whole.data() + i * width, static_cast<std::size_t>(width)) != 0)
            Fail(ramp, width, start, count, start + i, &rate, "is not the source sample at its whole position");
    }
}

// The batched routine against the per-sample reference on either timeline.
template <typename Timeline>
void CheckBatched(const RampConfig& ramp, const Timeline& timeline, const SyncedRate* rate, int width,
                  std::int64_t start, std::int64_t count) {
    const auto read = [width](void* buffer, std::int64_t from, std::int64_t n) { ReadIndexed(width, buffer, from, n); };
    const auto bytesOf = static_cast<std::size_t>(count) * static_cast<std::size_t>(width);
    std::vector<unsigned char> batched(bytesOf, 0xA5);
    std::vector<unsigned char> expected(bytesOf, 0x5A);
    velocitor::RemapAudio(timeline, width, batched.data(), start, count, read);
    velocitor::reference::RemapAudioPerSample(timeline, width, expected.data(), start, count, read);
    if (batched != expected) {
        std::int64_t at = 0;
        while (std::memcmp(batched.data() + at * width, expected.data() + at * width, width) == 0) ++at;
        Fail(ramp, width, start, count, start + at, rate);
    }
}

// The synced sound of a window: the batched routine against the per-sample
// reference, positions that never fall and step by at most ceil(G) + 1, and
// now and then the band-limited sound.
void CheckSyncedWindow(FuzzedDataProvider& bytes, const RampConfig& ramp, const SyncedAudioTimeline& synced,
                       const SyncedRate& rate, int width, std::int64_t start, std::int64_t count) {
    CheckBatched(ramp, synced, &rate, width, start, count);
    // G is at most the furthest a 32-bit frame timeline can step in one
    // frame, far inside the 64-bit range; the bound is formed in double all
    // the same, so that the check itself never overflows.
    const double stepBound = std::ceil(synced.SteepestSlope()) + 1.0;
    const std::int64_t maxStep =
        stepBound >= 0x1p63 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(stepBound);
    // The window's end, exclusive, where start + count would pass the 64-bit range.
    const std::int64_t end = start > std::numeric_limits<std::int64_t>::max() - count
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : start + count;
    const std::int64_t stop = std::min(end, synced.OutputSampleCount());
    // s + 1 < stop <= INT64_MAX: the next sample is always formed in range.
    for (std::int64_t s = std::max<std::int64_t>(start, 0); s < stop && s + 1 < stop; ++s) {
        const std::int64_t here = synced.GetAdjustedSampleNumber(s);
        const std::int64_t next = synced.GetAdjustedSampleNumber(s + 1);
        if (next < here) Fail(ramp, width, start, count, s + 1, &rate, "steps back");
        // A step beyond the 64-bit range is a jump too.
        if (here < 0 && next > std::numeric_limits<std::int64_t>::max() + here)
            Fail(ramp, width, start, count, s + 1, &rate, "jumps");
        const std::int64_t step = next - here;
        if (step > maxStep) Fail(ramp, width, start, count, s + 1, &rate, "jumps");
    }
    // Read last, so that inputs made before it keep their meaning.
    if (bytes.ConsumeBool()) CheckSmooth(bytes, ramp, synced, rate, start, count);
}

constexpr int kWidths[] = {8, 12, 16, 24, 1, 2, 4, 6};

// The common rates of the synced timeline, the clip's frame rate matching
// the core's integer one.
constexpr SyncedRate kSyncedRates[] = {{48000, 24, 1},    {44100, 24, 1},       {48000, 30000, 1001},
                                       {48000, 60000, 1001}, {44100, 24000, 1001}, {96000, 25, 1},
                                       {48000, 30, 1},    {8000, 60, 1}};

template <typename T, std::size_t n>
const T& Pick(FuzzedDataProvider& bytes, const T (&table)[n]) {
    return table[bytes.ConsumeIntegralInRange<std::size_t>(0, n - 1)];
}

// A chain as a script lays it out: `ramp` first, then one to five ramps,
// each starting on the first frame after the one before it or up to 60
// frames later, and long enough for its two ramps or a frame or two short,
// in a clip long enough for all of them.
ShownChain DecodeChain(FuzzedDataProvider& bytes, const RampConfig& ramp) {
    ShownChain c{ramp.inputFrameCount, {}};
    c.ramps.push_back({ramp.firstFrame, ramp.lastFrame, ramp.fullMultiplier, ramp.upSeconds, ramp.downSeconds,
                       ramp.endMultiplier, ramp.ease});
    const int more = bytes.ConsumeIntegralInRange(1, 5);
    std::int64_t rest = 0;
    for (int i = 0; i < more; ++i) {
        const ChainedRamp& before = c.ramps.back();
        rest = before.lastFrame + static_cast<std::int64_t>(std::round(before.endMultiplier));
        ChainedRamp r;
        r.upSeconds = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.0, 4.0));
        r.downSeconds = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.0, 4.0));
        r.fullMultiplier = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.01, 40.0));
        r.endMultiplier = static_cast<float>(bytes.ConsumeFloatingPointInRange(0.01, 40.0));
        r.ease = bytes.ConsumeBool() ? RampEase::Smooth : RampEase::Linear;
        // Far enough apart for both ramps, or a frame or two short of it.
        const std::int64_t apart = FramesApartForBothRamps(std::floor(ramp.framesPerSecond), r.upSeconds,
                                                           r.downSeconds, before.endMultiplier, r.fullMultiplier,
                                                           r.endMultiplier);
        r.firstFrame = static_cast<std::int32_t>(rest + bytes.ConsumeIntegralInRange(0, 60));
        r.lastFrame = static_cast<std::int32_t>(r.firstFrame + apart + bytes.ConsumeIntegralInRange(-2, 400));
        c.ramps.push_back(r);
    }
    const ChainedRamp& last = c.ramps.back();
    rest = last.lastFrame + static_cast<std::int64_t>(std::round(last.endMultiplier));
    c.inputFrameCount = static_cast<std::int32_t>(
        std::max<std::int64_t>(c.inputFrameCount, rest + bytes.ConsumeIntegralInRange(1, 500)));
    return c;
}

// The synced sound of a chain, in a window often on a join between pieces.
void CheckChain(FuzzInput& in, const RampConfig& ramp) {
    FuzzedDataProvider& bytes = in.Bytes();
    const ShownChain shown = DecodeChain(bytes, ramp);
    VelocitorChain chain;
    try {
        chain = VelocitorChain(shown.inputFrameCount, ramp.framesPerSecond, ramp.startMultiplier, shown.ramps,
                               ramp.samplesPerFrame);
    } catch (const std::invalid_argument&) {
        return;
    }
    const SyncedRate& rate = Pick(bytes, kSyncedRates);
    SyncedAudioTimeline synced;
    try {
        synced = SyncedAudioTimeline(chain, rate.rate, rate.numerator, rate.denominator);
    } catch (const std::invalid_argument&) {
        return;
    }
    g_chain = &shown;
    const int width = Pick(bytes, kWidths);
    const ChainPiece& piece = chain.Pieces()[bytes.ConsumeIntegralInRange<std::size_t>(0, chain.Pieces().size() - 1)];
    const std::int64_t join = synced.AudioSamplesFromFrames(bytes.ConsumeBool() ? piece.outputStart
                                                                                 : std::int64_t{piece.outputEnd} + 1);
    const std::int64_t start = bytes.ConsumeBool()
                                   ? in.Near(join) - bytes.ConsumeIntegralInRange<std::int64_t>(0, 5000)
                                   : in.AnyInt64();
    const std::int64_t count = bytes.ConsumeIntegralInRange<std::int64_t>(0, 12000);
    if (start <= std::numeric_limits<std::int64_t>::max() - count) {
        RampConfig whole = ramp;
        whole.inputFrameCount = shown.inputFrameCount;
        CheckSyncedWindow(bytes, whole, synced, rate, width, start, count);
    }
    g_chain = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    FuzzedDataProvider& bytes = in.Bytes();
    const RampConfig ramp = DecodeRamp(bytes);
    VelocitorCore core;
    try {
        core = ramp.Build();
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const int width = Pick(bytes, kWidths);
    const auto& t = core.sampleTimeline;
    const std::array<std::int64_t, 8> anchors = {0, t.upStartOut, t.upEndOut, t.fullStartOut, t.fullEndOut,
                                                 t.downStartOut, t.downEndOut, core.outputSampleCount};
    const std::int64_t start = bytes.ConsumeBool()
                                   ? in.Near(anchors[bytes.ConsumeIntegralInRange<std::size_t>(0, 7)]) -
                                         bytes.ConsumeIntegralInRange<std::int64_t>(0, 5000)
                                   : in.AnyInt64();
    const std::int64_t count = bytes.ConsumeIntegralInRange<std::int64_t>(0, 12000);
    // The reference forms start + i in plain 64-bit arithmetic.
    if (start > std::numeric_limits<std::int64_t>::max() - count) return 0;

    const bool useSynced = bytes.ConsumeBool();
    const SyncedRate& syncedRate = Pick(bytes, kSyncedRates);
    if (useSynced) {
        SyncedAudioTimeline synced;
        try {
            synced = SyncedAudioTimeline(core, syncedRate.rate, syncedRate.numerator, syncedRate.denominator);
        } catch (const std::invalid_argument&) {
            return 0;
        }
        CheckSyncedWindow(bytes, ramp, synced, syncedRate, width, start, count);
    } else {
        CheckBatched(ramp, core, nullptr, width, start, count);
    }
    // Read last, so that inputs made before chains keep their meaning.
    if (bytes.ConsumeBool()) CheckChain(in, ramp);
    return 0;
}
