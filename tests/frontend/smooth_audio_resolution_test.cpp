// The smooth_audio argument as every glue gets it from the layer: the sound
// follows the picture as with sync_audio=true and lasts as long, and an
// explicit sync_audio=false beside it is refused.
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "velocitor/frontend/arguments.h"

namespace {

using velocitor::ClipProperties;
using velocitor::ResolveArguments;
using velocitor::ResolvedRamp;
using velocitor::ScriptArguments;

// 300 frames at 30000/1001 with 48 kHz audio.
ClipProperties NtscClip() {
    ClipProperties clip;
    clip.frameCount = 300;
    clip.fpsNumerator = 30000;
    clip.fpsDenominator = 1001;
    // The whole part of 48000 * 1001 / 30000 = 1601.6. The lost 0.6 adds up over a clip, so
    // audioRate is set as well: with it a length can be worked out from the exact ratio.
    clip.samplesPerFrame = 1601;
    clip.hasAudio = true;
    clip.audioRate = 48000;
    return clip;
}

// An empty optional means the script left the argument out, which is not the same as false: with
// smooth set to true, a left-out sync is accepted and an explicit false is refused.
ScriptArguments Audio(std::optional<bool> sync, std::optional<bool> smooth) {
    ScriptArguments arguments;
    arguments.syncAudio = sync;
    arguments.smoothAudio = smooth;
    return arguments;
}

TEST(SmoothAudioResolution, FollowsThePictureAndLastsAsLongAsSyncedAudio) {
    // The yardstick for both calls below: the same clip with sync_audio alone.
    const ResolvedRamp synced = ResolveArguments(NtscClip(), Audio(true, std::nullopt));
    for (const ScriptArguments& arguments : {Audio(std::nullopt, true), Audio(true, true)}) {
        const ResolvedRamp ramp = ResolveArguments(NtscClip(), arguments);
        EXPECT_TRUE(ramp.smoothAudio);
        EXPECT_TRUE(ramp.syncAudio);
        EXPECT_EQ(ramp.audioSampleCount, synced.audioSampleCount);
        // An ASSERT rather than an EXPECT, because the loop indexes both lists by the length of
        // one. With unequal lengths it could read past the end of the other.
        ASSERT_EQ(ramp.syncedAudio.Pieces().size(), synced.syncedAudio.Pieces().size());
        for (std::size_t i = 0; i < ramp.syncedAudio.Pieces().size(); ++i) {
            EXPECT_EQ(ramp.syncedAudio.Pieces()[i].a, synced.syncedAudio.Pieces()[i].a);
            EXPECT_EQ(ramp.syncedAudio.Pieces()[i].firstSample, synced.syncedAudio.Pieces()[i].firstSample);
        }
    }
}

TEST(SmoothAudioResolution, OffByDefaultAndWhenFalse) {
    // Two of these calls pass sync_audio=false and are accepted, so that value is refused only
    // together with smooth_audio=true.
    for (const ScriptArguments& arguments :
         {Audio(std::nullopt, std::nullopt), Audio(std::nullopt, false), Audio(false, false), Audio(true, false)}) {
        const ResolvedRamp ramp = ResolveArguments(NtscClip(), arguments);
        EXPECT_FALSE(ramp.smoothAudio);
        // A left-out sync_audio counts as false here, and an explicit true survives
        // smooth_audio=false.
        EXPECT_EQ(ramp.syncAudio, arguments.syncAudio.value_or(false));
    }
}

TEST(SmoothAudioResolution, ExplicitSyncAudioFalseIsRefused) {
    try {
        ResolveArguments(NtscClip(), Audio(false, true));
        // FAIL records the failure and returns from the test. An exception of another type is not
        // caught below and also fails the test.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(),
                     "smooth_audio=true follows the picture as sync_audio=true does, so it cannot be combined with "
                     "sync_audio=false: leave sync_audio out or set it to true");
    }
}

}  // namespace
