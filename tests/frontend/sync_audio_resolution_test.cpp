// The sync_audio argument as every glue gets it from the layer: which
// timeline the audio of a resolved call follows, and how long it is.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"

namespace {

using velocitor::AudioSourceSample;
using velocitor::ClipProperties;
using velocitor::ResolveArguments;
using velocitor::ResolvedRamp;
using velocitor::ScriptArguments;

// 300 frames at 30000/1001 with 48 kHz audio: 1601.6 samples a frame, which
// the host counts as 1601.
ClipProperties NtscClip(bool withAudio = true) {
    ClipProperties clip;
    clip.frameCount = 300;
    clip.fpsNumerator = 30000;
    clip.fpsDenominator = 1001;
    clip.samplesPerFrame = withAudio ? 1601 : 0;
    clip.hasAudio = withAudio;
    clip.audioRate = withAudio ? 48000 : 0;
    return clip;
}

ScriptArguments Synced(bool sync) {
    ScriptArguments arguments;
    arguments.syncAudio = sync;
    return arguments;
}

TEST(SyncAudioResolution, DefaultKeepsTheCoresOwnTimeline) {
    for (const ScriptArguments& arguments : {ScriptArguments{}, Synced(false)}) {
        const ResolvedRamp ramp = ResolveArguments(NtscClip(), arguments);
        EXPECT_FALSE(ramp.syncAudio);
        EXPECT_EQ(ramp.audioSampleCount, 300188);
        EXPECT_EQ(AudioSourceSample(ramp, 150000), ramp.core.GetAdjustedSampleNumber(150000));
    }
}

TEST(SyncAudioResolution, SyncedAudioFollowsThePictureAndLastsAsLong) {
    const ResolvedRamp ramp = ResolveArguments(NtscClip(), Synced(true));
    ASSERT_TRUE(ramp.syncAudio);
    ASSERT_EQ(ramp.core.outputFrameCount, 188);
    // 188 * 48000 * 1001 / 30000.
    EXPECT_EQ(ramp.audioSampleCount, 301100);
    EXPECT_EQ(ramp.syncedAudio.OutputSampleCount(), 301100);
    for (const std::int64_t s : {std::int64_t{0}, std::int64_t{150000}, std::int64_t{301099}}) {
        EXPECT_EQ(AudioSourceSample(ramp, s), ramp.syncedAudio.GetAdjustedSampleNumber(s));
    }
    // The last output frame shows source frame 299: its first sample lies
    // within half a frame of 299 * 1601.6.
    const auto heard = static_cast<double>(AudioSourceSample(ramp, ramp.syncedAudio.AudioSamplesFromFrames(187)));
    EXPECT_NEAR(heard, 299 * 1601.6, 1601.6 / 2 + 5);
}

TEST(SyncAudioResolution, ClipWithoutAudioHasNoSamples) {
    const ResolvedRamp ramp = ResolveArguments(NtscClip(false), Synced(true));
    EXPECT_TRUE(ramp.syncAudio);
    EXPECT_EQ(ramp.audioSampleCount, 0);
    EXPECT_TRUE(ramp.syncedAudio.Pieces().empty());
}

TEST(SyncAudioResolution, LengthBeyond64BitsIsRefused) {
    ClipProperties clip = NtscClip();
    clip.fpsNumerator = 4294967295u;
    clip.fpsDenominator = 4294967295u;
    clip.audioRate = 2147483647;
    clip.samplesPerFrame = 2147483647;
    ScriptArguments arguments = Synced(true);
    arguments.upSeconds = 1.0;
    arguments.downSeconds = 1.0;
    try {
        ResolveArguments(clip, arguments);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()).rfind("The synced audio would be longer than 64-bit sample numbers hold", 0),
                  0u)
            << error.what();
    }
    // Without sync_audio the same clip keeps its own, shorter count.
    arguments.syncAudio = false;
    EXPECT_NO_THROW(ResolveArguments(clip, arguments));
}

}  // namespace
