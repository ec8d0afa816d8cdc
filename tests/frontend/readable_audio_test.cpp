// Which audio a front end treats as audio: the decision behind both the
// retimed clip's audio and the audio cache a glue asks the host for.
#include <cstdint>

#include <gtest/gtest.h>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/cache_hints.h"

namespace {

struct AudioCase {
    std::int64_t samplesPerSecond;
    std::int64_t bytesPerAudioSample;
    bool readable;
};

TEST(ReadableAudio, NeedsARateAndBytesToRead) {
    const AudioCase cases[] = {
        {48000, 4, true},  {8000, 1, true},   {48000, 0, false},  // a rate but no channels
        {0, 4, false},     {0, 0, false},     {48000, -2, false},  // a negative channel count
    };
    for (const AudioCase& c : cases) {
        EXPECT_EQ(velocitor::HasReadableAudio(c.samplesPerSecond, c.bytesPerAudioSample), c.readable)
            << c.samplesPerSecond << " Hz, " << c.bytesPerAudioSample << " bytes per sample";
    }
}

// Audio that cannot be read is no audio: no refusal for its rate, no length.
TEST(ReadableAudio, AClipWithoutReadableAudioGetsNoAudioLength) {
    velocitor::ClipProperties clip;
    clip.frameCount = 240;
    clip.fpsNumerator = 24;
    clip.samplesPerFrame = 0;  // what the host gives 20 Hz audio at 24 fps
    clip.hasAudio = false;
    const velocitor::ResolvedRamp ramp = velocitor::ResolveArguments(clip, {});
    EXPECT_FALSE(ramp.hasAudio);
    EXPECT_EQ(ramp.audioSampleCount, 0);

    clip.samplesPerFrame = 2000;
    clip.hasAudio = true;
    const velocitor::ResolvedRamp withAudio = velocitor::ResolveArguments(clip, {});
    EXPECT_TRUE(withAudio.hasAudio);
    EXPECT_EQ(withAudio.audioSampleCount, withAudio.core.outputSampleCount);
}

// The host's audio cache divides by the bytes per sample: it is asked for
// only for audio with bytes.
TEST(ReadableAudio, OnlyReadableAudioAsksForAnAudioCache) {
    velocitor::CacheTraits traits;
    traits.hasReadableAudio = true;
    EXPECT_EQ(velocitor::AnswerCacheHint(velocitor::cache_hint::kGetChildAudioMode, traits),
              velocitor::cache_hint::kAudio);
    traits.hasReadableAudio = false;
    EXPECT_EQ(velocitor::AnswerCacheHint(velocitor::cache_hint::kGetChildAudioMode, traits), 0);
    EXPECT_EQ(velocitor::AnswerCacheHint(velocitor::cache_hint::kGetMtMode, traits), velocitor::cache_hint::kMtNice);
}

}  // namespace
