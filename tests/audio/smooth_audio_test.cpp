// The band-limited resampler's exactness, on every sample format: the same
// bytes however the output is split into requests, the source's own bytes
// where a position is whole at speed 1 or below, true silence outside the
// source, integers rounded and clamped from the floating result, reads only
// of the source's samples and never more than a request may carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "smooth_parts.h"
#include "support/indexed_audio.h"
#include "support/smooth_sources.h"
#include "support/tone_measure.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::testing {
namespace {

using Format = velocitor::SampleFormat;

ExactPosition ExactAt(const SyncedAudioTimeline& timeline, std::int64_t s) { return *ExactPositionOf(timeline, s); }

// Ramps whose positions have fractions after the ramp (29.97 fps), that
// stand still and step back (bridges), and that run far faster than the
// kernel's reach.
std::vector<SyncedConfig> SplitConfigurations() {
    const auto rampSeconds = static_cast<double>(2.5862069f);
    return {
        MakeSyncedConfig("typical request", 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0, 48000, 24, 1),
        MakeSyncedConfig("defaults on 120 frames at 29.97", 120, 0, 119, rampSeconds / 2.5, rampSeconds / 2.5, 1.0,
                         2.0, 1.0, 48000, 30000, 1001),
        MakeSyncedConfig("end speed 0.4 at 59.94", 300, 50, 200, 0.5, 0.5, 1.0, 2.0, 0.4, 48000, 60000, 1001),
        MakeSyncedConfig("full speed 40", 700, 10, 690, 0.5, 0.5, 1.0, 40.0, 1.0, 48000, 24, 1),
    };
}

struct FormatCase {
    Format format;
    int channels;
};

std::string CaseName(const FormatCase& c) { return std::string(FormatName(c.format)) + "_" + std::to_string(c.channels) + "ch"; }

std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases;
    for (const Format format : kAllSampleFormats) {
        for (const int channels : {1, 2, 6}) cases.push_back({format, channels});
    }
    return cases;
}

class SmoothAudioSplits : public ::testing::TestWithParam<FormatCase> {};

// One call for the whole output (with margins before 0 and past the end),
// then the same samples in windows of random lengths, in order and in
// reverse order: the bytes are the same, every read lies inside the source
// and carries at most what one request may.
TEST_P(SmoothAudioSplits, AnySplitGivesTheSameBytes) {
    const FormatCase& c = GetParam();
    for (const SyncedConfig& named : SplitConfigurations()) {
        SCOPED_TRACE(named.name);
        const VelocitorCore core = named.config.Build();
        const SyncedAudioTimeline timeline = named.Build(core);
        MemorySource source(c.format, c.channels, std::int64_t{named.config.inputFrameCount} *
                                                      named.config.samplesPerFrame);
        source.FillIndexed();
        const auto read = source.Reader(RemapAudioMaxRequestSamples(static_cast<int>(source.Width())));
        const std::int64_t first = -50;
        const std::int64_t count = timeline.OutputSampleCount() + 100;
        const std::size_t width = source.Width();

        GuardedBuffer whole(static_cast<std::size_t>(count) * width, 0x11);
        SmoothAudio(timeline, source.Source(), whole.data(), first, count, read);
        ASSERT_TRUE(whole.GuardsIntact());

        std::mt19937_64 random(7);
        std::vector<std::pair<std::int64_t, std::int64_t>> windows;
        for (std::int64_t at = 0; at < count;) {
            const std::int64_t length = std::min<std::int64_t>(count - at, 1 + static_cast<std::int64_t>(random() % 3000));
            windows.push_back({at, length});
            at += length;
        }
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "windows in reverse order" : "windows in order");
            GuardedBuffer split(static_cast<std::size_t>(count) * width, 0xEE);
            std::vector<std::pair<std::int64_t, std::int64_t>> order = windows;
            if (reversed) std::reverse(order.begin(), order.end());
            for (const auto& [at, length] : order) {
                SmoothAudio(timeline, source.Source(), split.data() + static_cast<std::size_t>(at) * width, first + at,
                            length, read);
            }
            ASSERT_TRUE(split.GuardsIntact());
            const auto want = whole.Contents();
            const auto got = split.Contents();
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (want[i] != got[i]) {
                    FAIL() << "output sample " << first + static_cast<std::int64_t>(i / width) << " byte " << i % width
                           << " differs";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SmoothAudioSplits, ::testing::ValuesIn(FormatCases()),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return CaseName(info.param); });

class SmoothAudioCopies : public ::testing::TestWithParam<Format> {};

// Where P(s) is whole and the speed at most 1 (before the typical ramp, and
// all along a clip played at 0.5) the output sample is the source sample's
// bytes: floating samples that a sum would change (-0.0, the smallest
// subnormal, a NaN with a payload, the largest value) come through as
// they are.
TEST_P(SmoothAudioCopies, WholePositionsAtSpeedOneOrBelowAreTheSourceBytes) {
    const Format format = GetParam();
    const SyncedConfig typical = MakeSyncedConfig("typical request", 240, 48, 191, 1.0, 1.0, 1.0, 2.0, 1.0, 48000, 24, 1);
    const VelocitorCore typicalCore = typical.config.Build();
    const SteadyClip slow = MakeSteadyClip(0.5, 240);
    struct Clip {
        const char* name;
        const SyncedAudioTimeline& timeline;
    };
    const SyncedAudioTimeline typicalTimeline = typical.Build(typicalCore);
    for (const Clip& clip : {Clip{"typical request", typicalTimeline}, Clip{"speed 0.5", slow.timeline}}) {
        SCOPED_TRACE(clip.name);
        MemorySource source(format, 2, 240 * 2000);
        source.FillIndexed();
        if (format == Format::Float32) {
            const std::uint32_t special[] = {0x80000000u, 0x00000001u, 0x7FC12345u, 0x7F7FFFFFu};
            for (std::int64_t s = 0; s < source.Samples(); s += 7) {
                std::memcpy(source.Sample(s), &special[(s / 7) % 4], 4);
            }
        } else if (format == Format::Float64) {
            const std::uint64_t special[] = {0x8000000000000000u, 0x0000000000000001u, 0x7FF8000000012345u,
                                             0x7FEFFFFFFFFFFFFFu};
            for (std::int64_t s = 0; s < source.Samples(); s += 7) {
                std::memcpy(source.Sample(s), &special[(s / 7) % 4], 8);
            }
        }
        const std::int64_t count = clip.timeline.OutputSampleCount();
        std::vector<unsigned char> out(static_cast<std::size_t>(count) * source.Width());
        SmoothAudio(clip.timeline, source.Source(), out.data(), 0, count,
                    source.Reader(RemapAudioMaxRequestSamples(static_cast<int>(source.Width()))));
        std::int64_t copies = 0;
        for (std::int64_t s = 0; s < count; ++s) {
            const ExactPosition at = ExactAt(clip.timeline, s);
            if (at.speed > 1.0 || at.position != std::floor(at.position) || at.position >= source.Samples()) continue;
            ++copies;
            const auto p = static_cast<std::int64_t>(at.position);
            ASSERT_EQ(std::memcmp(out.data() + static_cast<std::size_t>(s) * source.Width(), source.Sample(p),
                                  source.Width()),
                      0)
                << "output sample " << s << " at source sample " << p;
        }
        EXPECT_GE(copies, 48 * 2000) << "the fixture must hold the stretch before the ramp";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SmoothAudioCopies, ::testing::ValuesIn(kAllSampleFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(FormatName(info.param)); });

class SmoothAudioEdges : public ::testing::TestWithParam<Format> {};

// Outside the source there is silence, not the bytes a cache fills in: a
// silent source stays silent everywhere (for 8-bit samples a byte of 0 is
// -1.0, not silence), and a loud one is silent where the kernel reaches no
// source sample, before the clip and past its end.
TEST_P(SmoothAudioEdges, OutsideTheSourceIsSilence) {
    const Format format = GetParam();
    // The end speed 1.5 takes the last output frames past the source's end.
    const SyncedConfig c = MakeSyncedConfig("past the end", 240, 0, 191, 1.0, 1.0, 1.0, 2.0, 1.5, 48000, 24, 1);
    const VelocitorCore core = c.config.Build();
    const SyncedAudioTimeline timeline = c.Build(core);
    const std::int64_t count = timeline.OutputSampleCount();
    std::vector<unsigned char> silence(static_cast<std::size_t>(BytesPerChannelSample(format)) * 2);
    StoreChannelSample(format, 0.0, silence.data());
    StoreChannelSample(format, 0.0, silence.data() + BytesPerChannelSample(format));

    MemorySource quiet(format, 2, 240 * 2000);
    quiet.FillWith([](std::int64_t, int) { return 0.0; });
    const std::int64_t first = -5000;
    const std::int64_t total = count + 10000;
    std::vector<unsigned char> out(static_cast<std::size_t>(total) * quiet.Width());
    SmoothAudio(timeline, quiet.Source(), out.data(), first, total,
                quiet.Reader(RemapAudioMaxRequestSamples(static_cast<int>(quiet.Width()))));
    for (std::int64_t i = 0; i < total; ++i) {
        ASSERT_EQ(std::memcmp(out.data() + static_cast<std::size_t>(i) * quiet.Width(), silence.data(), silence.size()), 0)
            << "output sample " << first + i << " of a silent source";
    }

    MemorySource loud(format, 2, 240 * 2000);
    loud.FillWith([format](std::int64_t, int) { return FullScale(format) / 2; });
    SmoothAudio(timeline, loud.Source(), out.data(), first, total,
                loud.Reader(RemapAudioMaxRequestSamples(static_cast<int>(loud.Width()))));
    std::int64_t silent = 0;
    for (std::int64_t i = 0; i < total; ++i) {
        const ExactPosition at = ExactAt(timeline, first + i);
        const double reach = kSmoothKernelHalfWidth * std::max(1.0, at.speed);
        if (at.position > -reach && at.position < static_cast<double>(loud.Samples() - 1) + reach) continue;
        ++silent;
        ASSERT_EQ(std::memcmp(out.data() + static_cast<std::size_t>(i) * loud.Width(), silence.data(), silence.size()), 0)
            << "output sample " << first + i << " at source position " << at.position;
    }
    EXPECT_GT(silent, 5000) << "the fixture must reach beyond both ends";
}

INSTANTIATE_TEST_SUITE_P(Formats, SmoothAudioEdges, ::testing::ValuesIn(kAllSampleFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(FormatName(info.param)); });

// Far beyond the widest kernel (256x) an output sample costs what it costs
// there, and the source between the kernels is not read: at 200000x one
// frame's sound reads about 3 blocks a sample instead of 4e8 source samples.
// The kernel stays a proper low-pass filter: a constant source comes out
// unchanged.
TEST(SmoothAudioFastSpeeds, KernelsWidenNoFurtherThanTheWidestAndTheGapsAreNotRead) {
    const SteadyClip clip = MakeSteadyClip(200000.0, 2000000000);
    const SmoothAudioSource source{Format::Float32, 1, clip.sourceSamples};
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(4);
    std::vector<SourceSpan> requests;
    std::int64_t samplesRead = 0;
    const AudioSourceReader read = [&](void* buffer, std::int64_t start, std::int64_t count) {
        ASSERT_TRUE(count >= 1 && count <= maxRequest && start >= 0 && start <= clip.sourceSamples - count)
            << "read of " << count << " samples from " << start;
        std::fill_n(static_cast<float*>(buffer), count, 0.5f);
        requests.push_back({start, count});
        samplesRead += count;
    };
    const std::int64_t start = 500 * 2000;
    const std::int64_t count = 2000;
    ASSERT_GT(ExactAt(clip.timeline, start).speed, 199999.0);
    std::vector<float> out(static_cast<std::size_t>(count), -1.0f);
    SmoothAudio(clip.timeline, source, out.data(), start, count, read);
    for (std::int64_t i = 0; i < count; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], 0.5f, 1e-3) << "output sample " << start + i;

    const double widestReach = 2.0 * kSmoothKernelHalfWidth * kSmoothKernelMostWidening;
    EXPECT_LE(samplesRead, count * 3 * 4096) << "a widest kernel reaches " << widestReach << " taps";

    const std::vector<SourceSpan> spans = SmoothAudioSpans(clip.timeline, source, start, count);
    for (const SourceSpan& r : requests) {
        EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), [&](const SourceSpan& span) {
            return r.first >= span.first && r.first + r.count <= span.first + span.count;
        })) << "request of " << r.count << " from " << r.first << " outside the spans named before";
    }
    std::int64_t named = 0;
    for (const SourceSpan& span : spans) named += span.count;
    EXPECT_LE(named, samplesRead) << "the spans name samples the sound does not read";
}

// Integer samples are computed as floating ones holding the same values (in
// double for 32-bit ones) and then rounded to nearest and clamped to the
// type's range: a full-scale source whose reconstruction overshoots gives
// exactly the floating result, rounded and clamped, and never wraps.
TEST(SmoothAudioIntegers, AreTheFloatingResultRoundedAndClamped) {
    const SyncedConfig c = MakeSyncedConfig("typical at 29.97", 150, 20, 129, 1.0, 1.0, 1.0, 2.0, 1.0, 48000, 30000, 1001);
    const VelocitorCore core = c.config.Build();
    const SyncedAudioTimeline timeline = c.Build(core);
    const std::int64_t count = timeline.OutputSampleCount();
    const std::int64_t samples = 150 * 1601;
    for (const Format format : {Format::UInt8, Format::Int16, Format::Int24, Format::Int32}) {
        SCOPED_TRACE(FormatName(format));
        const double low = format == Format::UInt8 ? -128 : -FullScale(format) - 1;
        const double high = FullScale(format);
        // Full scale, flipping sign at random: steep edges that overshoot.
        const auto value = [&](std::int64_t s, int ch) {
            return (IndexedSampleByte(s / 3, static_cast<std::size_t>(ch)) & 1) ? high : low;
        };
        MemorySource integers(format, 2, samples);
        integers.FillWith(value);
        const Format floating = format == Format::Int32 ? Format::Float64 : Format::Float32;
        MemorySource reference(floating, 2, samples);
        reference.FillWith(value);  // the same values, not scaled
        std::vector<unsigned char> got(static_cast<std::size_t>(count) * integers.Width());
        std::vector<unsigned char> want(static_cast<std::size_t>(count) * reference.Width());
        SmoothAudio(timeline, integers.Source(), got.data(), 0, count, integers.Reader(1 << 20));
        SmoothAudio(timeline, reference.Source(), want.data(), 0, count, reference.Reader(1 << 20));
        const int bytes = BytesPerChannelSample(format);
        const int floatBytes = BytesPerChannelSample(floating);
        std::int64_t clamped = 0;
        for (std::int64_t i = 0; i < count * 2; ++i) {
            const double exact = LoadChannelSample(floating, want.data() + i * floatBytes);
            const double expected = std::clamp(std::nearbyint(std::clamp(exact, low, high)), low, high);
            clamped += exact > high || exact < low;
            ASSERT_EQ(LoadChannelSample(format, got.data() + i * bytes), expected)
                << "output sample " << i / 2 << " channel " << i % 2 << ", floating result " << exact;
        }
        EXPECT_GT(clamped, 1000) << "the fixture must overshoot the range";
    }
}

// A window of no samples, or a source of no channels, reads and writes
// nothing.
TEST(SmoothAudioEmpty, NoSamplesOrNoChannelsDoNothing) {
    const SteadyClip clip = MakeSteadyClip(1.5, 240);
    MemorySource source(Format::Int16, 2, clip.sourceSamples);
    source.FillIndexed();
    GuardedBuffer out(64, 0x33);
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-5}}) {
        SmoothAudio(clip.timeline, source.Source(), out.data(), 1000, count, source.Reader(4096));
    }
    SmoothAudio(clip.timeline, {Format::Int16, 0, clip.sourceSamples}, out.data(), 1000, 16, source.Reader(4096));
    EXPECT_TRUE(source.Requests().empty());
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_EQ(out.Contents(), std::vector<unsigned char>(64, 0x33));
}

// The parts' two builds (the widest registers the processor has, and the
// code any processor runs) give the same weights and sums, to the bit, for
// parts of every length and position.
template <typename Real>
void ExpectWideLanesGiveTheBaselineBits() {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto& table = detail::SincKernel<Real>::Instance();
    std::vector<Real> planar(3 * 800);
    for (Real& x : planar) x = static_cast<Real>(unit(random) * 2.0 - 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        const double width = trial % 3 == 0 ? 1.0 : 1.0 + unit(random) * 30.0;
        const auto reach = static_cast<std::int64_t>(kSmoothKernelHalfWidth * width);
        const double offset = reach + unit(random);
        const std::int64_t first = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(reach + 1));
        const std::int64_t taps = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * reach - first));
        std::vector<Real> wideWeights(static_cast<std::size_t>(taps)), baseWeights(wideWeights.size());
        Real wideSums[3] = {1, 2, 3};
        Real baseSums[3] = {1, 2, 3};
        const auto part = [&](Real* weights, Real* sums) {
            return detail::SmoothPart<Real>{table.Entries(), offset, first, taps,
                                            kSmoothKernelTableSteps / width, static_cast<Real>(1.0 / width),
                                            planar.data(), 800, 3, weights, sums};
        };
        const detail::SmoothPart<Real> wide = part(wideWeights.data(), wideSums);
        const detail::SmoothPart<Real> base = part(baseWeights.data(), baseSums);
        detail::SmoothWeights(wide);
        detail::AddSmoothProducts(wide);
        detail::smooth_parts::Weights(base);
        detail::smooth_parts::Products(base);
        ASSERT_EQ(std::memcmp(wideWeights.data(), baseWeights.data(), wideWeights.size() * sizeof(Real)), 0)
            << "trial " << trial;
        ASSERT_EQ(std::memcmp(wideSums, baseSums, sizeof wideSums), 0) << "trial " << trial;
    }
}

TEST(SmoothParts, WideLanesGiveTheBaselineBits) {
    ExpectWideLanesGiveTheBaselineBits<float>();
    ExpectWideLanesGiveTheBaselineBits<double>();
}

}  // namespace
}  // namespace velocitor::testing
