// The incremental walk must name exactly the source sample that
// GetAdjustedSampleNumber names, at every position, describe the order
// of what it wrote truthfully, and offer the audio routine's shortcuts
// (progressions and ramp quadratics) only where they hold: checked over the whole
// output (with margins on both sides) of many generated ramps, filled in
// pieces of several lengths so that pieces start and end everywhere, and at
// the extremes of the position type.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "audio_cases.h"
#include "rounded_quadratic.h"
#include "sample_walk.h"

namespace velocitor::testing {
namespace {

// Walks [first, first + count) in pieces of `piece` samples and reports the
// first position where the walk and the lookup disagree.
::testing::AssertionResult WalkMatchesLookup(const VelocitorCore& core, std::int64_t first, std::int64_t count,
                                             std::int64_t piece) {
    const SampleWalk walk(core);
    std::vector<std::int64_t> positions(static_cast<std::size_t>(piece));
    for (std::int64_t done = 0; done < count; done += piece) {
        const std::int64_t n = std::min(piece, count - done);
        const SampleWalk::Order order = walk.Fill(first + done, n, positions.data());
        // The routine cuts its source requests on the walk's word about the
        // order: a false claim would read the wrong span.
        for (std::int64_t i = 1; i < n; ++i) {
            const std::int64_t previous = positions[static_cast<std::size_t>(i - 1)];
            const std::int64_t next = positions[static_cast<std::size_t>(i)];
            const bool ascends = next >= previous;
            const bool stepsByOne = ascends && previous < INT64_MAX && next == previous + 1;
            if ((order == SampleWalk::Order::Consecutive && !stepsByOne) ||
                (order == SampleWalk::Order::Ascending && !ascends)) {
                return ::testing::AssertionFailure() << "output samples " << first + done + i - 1 << " and "
                                                     << first + done + i << " go from " << previous << " to " << next
                                                     << ", against the order the walk reported";
            }
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t s = first + done + i;
            const std::int64_t expected = core.GetAdjustedSampleNumber(s);
            if (positions[static_cast<std::size_t>(i)] != expected) {
                return ::testing::AssertionFailure() << "output sample " << s << ": walk gives "
                                                     << positions[static_cast<std::size_t>(i)] << ", lookup "
                                                     << expected << " (pieces of " << piece << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The shortcuts the audio routine takes from output position n on, checked
// against the lookup at every position of [first, first + count): a
// progression names exactly first + i * step, and a ramp's quadratic, where
// it vouches for a value, names the lookup's position, from values of at
// least 0 and positions that never fall. Both stay inside n's piece.
::testing::AssertionResult ShortcutsMatchLookup(const VelocitorCore& core, std::int64_t first, std::int64_t count) {
    const SampleWalk walk(core);
    std::int64_t progressions = 0;
    std::int64_t ramps = 0;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = first + done;
        const std::int64_t rest = count - done;
        const std::int64_t piece = std::min(rest, walk.PieceLength(n));
        const SampleWalk::Progression progression = walk.ProgressionAt(n, rest);
        const SampleWalk::Ramp ramp = walk.RampAt(n, rest);
        if (progression.length > piece || ramp.length > piece) {
            return ::testing::AssertionFailure() << "a shortcut at " << n << " runs past its piece";
        }
        if (progression.length > 0 && ramp.length > 0) {
            return ::testing::AssertionFailure() << "both shortcuts claim " << n;
        }
        for (std::int64_t i = 0; i < progression.length; ++i) {
            const std::int64_t expected = core.GetAdjustedSampleNumber(n + i);
            if (progression.first + i * progression.step != expected) {
                return ::testing::AssertionFailure() << "progression at output sample " << n + i << " names "
                                                     << progression.first + i * progression.step << ", lookup "
                                                     << expected;
            }
        }
        std::int64_t previous = INT64_MIN;
        for (std::int64_t i = 0; i < ramp.length; ++i) {
            const std::int64_t expected = core.GetAdjustedSampleNumber(n + i);
            const double value = detail::rounded_quadratic::ValueAt(ramp.quadratic, i);
            std::int64_t rounded = 0;
            if (!(value >= 0.0) || expected < previous) {
                return ::testing::AssertionFailure() << "ramp at output sample " << n + i << ": value " << value
                                                     << ", position " << expected << " after " << previous;
            }
            previous = expected;
            if (!detail::rounded_quadratic::RoundCertified(value, ramp.quadratic.limit, rounded)) continue;
            const std::int64_t named = ramp.quadratic.subtract ? ramp.quadratic.base - rounded : ramp.quadratic.base + rounded;
            if (named != expected) {
                return ::testing::AssertionFailure() << "ramp at output sample " << n + i << " names " << named
                                                     << ", lookup " << expected;
            }
        }
        progressions += progression.length > 0 ? 1 : 0;
        ramps += ramp.length > 0 ? 1 : 0;
        done += piece;
    }
    return ::testing::AssertionSuccess() << progressions << " progressions, " << ramps << " ramps";
}

// Ramp requests drawn from value lists that include the awkward cases:
// speeds below 1 (repeated samples), fractional and very high speeds,
// ramps of zero or one frame, ramps from frame 0 or to the last frame, one
// sample per frame and clips without audio.
std::vector<RampConfig> GeneratedConfigurations(std::size_t wanted) {
    const std::int32_t frameCounts[] = {30, 240, 1000};
    const double rates[] = {24.0, 25.0, 29.0, 60.0};
    const double seconds[] = {0.0, 0.02, 0.05, 0.5, 1.0, static_cast<double>(2.5862069f)};
    const double speeds[] = {0.25, 0.3, 0.5, 1.0, 1.0, 1.3, 2.0, 2.5, 3.7, 8.0, 40.0};
    const std::int64_t samplesPerFrame[] = {0, 1, 3, 100, 1601, 2000};
    std::mt19937_64 random(20240601);
    const auto pick = [&](const auto& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
    };
    std::vector<RampConfig> configs;
    while (configs.size() < wanted) {
        RampConfig c{};
        c.inputFrameCount = pick(frameCounts);
        c.firstFrame = std::uniform_int_distribution<std::int32_t>(0, c.inputFrameCount / 3)(random);
        c.lastFrame = std::uniform_int_distribution<std::int32_t>(c.inputFrameCount / 2, c.inputFrameCount - 1)(random);
        c.framesPerSecond = pick(rates);
        c.upSeconds = pick(seconds);
        c.downSeconds = pick(seconds);
        c.startMultiplier = pick(speeds);
        c.fullMultiplier = pick(speeds);
        c.endMultiplier = pick(speeds);
        c.samplesPerFrame = pick(samplesPerFrame);
        try {
            const VelocitorCore core = c.Build();
            // Keep the whole-output sweep affordable.
            if (core.outputSampleCount > 400000) continue;
        } catch (const std::invalid_argument&) {
            continue;  // overlapping ramps
        }
        configs.push_back(c);
    }
    return configs;
}

TEST(SampleWalk, MatchesLookupAtEveryPositionOfGeneratedRamps) {
    for (const RampConfig& config : GeneratedConfigurations(150)) {
        SCOPED_TRACE(::testing::PrintToString(config));
        const VelocitorCore core = config.Build();
        const std::int64_t first = -2000;
        const std::int64_t count = std::max<std::int64_t>(core.outputSampleCount, 0) + 4000;
        ASSERT_TRUE(WalkMatchesLookup(core, first, count, 4096));
        // Pieces of 1 and of an odd length start and end on every kind of
        // position, section boundaries included.
        ASSERT_TRUE(WalkMatchesLookup(core, first, std::min<std::int64_t>(count, 30000), 1));
        ASSERT_TRUE(WalkMatchesLookup(core, first, count, 997));
        ASSERT_TRUE(ShortcutsMatchLookup(core, first, count));
    }
}

TEST(SampleWalk, MatchesLookupAtEveryPositionOfGeneratedSmoothRamps) {
    for (const RampConfig& linear : GeneratedConfigurations(80)) {
        const RampConfig config = linear.With(RampEase::Smooth);
        SCOPED_TRACE(::testing::PrintToString(config));
        const VelocitorCore core = config.Build();
        const std::int64_t count = std::max<std::int64_t>(core.outputSampleCount, 0) + 4000;
        ASSERT_TRUE(WalkMatchesLookup(core, -2000, count, 4096));
        ASSERT_TRUE(WalkMatchesLookup(core, -2000, count, 997));
        ASSERT_TRUE(ShortcutsMatchLookup(core, -2000, count));
    }
}

// The shortcuts are taken where the audio routine spends its time: the
// typical clip's whole-speed sections are progressions, its ramps quadratics.
TEST(SampleWalk, TheTypicalClipIsProgressionsAndRamps) {
    const VelocitorCore core = TypicalRequest().Build();
    const SampleWalk walk(core);
    const auto& t = core.sampleTimeline;
    for (const std::int64_t n : {std::int64_t{0}, t.fullStartOut, t.downEndOut + 1}) {
        const std::int64_t rest = core.outputSampleCount - n;
        const SampleWalk::Progression progression = walk.ProgressionAt(n, rest);
        EXPECT_EQ(std::min(rest, walk.PieceLength(n)), progression.length) << "at " << n;
    }
    EXPECT_EQ(2, walk.ProgressionAt(t.fullStartOut, 10).step);
    for (const std::int64_t n : {t.upStartOut, t.downStartOut}) {
        EXPECT_EQ(walk.PieceLength(n), walk.RampAt(n, core.outputSampleCount).length) << "at " << n;
    }
    EXPECT_TRUE(ShortcutsMatchLookup(core, -100, core.outputSampleCount + 200));
}

TEST(SampleWalk, MatchesLookupOnTheNamedConfigurations) {
    for (const NamedConfig& named : AudioConfigurations()) {
        SCOPED_TRACE(named.name);
        const VelocitorCore core = named.config.Build();
        for (const Window& w : AudioWindows(core, 200000)) {
            SCOPED_TRACE(::testing::PrintToString(w));
            if (w.count <= 0) continue;
            ASSERT_TRUE(WalkMatchesLookup(core, w.start, w.count, 4096));
            ASSERT_TRUE(WalkMatchesLookup(core, w.start, std::min<std::int64_t>(w.count, 5000), 3));
            ASSERT_TRUE(ShortcutsMatchLookup(core, w.start, w.count));
        }
    }
}

// Near the ends of the 64-bit range the lookup saturates; the walk must
// hand such positions to it rather than compute them itself.
TEST(SampleWalk, MatchesLookupAtTheExtremesOfThePositionType) {
    const RampConfig configs[] = {
        TypicalRequest(),
        {240, 48, 191, 24.0, 1.0, 1.0, 0.5, 2.5, 4.0, 2000},
        // Positions just below 2^52, where the walk's range checks decide
        // section by section whether it may compute them itself.
        {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 43},
        {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 44},
        {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 50},
        {240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, std::int64_t{1} << 55},
    };
    for (const RampConfig& config : configs) {
        SCOPED_TRACE(::testing::PrintToString(config));
        const VelocitorCore core = config.Build();
        ASSERT_TRUE(WalkMatchesLookup(core, INT64_MIN, 5000, 4096));
        ASSERT_TRUE(WalkMatchesLookup(core, INT64_MAX - 4999, 5000, 4096));
        // Around 2^52 and 2^53, where a double stops holding every integer.
        for (const std::int64_t edge : {std::int64_t{1} << 52, std::int64_t{1} << 53}) {
            ASSERT_TRUE(WalkMatchesLookup(core, edge - 3000, 6000, 4096));
            ASSERT_TRUE(WalkMatchesLookup(core, -edge - 3000, 6000, 4096));
        }
        for (std::int64_t b : {core.sampleTimeline.upStartOut, core.sampleTimeline.fullStartOut,
                               core.sampleTimeline.downStartOut, core.sampleTimeline.downEndOut}) {
            ASSERT_TRUE(WalkMatchesLookup(core, b - 3000, 6000, 1000));
            ASSERT_TRUE(ShortcutsMatchLookup(core, b - 3000, 6000));
        }
        ASSERT_TRUE(ShortcutsMatchLookup(core, INT64_MIN, 5000));
        ASSERT_TRUE(ShortcutsMatchLookup(core, INT64_MAX - 4999, 5000));
    }
}

}  // namespace
}  // namespace velocitor::testing
