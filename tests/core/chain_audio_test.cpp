// The sound of a chain follows its picture across the joins as it follows
// one ramp: one ramp gives exactly that ramp's synced samples, and every
// chain keeps the bounds of the synced sound.
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "chain_draws.h"
#include "synced_bounds.h"
#include "velocitor/chain.h"
#include "velocitor/synced_audio.h"

namespace {

// Rates are kept as fractions because 30000/1001 has no exact decimal form. The sound is laid out
// on the fraction, while the core gets the rounded values of the two helpers below.
constexpr FrameRate kFrameRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {50, 1}, {60000, 1001}};
constexpr std::int32_t kAudioRates[] = {44100, 48000, 96000};

// The core's samples per frame as the host gives them, and its integer rate.
std::int64_t HostSamplesPerFrame(FrameRate fps, std::int32_t rate) {
    // Multiplies before dividing and drops the remainder: 48000 Hz at 30000/1001 fps is 1601.6
    // samples a frame and gives 1601, the value written out in the fixed chains below.
    return std::int64_t{rate} * fps.denominator / fps.numerator;
}
// The division is done in integers before the cast, on purpose for this value: 30000/1001 becomes
// 29.0, not 29.97.
double IntegerRate(FrameRate fps) { return static_cast<double>(fps.numerator / fps.denominator); }

// The fields are compared with plain equality and no tolerance, since a chain of one ramp has to
// reproduce the single ramp exactly. The size check comes first so that the indexing stays in
// range.
bool SamePieces(const std::vector<SyncedAudioPiece>& a, const std::vector<SyncedAudioPiece>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].firstSample != b[i].firstSample || a[i].lastSample != b[i].lastSample ||
            a[i].reference != b[i].reference || a[i].descending != b[i].descending || a[i].a != b[i].a ||
            a[i].b != b[i].b || a[i].c != b[i].c)
            return false;
    }
    return true;
}

TEST(ChainSound, OneRampIsExactlyTheRampsSyncedSound) {
    ChainGenerator generator(0x51a9ULL);
    int checked = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 8; ++i) {
                const ChainConfig c = generator.Next(IntegerRate(fps), HostSamplesPerFrame(fps, rate), 1);
                SCOPED_TRACE(testing::Message() << c);
                const std::optional<VelocitorChain> accepted = AcceptedChain(c);
                // A drawn configuration that yields no chain is skipped, which is why the accepted
                // ones are counted.
                if (!accepted) continue;
                const VelocitorChain& chain = *accepted;
                const SyncedAudioTimeline chained(chain, rate, fps.numerator, fps.denominator);
                // The same core is taken out of the chain's first piece, so both timelines start
                // from identical input and differ just in the constructor used.
                const SyncedAudioTimeline single(chain.Pieces().front().core, rate, fps.numerator, fps.denominator);
                EXPECT_TRUE(SamePieces(chained.Pieces(), single.Pieces()));
                EXPECT_EQ(chained.SteepestSlope(), single.SteepestSlope());
                EXPECT_EQ(chained.OutputSampleCount(), single.OutputSampleCount());
                ++checked;
            }
        }
    }
    // Of the 6 x 3 x 8 = 144 draws more than 100 must have been accepted, or the test could pass
    // while comparing next to nothing.
    EXPECT_GT(checked, 100);
}

// The picture of a chain, with every section boundary of every piece and
// every join.
PictureTrack PictureOf(const VelocitorChain& chain) {
    // The lambda holds the chain by reference, so the chain must outlive the returned track. In
    // the tests here it lives to the end of the loop body.
    PictureTrack picture{chain.OutputFrameCount(),
                         [&chain](std::int64_t m) {
                             return std::get<0>(chain.GetAdjustedFrameProperties(static_cast<std::int32_t>(m)));
                         },
                         {}};
    for (const ChainPiece& piece : chain.Pieces()) {
        const RampTimeline<std::int32_t>& t = piece.core.frameTimeline;
        // These positions count from the start of the piece and are shifted by outputStart to
        // positions in the whole output. Position 0 is the join itself, and downEndOut + 1 is the
        // first frame after the ramp down. Boundaries that coincide are kept twice.
        for (const std::int64_t local : {std::int64_t{0}, std::int64_t{t.upStartOut}, std::int64_t{t.fullStartOut},
                                         std::int64_t{t.downStartOut}, std::int64_t{t.downEndOut} + 1})
            picture.boundaries.push_back(piece.outputStart + local);
    }
    return picture;
}

TEST(ChainSound, StaysWithThePictureOnChainsAtEveryCommonRate) {
    ChainGenerator generator(0xc0a5ULL);
    int checked = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 5; ++i) {
                const ChainConfig c = generator.Next(IntegerRate(fps), HostSamplesPerFrame(fps, rate), 12);
                SCOPED_TRACE(testing::Message() << c << " at " << fps.numerator << "/" << fps.denominator << " fps, "
                                                << rate << " Hz");
                const std::optional<VelocitorChain> accepted = AcceptedChain(c);
                if (!accepted) continue;
                const VelocitorChain& chain = *accepted;
                const SyncedAudioTimeline synced(chain, rate, fps.numerator, fps.denominator);
                CheckSoundStaysWithPicture(synced, PictureOf(chain), fps, rate);
                // A fatal assertion inside the helper returns from the helper alone, so the test
                // has to look for failures itself. Stopping here keeps one bad chain from burying
                // the report under those that follow.
                if (HasFailure()) return;
                ++checked;
            }
        }
    }
    // 90 chains are drawn, and more than 50 of them must have been accepted and checked.
    EXPECT_GT(checked, 50);
}

TEST(ChainSound, StaysWithThePictureOnChainsOfMixedEases) {
    ChainGenerator generator(0xc0a5eULL);
    int checked = 0;
    for (const FrameRate fps : kFrameRates) {
        for (const std::int32_t rate : kAudioRates) {
            for (int i = 0; i < 4; ++i) {
                // The ease seed depends on i alone, so the same four seeds return at each pair of
                // rates, applied to newly drawn chains.
                const ChainConfig c = WithEases(generator.Next(IntegerRate(fps), HostSamplesPerFrame(fps, rate), 12),
                                                0xa6u + static_cast<unsigned>(i));
                SCOPED_TRACE(testing::Message() << c << " at " << fps.numerator << "/" << fps.denominator << " fps, "
                                                << rate << " Hz");
                const std::optional<VelocitorChain> accepted = AcceptedChain(c);
                if (!accepted) continue;
                const VelocitorChain& chain = *accepted;
                const SyncedAudioTimeline synced(chain, rate, fps.numerator, fps.denominator);
                CheckSoundStaysWithPicture(synced, PictureOf(chain), fps, rate);
                if (HasFailure()) return;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40);
}

// Ramp 1 ends at 0.4: the rest starts on its last frame again
// (a1 = last + round(0.4)), so the picture stands still across the join;
// the sound must not.
TEST(ChainSound, NeverStopsAcrossAJoinWhereThePictureStandsStill) {
    // 29.0 and 1601 are the rounded frame rate and samples per frame for 30000/1001 fps at 48000
    // Hz, while the timeline below gets the exact fraction.
    const ChainConfig c{600, 29.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 0.4f}, {192, 400, 2.0, 1.0, 1.0, 1.0}}, 1601};
    const VelocitorChain chain = c.Build();
    const FrameRate fps{30000, 1001};
    const SyncedAudioTimeline synced(chain, 48000, fps.numerator, fps.denominator);
    const std::int32_t join = chain.Pieces()[1].outputStart;
    // These two lines establish the premise: the frames on both sides of the join show source
    // frame 191. If the chain were laid out differently, the loop would no longer test a standing
    // picture.
    ASSERT_EQ(std::get<0>(chain.GetAdjustedFrameProperties(join - 1)), 191);
    ASSERT_EQ(std::get<0>(chain.GetAdjustedFrameProperties(join)), 191);
    // Compares the sound at the start of seven successive frames, from three before the join to
    // three after it, with the start of the next. The comparison is strict, so equal positions
    // fail as well.
    for (std::int64_t m = join - 3; m < join + 4; ++m) {
        EXPECT_GT(synced.GetAdjustedSampleNumber(FrameStartSample(fps, 48000, m + 1)),
                  synced.GetAdjustedSampleNumber(FrameStartSample(fps, 48000, m)))
            << "output frame " << m;
    }
}

// The next ramp starts on the first frame after the typical ramp without a
// ramp up at speed 3: the picture jumps from 191 to 195, and the sound's
// line across the join, 4 frames in one, is the steepest of the chain.
TEST(ChainSound, StepBoundIncludesTheJoins) {
    const ChainConfig c{600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {192, 400, 3.0, 0.0, 1.0, 1.0}}, 2000};
    const VelocitorChain chain = c.Build();
    const SyncedAudioTimeline synced(chain, 48000, 24, 1);
    // Source frames 191 to 195 are 8000 samples, played within one output frame of 2000 samples,
    // which makes 4.
    EXPECT_EQ(synced.SteepestSlope(), 4.0);
    // Across the join the sound runs on the straight line from 191 to 195.
    EXPECT_EQ(synced.GetAdjustedSampleNumber(131 * 2000), 191 * 2000);
    // Halfway through the output frame, 1000 samples at slope 4 add 4000 source samples, two
    // frames past 191.
    EXPECT_EQ(synced.GetAdjustedSampleNumber(131 * 2000 + 1000), 193 * 2000);
    EXPECT_EQ(synced.GetAdjustedSampleNumber(132 * 2000), 195 * 2000);
}

TEST(ChainSound, LastsAsLongAsThePicture) {
    const ChainConfig c{600, 29.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {300, 500, 0.5, 1.0, 1.0, 1.0}}, 1601};
    const VelocitorChain chain = c.Build();
    const SyncedAudioTimeline synced(chain, 48000, 30000, 1001);
    // The length is computed from the total and not from a rounded count per frame: 100 frames
    // would last 160160 samples, where 100 times 1601 gives 160100. The 64-bit factor comes first
    // so that the product cannot overflow 32 bits.
    EXPECT_EQ(synced.OutputSampleCount(), std::int64_t{chain.OutputFrameCount()} * 48000 * 1001 / 30000);
    EXPECT_EQ(synced.OutputSampleCount(), synced.AudioSamplesFromFrames(chain.OutputFrameCount()));
}

TEST(ChainSound, AChainWithoutRampsHasNoSoundToFollow) {
    // With an audio rate, a chain without pieces is rejected by an exception. With a rate of 0
    // there is no sound to lay out, so the same chain is accepted and lasts 0 samples.
    EXPECT_THROW(SyncedAudioTimeline(VelocitorChain(), 48000, 24, 1), std::invalid_argument);
    EXPECT_EQ(SyncedAudioTimeline(VelocitorChain(), 0, 24, 1).OutputSampleCount(), 0);
}

}  // namespace
