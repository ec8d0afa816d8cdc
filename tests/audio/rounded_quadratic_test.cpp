// The ramps' division-free positions: the vector lanes (two and, where the
// processor has them, four) must agree with the lookup wherever they vouch
// for their values, vouch for ordinary ramps (or the fast path would be
// silently lost), refuse values on a half, and copy exactly the samples
// their positions name, for every width that has a copy of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio_cases.h"
#include "rounded_quadratic.h"
#include "sample_walk.h"
#include "support/indexed_audio.h"

namespace velocitor::testing {
namespace {

namespace rq = detail::rounded_quadratic;

using LaneRun = bool (*)(const detail::RoundedQuadratic&, std::int64_t, std::int64_t*, const unsigned char*,
                         unsigned char*);

struct Lanes {
    const char* name;
    LaneRun run;
};

// Every lane width this machine can run.
std::vector<Lanes> AvailableLanes() {
    std::vector<Lanes> lanes;
#if defined(__GNUC__)
    lanes.push_back({"two lanes", rq::RunNarrow<0>});
#if defined(__x86_64__)
    if (rq::HasWideLanes()) lanes.push_back({"four lanes", rq::RunWide<0>});
#endif
#endif
    return lanes;
}

struct RampPiece {
    std::string name;
    VelocitorCore core;
    std::int64_t first;
    SampleWalk::Ramp ramp;
};

// The ramp pieces of the named configurations whose positions the audio
// routine computes from a quadratic.
std::vector<RampPiece> RampPieces() {
    std::vector<RampPiece> pieces;
    for (const NamedConfig& named : AudioConfigurations()) {
        const VelocitorCore core = named.config.Build();
        const SampleWalk walk(core);
        for (const std::int64_t first : {core.sampleTimeline.upStartOut, core.sampleTimeline.downStartOut}) {
            const SampleWalk::Ramp ramp = walk.RampAt(first, INT64_C(1) << 40);
            if (ramp.length >= 2 * detail::kQuadraticRetry) {
                pieces.push_back({named.name + (first == core.sampleTimeline.upStartOut ? ", up" : ", down"), core,
                                  first, ramp});
            }
        }
    }
    return pieces;
}

TEST(RoundedQuadratic, LanesVouchForOrdinaryRampsAndAgreeWithTheLookupWhereTheyDo) {
    const std::vector<RampPiece> pieces = RampPieces();
    ASSERT_GE(pieces.size(), 6u);
    for (const Lanes& lanes : AvailableLanes()) {
        SCOPED_TRACE(lanes.name);
        for (const RampPiece& piece : pieces) {
            SCOPED_TRACE(piece.name);
            std::vector<std::int64_t> positions(static_cast<std::size_t>(detail::kQuadraticRetry));
            std::int64_t runs = 0;
            std::int64_t vouched = 0;
            const std::int64_t whole = piece.ramp.length - piece.ramp.length % detail::kQuadraticBatch;
            for (std::int64_t i = 0; i < whole; i += detail::kQuadraticRetry) {
                const std::int64_t run = std::min(detail::kQuadraticRetry, whole - i);
                ++runs;
                if (!lanes.run(piece.ramp.quadratic.From(i), run, positions.data(), nullptr, nullptr)) continue;
                ++vouched;
                for (std::int64_t j = 0; j < run; ++j) {
                    const std::int64_t n = piece.first + i + j;
                    ASSERT_EQ(piece.core.GetAdjustedSampleNumber(n), positions[static_cast<std::size_t>(j)])
                        << "output sample " << n;
                }
            }
            // Only a run holding a value on or next to a half may be refused
            // (a ramp of odd length from speed 1 to 1.5 ends on one).
            EXPECT_GE(vouched, runs - 2) << vouched << " of " << runs << " runs vouched for";
        }
    }
}

// v_i = i * (i * 0.5 + 1): every odd i lands exactly on a half.
detail::RoundedQuadratic HalvesOnOddIndices() {
    return {0.0, 1.0, 0.0, 0.5, 1.0, 1000, false, 0.5 - detail::RoundedQuadraticTolerance(70.0, 36.0)};
}

TEST(RoundedQuadratic, ValuesOnAHalfAreRefusedAndGoToTheExactChain) {
    const detail::RoundedQuadratic halves = HalvesOnOddIndices();
    constexpr std::int64_t kCount = 64;
    for (const Lanes& lanes : AvailableLanes()) {
        SCOPED_TRACE(lanes.name);
        std::vector<std::int64_t> positions(kCount);
        EXPECT_FALSE(lanes.run(halves, kCount, positions.data(), nullptr, nullptr));
        // Whole numbers throughout: vouched for.
        const detail::RoundedQuadratic wholeNumbers{0.0, 1.0, 0.0, 2.0, 1.0, 1000, false, halves.limit};
        EXPECT_TRUE(lanes.run(wholeNumbers, kCount, positions.data(), nullptr, nullptr));
    }
    // The exact chain stands for the lookup; it answers something rint
    // cannot, so that its use shows.
    std::vector<std::int64_t> positions(kCount + 3);
    detail::FillRoundedQuadratic(halves, kCount + 3, positions.data(), [](std::int64_t i) { return -i; });
    for (std::int64_t i = 0; i < kCount + 3; ++i) {
        const std::int64_t expected = i % 2 == 1 ? -i : 1000 + i * i / 2 + i;
        EXPECT_EQ(expected, positions[static_cast<std::size_t>(i)]) << "index " << i;
    }
    std::vector<unsigned char> span(8 * 64 * 64);
    std::vector<unsigned char> out(8 * kCount);
    detail::RoundedQuadratic relative = halves;
    relative.base = 0;
    EXPECT_FALSE(detail::RampCopierFor(8)(relative, kCount, span.data(), out.data()));
}

TEST(RoundedQuadratic, CopiesTheSamplesTheLookupNamesForEveryWidthWithACopyOfItsOwn) {
    const VelocitorCore core = TypicalRequest().Build();
    const SampleWalk walk(core);
    // Both ramps, from a position inside them, over a length that is a
    // multiple of the batch.
    for (const std::int64_t first : {core.sampleTimeline.upStartOut + 1001, core.sampleTimeline.downStartOut + 7}) {
        const SampleWalk::Ramp ramp = walk.RampAt(first, 3000);
        ASSERT_EQ(3000, ramp.length);
        const std::int64_t lowest = core.GetAdjustedSampleNumber(first);
        const std::int64_t spanLength = core.GetAdjustedSampleNumber(first + ramp.length - 1) - lowest + 1;
        detail::RoundedQuadratic relative = ramp.quadratic;
        relative.base -= lowest;
        for (const std::size_t width : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32}) {
            SCOPED_TRACE("width " + std::to_string(width) + " from " + std::to_string(first));
            const detail::RampCopier copy = detail::RampCopierFor(width);
            ASSERT_NE(nullptr, copy);
            std::vector<unsigned char> span(static_cast<std::size_t>(spanLength) * width);
            FillIndexedSamples(span.data(), lowest, spanLength, width);
            GuardedBuffer out(static_cast<std::size_t>(ramp.length) * width);
            ASSERT_TRUE(copy(relative, ramp.length, span.data(), out.data()));
            ASSERT_TRUE(out.GuardsIntact());
            const std::vector<unsigned char> got = out.Contents();
            for (std::int64_t i = 0; i < ramp.length; ++i) {
                std::vector<unsigned char> expected(width);
                FillIndexedSamples(expected.data(), core.GetAdjustedSampleNumber(first + i), 1, width);
                const auto at = got.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * width);
                ASSERT_EQ(expected, std::vector<unsigned char>(at, at + static_cast<std::ptrdiff_t>(width)))
                    << "output sample " << first + i;
            }
        }
    }
    EXPECT_EQ(nullptr, detail::RampCopierFor(5));
    EXPECT_EQ(nullptr, detail::RampCopierFor(0));
}

}  // namespace
}  // namespace velocitor::testing
