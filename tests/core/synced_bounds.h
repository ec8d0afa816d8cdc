// The guarantees of the synced sound, checked on any picture it follows:
// one ramp's or a chain's.
#ifndef VELOCITOR_TESTS_SYNCED_BOUNDS_H
#define VELOCITOR_TESTS_SYNCED_BOUNDS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/synced_audio.h"

struct FrameRate {
    std::uint32_t numerator;
    std::uint32_t denominator;
};

// The picture the sound follows: its output frames, the source frame each
// shows, and the output frames where a section (or a chain's piece) starts.
struct PictureTrack {
    std::int64_t frameCount;
    std::function<int(std::int64_t)> sourceFrame;
    std::vector<std::int64_t> boundaries;
};

// The host's first sample of output frame m.
inline std::int64_t FrameStartSample(FrameRate fps, std::int32_t rate, std::int64_t m) {
    return m * rate * static_cast<std::int64_t>(fps.denominator) / fps.numerator;
}

// Checks the guarantees of the synced timeline:
//  - at every output frame start, the sound is within spf / 2 + ceil(G) + 2
//    samples of the furthest frame the picture has shown;
//  - it never steps back and never moves by more than ceil(G) + 1 samples
//    from one output sample to the next: at every sample within two frames
//    of each boundary, and across every frame start elsewhere (the pieces of
//    the timeline meet only at frame starts, so this covers every seam
//    between them);
//  - the audio lasts exactly as long as the video.
inline void CheckSoundStaysWithPicture(const SyncedAudioTimeline& synced, const PictureTrack& picture, FrameRate fps,
                                       std::int32_t rate) {
    const double spf = static_cast<double>(rate) * fps.denominator / static_cast<double>(fps.numerator);
    const double G = synced.SteepestSlope();
    const std::int64_t maxStep = static_cast<std::int64_t>(std::ceil(G)) + 1;
    const double syncBound = spf / 2.0 + std::ceil(G) + 2.0;
    const std::int64_t frames = picture.frameCount;
    const auto frameStart = [&](std::int64_t m) { return FrameStartSample(fps, rate, m); };

    ASSERT_EQ(synced.OutputSampleCount(), frameStart(frames));
    ASSERT_GT(G, 0.0);
    ASSERT_TRUE(std::isfinite(G));

    auto source = [&](std::int64_t s) { return synced.GetAdjustedSampleNumber(s); };
    auto checkStep = [&](std::int64_t s) {
        const std::int64_t step = source(s + 1) - source(s);
        EXPECT_GE(step, 0) << "steps back after output sample " << s;
        EXPECT_LE(step, maxStep) << "jumps after output sample " << s << " (G " << G << ")";
    };

    int furthest = std::numeric_limits<int>::min();
    std::int64_t previous = source(-1);
    for (std::int64_t m = 0; m < frames; ++m) {
        furthest = std::max(furthest, picture.sourceFrame(m));
        const std::int64_t start = frameStart(m);
        const std::int64_t heard = source(start);
        const double offset = static_cast<double>(heard) - static_cast<double>(furthest) * spf;
        EXPECT_LE(std::fabs(offset), syncBound)
            << "output frame " << m << " picture " << furthest << " sound " << heard << " (G " << G << ")";
        EXPECT_GE(heard, previous) << "output frame " << m;
        previous = heard;
        for (std::int64_t s = std::max<std::int64_t>(0, start - 1); s <= start + 1; ++s) checkStep(s);
        if (testing::Test::HasFailure()) return;
    }

    for (const std::int64_t boundary : picture.boundaries) {
        const std::int64_t from = std::max<std::int64_t>(0, frameStart(boundary - 2));
        const std::int64_t to = std::min(synced.OutputSampleCount(), frameStart(boundary + 2));
        for (std::int64_t s = from; s < to; ++s) checkStep(s);
        if (testing::Test::HasFailure()) return;
    }
}

#endif  // VELOCITOR_TESTS_SYNCED_BOUNDS_H
